// Text that came from a recorder, made safe to print on a terminal.
#pragma once

#include <string>

namespace kvcli {

// `utf8` with every control character escaped, so that a recorder's bytes
// cannot move the cursor, erase lines or retitle the window: C0 controls and
// DEL as \xNN, C1 controls (U+0080 to U+009F) as \u00NN. Bytes that are not
// UTF-8 are escaped as \xNN as well. Everything else is left as it is.
std::string shownText(const std::string& utf8);

}  // namespace kvcli
