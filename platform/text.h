#pragma once
// The program's texts are UTF-16, as the wide Win32 calls take them, so that what a
// player sees does not depend on the system's language setting. Bytes in a legacy
// encoding (ZIP member names, the forum's GBK query) are converted here and nowhere else.
#include <string>
#include <string_view>

using Text = std::wstring;

inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Decodes bytes in the named code page. Returns false (and leaves `out` empty) when
// the bytes are not valid in it.
[[nodiscard]] bool DecodeCodePage(std::string_view bytes, unsigned codePage, Text& out);
// Encodes in the named code page; false (and `out` empty) when a character has no form there.
[[nodiscard]] bool EncodeCodePage(const Text& text, unsigned codePage, std::string& out);

// Every letter in upper case as Windows' file systems compare names: by the same table for
// every language (no Turkish dotless i), letter for letter.
[[nodiscard]] Text UpperCaseForNames(const Text& text);

// "" for text with a lone surrogate, or bytes that are not UTF-8.
std::string ToUtf8(const Text& text);
Text FromUtf8(std::string_view bytes);

// Percent-encodes every byte outside the URL's unreserved set, with upper-case hex.
std::string PercentEncode(std::string_view bytes);
