// The PC's own clock: the precise wall-clock reading, the system's sleep, and
// the wait for a moment that sleeps first and watches the clock at the end.
#include "clock_source.h"
#include "pc_clock.h"

#include <ctime>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace pcclock {
namespace {

#ifdef _WIN32
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

int64_t fileTimeMicros(const FILETIME& ft)
{
    const int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - kFileTimeEpoch) / 10;
}

using PreciseTimeFn = VOID(WINAPI*)(LPFILETIME);

// Windows 8 and later; Windows 7 lacks it.
PreciseTimeFn preciseTimeFunction()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr)
        return nullptr;
    return reinterpret_cast<PreciseTimeFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime")));
}

// The system time only moves every 10 to 16 ms on older systems; anchored at
// one of its steps, the performance counter fills in between.
struct CounterClock {
    bool anchored = false;
    int64_t baseMicros = 0;
    LARGE_INTEGER baseCounter{};
    LARGE_INTEGER frequency{};

    int64_t systemMicros()
    {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        return fileTimeMicros(ft);
    }

    void anchor()
    {
        QueryPerformanceFrequency(&frequency);
        const int64_t start = systemMicros();
        int64_t t = start;
        // Catch the moment the system time steps.
        for (int i = 0; i < 10000000 && t == start; ++i)
            t = systemMicros();
        QueryPerformanceCounter(&baseCounter);
        baseMicros = t;
        anchored = true;
    }

    int64_t now()
    {
        if (!anchored)
            anchor();
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        const int64_t elapsed = (c.QuadPart - baseCounter.QuadPart) * kMicrosPerSecond / frequency.QuadPart;
        const int64_t estimate = baseMicros + elapsed;
        // Someone set the PC clock, or the counter drifted: anchor anew.
        const int64_t system = systemMicros();
        if (estimate < system - 20000 || estimate > system + 20000) {
            anchor();
            return baseMicros;
        }
        return estimate;
    }
};

CounterClock g_counterClock;
#endif

int64_t systemNowMicros()
{
#ifdef _WIN32
    if (PreciseTimeFn precise = preciseTimeFunction()) {
        FILETIME ft;
        precise(&ft);
        return fileTimeMicros(ft);
    }
    return g_counterClock.now();
#else
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
#endif
}

DeviceTime systemCoarseLocalTime()
{
#ifdef _WIN32
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    DeviceTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    return t;
#elif defined(CLOCK_REALTIME_COARSE)
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return deviceTimeAt(ts.tv_sec);
#else
    return localTime(systemNowMicros());
#endif
}

void systemSleepMicros(int64_t micros)
{
    if (micros <= 0)
        return;
#ifdef _WIN32
    Sleep(static_cast<DWORD>((micros + 999) / 1000));
#else
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(micros / kMicrosPerSecond);
    ts.tv_nsec = static_cast<long>((micros % kMicrosPerSecond) * 1000);
    nanosleep(&ts, nullptr);
#endif
}

int64_t systemWaitUntil(int64_t target)
{
    // The system timer may wake a sleeper up to a tick late (about 16 ms on
    // Windows); the rest of the wait watches the clock.
#ifdef _WIN32
    constexpr int64_t kWatchMicros = 25000;
#else
    constexpr int64_t kWatchMicros = 3000;
#endif
    for (;;) {
        const int64_t now = systemNowMicros();
        const int64_t remaining = target - now;
        if (remaining <= 0)
            return now;
        if (remaining > kWatchMicros) {
            systemSleepMicros(remaining - kWatchMicros);
        } else {
#ifdef _WIN32
            SwitchToThread();
#endif
        }
    }
}

class SystemClock final : public Source {
public:
    int64_t nowMicros() override { return systemNowMicros(); }
    DeviceTime coarseLocalTime() override { return systemCoarseLocalTime(); }
    void sleepMicros(int64_t micros) override { systemSleepMicros(micros); }
    int64_t waitUntil(int64_t micros) override { return systemWaitUntil(micros); }
};

}  // namespace

Source& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace pcclock
