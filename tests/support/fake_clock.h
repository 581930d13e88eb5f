// A PC clock for tests: its time moves only when told (advance) or when the
// code under test sleeps or waits, which then returns at once with the time
// moved on. Its coarse local-time reading may lag the precise one, as the
// system timer's does on Windows. Installed for as long as the object lives, so the clock commands
// and the simulated recorders read the same time.
#pragma once

#include "clock_source.h"

#include <atomic>
#include <cstdint>

namespace testclock {

class FakeClock final : public pcclock::Source {
public:
    // Installs the clock at `startMicros` (microseconds since 1970 UTC).
    explicit FakeClock(int64_t startMicros);
    // Puts back the source it replaced.
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    int64_t nowMicros() override { return m_now.load(); }
    // The local time of the precise reading minus the coarse lag.
    DeviceTime coarseLocalTime() override;
    void sleepMicros(int64_t micros) override;
    int64_t waitUntil(int64_t micros) override;

    // Time passing outside the code under test (a recorder that is slow to
    // answer, a process held up by the system).
    void advance(int64_t micros) { m_now.fetch_add(micros); }
    // How far the coarse reading stays behind the precise one (0 to a timer
    // tick, up to about 16 ms on Windows); 0 unless set.
    void setCoarseLag(int64_t micros) { m_coarseLag.store(micros); }

private:
    std::atomic<int64_t> m_now;
    std::atomic<int64_t> m_coarseLag{0};
    pcclock::Source* m_replaced;
};

// A moment well inside a day in every time zone's reckoning: 2026-12-10 12:00:00
// UTC, plus the given microseconds.
constexpr int64_t kSomeNoonMicros = 1796904000LL * 1000000;

}  // namespace testclock
