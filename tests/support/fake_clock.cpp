#include "fake_clock.h"

#include "pc_clock.h"

namespace testclock {

FakeClock::FakeClock(int64_t startMicros) : m_now(startMicros), m_replaced(pcclock::setSource(this)) {}

FakeClock::~FakeClock() { pcclock::setSource(m_replaced); }

DeviceTime FakeClock::coarseLocalTime() { return pcclock::localTime(m_now.load() - m_coarseLag.load()); }

void FakeClock::sleepMicros(int64_t micros)
{
    if (micros > 0)
        m_now.fetch_add(micros);
}

int64_t FakeClock::waitUntil(int64_t micros)
{
    int64_t now = m_now.load();
    while (now < micros && !m_now.compare_exchange_weak(now, micros)) {
    }
    return m_now.load();
}

}  // namespace testclock
