// A whole text through iconv(3), for the builds that convert with it.
#pragma once

#include <cstddef>
#include <string>

namespace textconv {

struct IconvResult {
    bool opened = false;      // false: iconv knows no such conversion; nothing was converted
    int error = 0;            // 0 when all of the input was converted, else the errno that
                              // stopped it (EILSEQ: bytes it could not convert, EINVAL: cut short)
    size_t irreversible = 0;  // characters given another form (a transliteration, a fallback)

    bool ok() const { return opened && error == 0; }
};

// Converts `in` from the encoding `from` to `to` (iconv's names, suffixes such
// as //TRANSLIT included). `out` receives what was converted, up to where a
// failure stopped it.
IconvResult convertWithIconv(const char* from, const char* to, const std::string& in, std::string* out);

}  // namespace textconv
