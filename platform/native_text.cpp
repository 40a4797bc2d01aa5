// platform/text.h for Linux, where the archive check, the fuzzer and the native tests run
// the walk: iconv stands in for MultiByteToWideChar, refusing invalid bytes as
// MB_ERR_INVALID_CHARS does. The text service for another system, so it sits beside
// text.cpp, Windows' own; not in the installer.
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <vector>

#include "platform/text.h"

namespace {
const char* CharsetOf(unsigned codePage) {
    switch (codePage) {
    case kCodePageGbk: return "CP936";
    case kCodePageUtf8: return "UTF-8";
    default: return nullptr;
    }
}

// Opening a converter loads tables; each thread keeps the few it has used.
iconv_t Converter(const char* to, const char* from) {
    struct Slot {
        const char* to;
        const char* from;
        iconv_t cd;
    };
    struct Cache {
        std::vector<Slot> slots;
        ~Cache() {
            for (const Slot& s : slots) iconv_close(s.cd);
        }
    };
    thread_local Cache cache;
    std::vector<Slot>& slots = cache.slots;
    for (const Slot& s : slots)
        if (s.to == to && s.from == from) {
            iconv(s.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return s.cd;
        }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) slots.push_back({to, from, cd});
    return cd;
}

// wchar_t is 32 bits here: whole characters, where Windows would give surrogate pairs.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    out.clear();
    if (!to || !from) return false;
    iconv_t cd = Converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const bool flushed = iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    // Anything iconv had to approximate counts as invalid too.
    if (done != 0 || srcLeft != 0 || !flushed) return false;
    out.assign(buffer.data(), buffer.size() - dstLeft);
    return true;
}
}  // namespace

bool DecodeCodePage(std::string_view bytes, unsigned codePage, Text& out) {
    out.clear();
    if (bytes.empty()) return true;
    std::string wide;
    if (!Convert("WCHAR_T", CharsetOf(codePage), bytes, wide)) return false;
    out.assign(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / sizeof(wchar_t));
    return true;
}

// Windows' table for every language; glibc's C.UTF-8 has the same simple mappings, and
// is named here rather than taken from the caller's locale.
Text UpperCaseForNames(const Text& text) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    Text upper = text;
    for (wchar_t& c : upper) {
        if (c < 0x80) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
        else if (unicode) c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), unicode));
    }
    return upper;
}

bool EncodeCodePage(const Text& text, unsigned codePage, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const std::string_view wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return Convert(CharsetOf(codePage), "WCHAR_T", wide, out);
}
