#include "platform/text.h"

#include <windows.h>

bool DecodeCodePage(std::string_view bytes, unsigned codePage, Text& out) {
    out.clear();
    if (bytes.empty()) return true;
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return false;
    out.resize(static_cast<size_t>(length));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                            out.data(), length) != length) {
        out.clear();
        return false;
    }
    return true;
}

Text UpperCaseForNames(const Text& text) {
    if (text.empty()) return text;
    Text upper(text.size(), L'\0');
    const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                                    upper.data(), static_cast<int>(upper.size()));
    return length == static_cast<int>(text.size()) ? upper : text;
}

bool EncodeCodePage(const Text& text, unsigned codePage, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    // UTF-8 refuses the used-default flag; invalid surrogates are reported instead.
    const bool utf8 = codePage == kCodePageUtf8;
    // Without the no-best-fit flag, a look-alike could replace a character the code page lacks
    // without setting `usedDefault`, and the loss would go unnoticed.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL* usedDefaultPtr = utf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, usedDefaultPtr);
    if (length <= 0 || usedDefault) return false;
    out.resize(static_cast<size_t>(length));
    if (WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), length,
                            nullptr, usedDefaultPtr) != length ||
        usedDefault) {
        out.clear();
        return false;
    }
    return true;
}
