// UTF-8 and GBK through iconv.
#include "gbk_utf8.h"
#include "iconv_text.h"

#include <cerrno>

namespace gbk {
namespace {

Status convert(const char* from, const char* to, const std::string& in, std::string* out)
{
    out->clear();
    std::string result;
    const textconv::IconvResult r = textconv::convertWithIconv(from, to, in, &result);
    if (!r.opened)
        return Status::Unmappable;
    Status status = Status::Ok;
    if (r.error != 0) {
        // EILSEQ: an invalid sequence, or a valid character the target
        // lacks; tell them apart by whether the input alone is valid.
        status = r.error == EINVAL ? Status::Invalid : Status::Unmappable;
    } else if (r.irreversible > 0) {
        // glibc counts characters converted irreversibly: none may be.
        status = Status::Unmappable;
    }
    if (status == Status::Unmappable) {
        // Same input into the source encoding's own UTF-32: invalid input fails there too.
        std::string scratch;
        const textconv::IconvResult check = textconv::convertWithIconv(from, "UTF-32LE", in, &scratch);
        if (check.opened && check.error != 0)
            status = Status::Invalid;
    }
    if (status == Status::Ok)
        *out = result;
    return status;
}

}  // namespace

Status fromUtf8(const std::string& utf8, std::string* out) { return convert("UTF-8", "GBK", utf8, out); }

Status toUtf8(const std::string& gbkText, std::string* out) { return convert("GBK", "UTF-8", gbkText, out); }

}  // namespace gbk
