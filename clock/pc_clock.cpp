// The PC clock as the clock commands use it, read from the installed source.
#include "pc_clock.h"

#include "clock_source.h"

#include <atomic>
#include <ctime>

namespace pcclock {
namespace {

// Null: the system clock. Read by every thread that asks for the time.
std::atomic<Source*> g_source{nullptr};

int64_t floorSeconds(int64_t micros)
{
    int64_t s = micros / kMicrosPerSecond;
    if (micros % kMicrosPerSecond < 0)
        --s;
    return s;
}

}  // namespace

Source* setSource(Source* source) { return g_source.exchange(source); }

Source& source()
{
    Source* installed = g_source.load();
    return installed != nullptr ? *installed : systemClock();
}

int64_t nowMicros() { return source().nowMicros(); }

void sleepMicros(int64_t micros) { source().sleepMicros(micros); }

int64_t waitUntil(int64_t micros) { return source().waitUntil(micros); }

int64_t waitForNextSecond()
{
    Source& clock = source();
    return clock.waitUntil((floorSeconds(clock.nowMicros()) + 1) * kMicrosPerSecond);
}

DeviceTime localTime(int64_t micros)
{
    return deviceTimeAt(static_cast<std::time_t>(floorSeconds(micros)));
}

DeviceTime localTimeNow() { return localTime(nowMicros()); }

DeviceTime coarseLocalTimeNow() { return source().coarseLocalTime(); }

bool fromLocalTime(const DeviceTime& time, int64_t* seconds)
{
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 ||
        time.minute > 59 || time.second > 59)
        return false;
    const std::time_t t = secondsOfLocal(time);
    if (t == static_cast<std::time_t>(-1))
        return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

}  // namespace pcclock
