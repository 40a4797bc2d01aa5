/*
 * Turns the bytes an archive stores into a checked name, and that name into an output path and a
 * comparison key. DecodeMemberName comes first: OutputPath and NameKey work on what it decoded and
 * do no refusing themselves. ShownMemberName takes the raw bytes by a separate route, since a
 * message must also show names that were refused. Nothing here keeps state between calls.
 */
#include "payload/extract/member_names.h"

#include <algorithm>
#include <array>

#include "payload/extract/paths.h"

namespace {
// Folds only `a`, so `upper` must already be in upper case or nothing matches.
bool EqualsUpper(std::wstring_view a, std::wstring_view upper) {
    if (a.size() != upper.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != upper[i]) return false;
    return true;
}

// Windows drops trailing dots and spaces from a level, so ". ." or "..." may reach
// the parent; a level of nothing but dots and spaces is taken only as ".".
bool IsParentLike(std::wstring_view level) {
    // Empty levels and "." pass, so "a//b" and "./a" are not refused here.
    if (level.empty() || level == L".") return false;
    for (const wchar_t c : level)
        if (c != L'.' && c != L' ') return false;
    return true;
}
}  // namespace

// Tests what stands before the first dot, less its trailing spaces: "nul .txt" gives "nul " and
// then "nul", which is reserved. COM and LPT need exactly one digit from 1 to 9 after them, so
// "COM0" and "COM10" pass.
bool IsReservedDeviceName(std::wstring_view level) {
    std::wstring_view stem = level.substr(0, level.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    static constexpr std::array<std::wstring_view, 6> kPlain = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const auto reserved : kPlain)
        if (EqualsUpper(stem, reserved)) return true;
    if (stem.size() == 4 && (EqualsUpper(stem.substr(0, 3), L"COM") || EqualsUpper(stem.substr(0, 3), L"LPT"))) {
        const wchar_t digit = stem[3];
        // Windows also reserves the superscript digits.
        return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}

Text CutShortForMessage(Text name) {
    constexpr std::size_t kShownCharacters = 100;
    if (name.size() > kShownCharacters) name = name.substr(0, kShownCharacters) + L"\u2026";
    return name;
}

Text ShownMemberName(std::string_view bytes, bool utf8) {
    Text shown;
    // Splitting at NULs before decoding cuts no character, as neither GBK nor UTF-8 has a zero
    // byte inside one. A single piece that fails to decode empties the whole result.
    for (std::size_t start = 0;;) {
        const std::size_t nul = std::min(bytes.find('\0', start), bytes.size());
        Text piece;
        if (!DecodeCodePage(bytes.substr(start, nul - start), utf8 ? kCodePageUtf8 : kCodePageGbk, piece)) return {};
        shown += piece;
        if (nul == bytes.size()) break;
        shown += L"<NUL>";
        start = nul + 1;
    }
    return CutShortForMessage(std::move(shown));
}

// Example: "a./B//c " gives the levels "a", "B" and "c", then the key "A\B\C". A trailing
// separator leaves no trace, so the folder "a/" and the file "a" share the key "A".
Text NameKey(std::wstring_view name) {
    Text key;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) continue;
        std::wstring_view level = name.substr(start, i - start);
        start = i + 1;
        while (!level.empty() && (level.back() == L'.' || level.back() == L' ')) level.remove_suffix(1);
        if (level.empty()) continue;
        if (!key.empty()) key += L'\\';
        key += level;
    }
    return UpperCaseForNames(key);
}

// The tests on raw bytes come first, so the length limit counts bytes and not characters. A name
// refused after decoding stays in `name`; only the verdict tells whether it may be used.
NameVerdict DecodeMemberName(std::string_view bytes, bool utf8, Text& name) {
    name.clear();
    if (bytes.empty()) return NameVerdict::Empty;
    if (bytes.size() > kMaxNameBytes) return NameVerdict::TooLong;
    if (bytes.find('\0') != std::string_view::npos) return NameVerdict::EmbeddedNul;
    if (!DecodeCodePage(bytes, utf8 ? kCodePageUtf8 : kCodePageGbk, name) || name.empty())
        return NameVerdict::BadEncoding;

    NameVerdict verdict = NameVerdict::Accepted;
    std::size_t start = 0;
    // Runs one step past the last character, so that the end of the name closes the final level.
    // The first fault found wins: "nul:x" is Colon, because the colon is met before the level is
    // complete.
    for (std::size_t i = 0; i <= name.size() && verdict == NameVerdict::Accepted; ++i) {
        if (i < name.size() && !IsSeparator(name[i])) {
            if (name[i] == L':') verdict = NameVerdict::Colon;
            else if (name[i] < 32 || Text(L"<>\"|?*").find(name[i]) != Text::npos) verdict = NameVerdict::BadCharacter;
            continue;
        }
        const std::wstring_view level(name.data() + start, i - start);
        if (IsParentLike(level)) verdict = NameVerdict::ParentLevel;
        else if (level.size() > kMaxLevelCharacters) verdict = NameVerdict::LevelTooLong;
        else if (IsReservedDeviceName(level)) verdict = NameVerdict::DeviceName;
        else if (HasReservedPrefix(level)) verdict = NameVerdict::Reserved;
        start = i + 1;
    }
    return verdict;
}

// Levels are copied unchanged, ".." included, so the name must have been accepted by
// DecodeMemberName. A trailing "/" becomes a trailing backslash.
Text OutputPath(const Text& folder, const Text& name) {
    Text path = WithTrailingBackslash(folder);
    for (const wchar_t c : name) path += (c == L'/') ? L'\\' : c;
    return path;
}
