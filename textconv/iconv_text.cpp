#include "iconv_text.h"

#include <cerrno>
#include <iconv.h>

namespace textconv {

IconvResult convertWithIconv(const char* from, const char* to, const std::string& in, std::string* out)
{
    IconvResult result;
    out->clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return result;
    result.opened = true;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buffer[256];
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out->append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) {
            result.irreversible += r;
        } else if (errno != E2BIG) {
            result.error = errno;
            break;
        }
    }
    iconv_close(cd);
    return result;
}

}  // namespace textconv
