#include "actions/hand_over.h"

#include <string_view>

#include "platform/path_rules.h"

namespace {

constexpr std::wstring_view kSwitch = L"--tovela-as-administrator";
constexpr std::wstring_view kInstall = L"install";
constexpr std::wstring_view kUninstall = L"uninstall";
constexpr std::wstring_view kArchiveName = L"\\database.bin";

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of throwing.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A full path in a form the dialog takes: a drive path ("C:\..."), a share's
// ("\\server\share..."), or any path in the long or device form ("\\?\C:\...",
// "\\?\UNC\server\share\...", "\\.\C:\..."), which the system takes as it is; with no quote
// and no control character in it, which no Windows path has.
bool IsFullPath(std::wstring_view path) {
    for (const wchar_t c : path)
        if (c == L'"' || c < L' ') return false;
    const bool prefixed = path.size() >= 5 && (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) &&
                          path[4] != L'\\';
    return IsDrivePath(path) || IsSharePath(path) || prefixed;
}

// CreateProcess takes a command line of at most this many characters, the program's path
// and the terminating null included.
constexpr size_t kCommandLineLimit = 32767;

// The program's path as Windows splits it off a command line: up to the closing quote, or
// up to the first blank.
std::wstring_view AfterProgramPath(std::wstring_view line) {
    if (StartsWith(line, L"\"")) {
        const size_t close = line.find(L'"', 1);
        return close == std::wstring_view::npos ? std::wstring_view() : line.substr(close + 1);
    }
    const size_t blank = line.find_first_of(L" \t");
    return blank == std::wstring_view::npos ? std::wstring_view() : line.substr(blank);
}

// `"path"` at the start of `rest`; the rest after it.
std::optional<Text> TakeQuoted(std::wstring_view& rest) {
    if (!StartsWith(rest, L"\"")) return std::nullopt;
    const size_t close = rest.find(L'"', 1);
    if (close == std::wstring_view::npos) return std::nullopt;
    Text path(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    return path;
}

}  // namespace

Text HandOverArguments(const HandOver& handOver) {
    const std::wstring_view action = handOver.action == HandedOverAction::Install ? kInstall : kUninstall;
    return Text(kSwitch) + L" " + Text(action) + L" \"" + handOver.folder + L"\" \"" + handOver.archive + L"\"";
}

std::optional<HandOver> ReadHandOver(const Text& commandLine) {
    std::wstring_view rest = AfterProgramPath(commandLine);
    // Windows puts one blank between the program and what ShellExecuteEx was given.
    if (!StartsWith(rest, L" ")) return std::nullopt;
    rest.remove_prefix(1);
    if (!StartsWith(rest, kSwitch)) return std::nullopt;
    rest.remove_prefix(kSwitch.size());
    HandOver handOver;
    // The blank after the word belongs to the match, so a longer word starting with install fails;
    // 7 letters and 2 blanks make the 9 characters removed.
    if (StartsWith(rest, Text(L" ") + Text(kInstall) + L" ")) {
        handOver.action = HandedOverAction::Install;
        rest.remove_prefix(kInstall.size() + 2);
    } else if (StartsWith(rest, Text(L" ") + Text(kUninstall) + L" ")) {
        handOver.action = HandedOverAction::Uninstall;
        rest.remove_prefix(kUninstall.size() + 2);
    } else {
        return std::nullopt;
    }
    const std::optional<Text> folder = TakeQuoted(rest);
    if (!folder || !StartsWith(rest, L" ")) return std::nullopt;
    rest.remove_prefix(1);
    const std::optional<Text> archive = TakeQuoted(rest);
    if (!archive || !rest.empty()) return std::nullopt;
    if (!IsFullPath(*folder) || !IsFullPath(*archive)) return std::nullopt;
    // The name with its backslash is 13 characters, so C:\database.bin (15) passes; the length
    // test also keeps the subtraction below from wrapping around.
    if (archive->size() <= kArchiveName.size() ||
        !SameIgnoringAsciiCase(std::wstring_view(*archive).substr(archive->size() - kArchiveName.size()), kArchiveName))
        return std::nullopt;
    handOver.folder = *folder;
    handOver.archive = *archive;
    return handOver;
}

bool AsksForHandOver(const Text& commandLine) {
    return AfterProgramPath(commandLine).find(kSwitch) != std::wstring_view::npos;
}

bool HandOverCarries(const Text& program, const HandOver& handOver) {
    const Text line = L"\"" + program + L"\" " + HandOverArguments(handOver);
    if (program.empty() || program.find(L'"') != Text::npos || line.size() >= kCommandLineLimit) return false;
    const std::optional<HandOver> read = ReadHandOver(line);
    return read && read->action == handOver.action && read->folder == handOver.folder &&
           read->archive == handOver.archive;
}
