// The simulated recorder of the demo build, set up from a scenario text, with
// an optional line log of every platform call.
//
// Scenario: comma-separated tokens, applied in order, over the default machine
// (C: and D: ordinary disks, a recorder of variant 1 at G:, factory state):
//   none                   no recorder at all
//   recorder=L             the recorder sits behind letter L instead of G
//   recorder=L:V:PASSWORD:MS
//                          a recorder at L, of variant V, with that password and
//                          its clock MS milliseconds ahead (negative: behind) of
//                          the PC's; fields may be left empty or off (recorder=H:2,
//                          recorder=H::123456). Every recorder token names one
//                          more recorder; without any, there is one at G.
//   variant=N              probe variant 1 or 2 (of recorders that give none)
//   password=XXXXXX        the recorder's password (six bytes; the same)
//   clock=MS               the recorder's clock MS ms off the PC's (the same)
//   latency=MEAN[:SPREAD]  every command takes MEAN +- SPREAD microseconds (evenly
//                          spread, the same every run) from its sending to its
//                          taking effect at the recorder (every recorder)
//   police-number=HEX      the police number's bytes (up to 13, hexadecimal; every recorder)
//   pull-after-discovery   the recorder is pulled out right after it answers its probe
//   fail-ioctl=N           the N-th DeviceIoControl fails
//   fail-ioctls-from=N     every DeviceIoControl from the N-th on fails
//   status=SS:VV           next management sub-operation SS (hex) answers status VV (hex)
//   check=C, unit-attention=C, unit-attention-always=C, short=C[:N]
//                          faults of the recorder (see fault_plan.h, which
//                          names every fault both front ends know)
//   fault=WORDS            any fault of the plan in its words, such as
//                          fault=check-condition sub=08 sense=02/04/00 count=2
//   refuse-password-change every recorder answers the next set password with
//                          status 0 and keeps its password (fault=refuse-password-change
//                          count=always: every one)
//   sense=descriptor       sense data in descriptor format (0x72) instead of fixed (0x70)
//
// The log (call_log.h) writes one line per call, flushed at once.
#pragma once

#include "storage_stack.h"

#include <string>

namespace sim {

// Applies a scenario to the stack; false (and `error` set) for a token it does not know.
bool applyScenario(StorageStack& stack, const std::string& scenario, std::string* error);

}  // namespace sim
