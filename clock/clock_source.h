// Where the clock commands take the PC's time from: the system clock unless
// another source is installed (tests install one whose time moves only when
// told, so that the clock algorithms run the same every time).
#pragma once

#include "DeviceTime.h"

#include <cstdint>

namespace pcclock {

class Source {
public:
    // Microseconds since 1970-01-01 00:00 UTC, as precise as the source has it.
    virtual int64_t nowMicros() = 0;
    // The local time as the system's timer keeps it (Windows: GetLocalTime),
    // which may still show the previous second for up to a timer tick (1 to
    // 16 ms) after the precise clock has passed its boundary: for showing the
    // time, never for what a recorder is set to.
    virtual DeviceTime coarseLocalTime() = 0;
    // Sleeps about this many microseconds (coarse: the system's timer).
    virtual void sleepMicros(int64_t micros) = 0;
    // Returns once the clock reads `micros` or later, with that reading.
    virtual int64_t waitUntil(int64_t micros) = 0;

protected:
    ~Source() = default;
};

// The PC's own clock (pc_clock.h says how it reads and waits).
Source& systemClock();

// Installs a source (null: the system clock again) and returns the one it
// replaces (null when that was the system clock).
Source* setSource(Source* source);
// The installed source, or the system clock.
Source& source();

}  // namespace pcclock
