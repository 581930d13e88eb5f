// UTF-8 and GBK through the Windows code page tables.
#include "gbk_utf8.h"
#include "utf16.h"

namespace gbk {
namespace {

constexpr UINT kCodePageGbk = 936;

// Both directions go through UTF-16; flags refuse anything not exact.
Status toWide(UINT codePage, const std::string& in, std::wstring* out)
{
    return textconv::toUtf16(codePage, MB_ERR_INVALID_CHARS, in.data(), in.size(), out) ? Status::Ok
                                                                                         : Status::Invalid;
}

Status fromWide(UINT codePage, const std::wstring& in, std::string* out)
{
    // UTF-8 takes neither flags nor a default character.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    if (!textconv::fromUtf16(codePage, flags, in.data(), in.size(), out, utf8 ? nullptr : &usedDefault))
        return utf8 ? Status::Invalid : Status::Unmappable;
    if (usedDefault) {
        out->clear();
        return Status::Unmappable;
    }
    return Status::Ok;
}

Status convert(UINT from, UINT to, const std::string& in, std::string* out)
{
    std::wstring wide;
    const Status s = toWide(from, in, &wide);
    if (s != Status::Ok) {
        out->clear();
        return s;
    }
    return fromWide(to, wide, out);
}

}  // namespace

Status fromUtf8(const std::string& utf8, std::string* out) { return convert(CP_UTF8, kCodePageGbk, utf8, out); }

Status toUtf8(const std::string& gbkText, std::string* out) { return convert(kCodePageGbk, CP_UTF8, gbkText, out); }

}  // namespace gbk
