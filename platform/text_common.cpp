// The conversions that build on the code-page ones, free of Win32, so that the native
// build of the archive walk shares them.
#include "platform/text.h"

std::string ToUtf8(const Text& text) {
    std::string out;
    if (!EncodeCodePage(text, kCodePageUtf8, out)) return {};
    return out;
}

Text FromUtf8(std::string_view bytes) {
    Text out;
    if (!DecodeCodePage(bytes, kCodePageUtf8, out)) return {};
    return out;
}

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}
