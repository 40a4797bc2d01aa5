/*
 * Finds names that decode well but would arrive garbled, under another name or on top of another
 * member. NameRules::Problem looks at one name, first as a whole and then level by level, and
 * passes each folder on the way and finally the name itself to Clash. Clash records them in seen_,
 * which lasts as long as the object, so one NameRules must serve a whole archive.
 */
#include "tools/archive_check/name_rules.h"

#include <cstddef>

#include "payload/extract/member_names.h"

namespace {
bool IsAscii(std::string_view bytes) {
    for (const unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

std::string UnflaggedUtf8Problem(std::string_view bytes) {
    Text decoded;
    // ASCII bytes mean the same in GBK and UTF-8, so the flag makes no difference to them.
    if (IsAscii(bytes) || !DecodeCodePage(bytes, kCodePageUtf8, decoded)) return "";
    return "has a name written as UTF-8 (\"" + ToUtf8(decoded) +
           "\") without the UTF-8 flag (bit 11), which players' installers read as GBK, so that players would "
           "see it garbled or not at all: repack with the build's own packer (give the folder as "
           "TOVELA_PATCH_DIR), or with a tool that sets the flag (7z a -tzip -mcu=on)";
}

std::string NameRules::Problem(std::string_view bytes, bool utf8, const Text& name, bool directory,
                               const std::string& shown) {
    // Must come before the split into levels, which cuts at / only.
    if (name.find(L'\\') != Text::npos)
        return "has a backslash in its name, which the installer takes for a folder separator, so that it would "
               "arrive as another file in another folder: rename it without the backslash, or, where it parts "
               "folders, repack with the build's own packer (give the folder as TOVELA_PATCH_DIR), which parts them "
               "with / as ZIP names do";
    if (!utf8)
        if (std::string problem = UnflaggedUtf8Problem(bytes); !problem.empty()) return problem;

    std::size_t start = 0;
    // Runs one step past the end so that the last level is closed too. For data/img/a.ks it
    // records the folders data and data/img; for the folder data/ the slash at 4 already closes
    // the last level.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != L'/') continue;
        const std::wstring_view level(name.data() + start, i - start);
        const bool last = i >= name.size() - (directory ? 1 : 0);
        if (!level.empty() && level != L"." && (level.back() == L'.' || level.back() == L' '))
            return "has a level ending in a dot or a space (\"" + ToUtf8(Text(level)) +
                   "\"), which Windows drops, so that it would arrive under another name: rename it";
        if (!level.empty() && !last) {
            // A folder the name passes through: one spelling per folder.
            const std::string through = ToUtf8(name.substr(0, i + 1));
            const std::string problem = Clash(name.substr(0, i), true, through);
            if (!problem.empty()) return "is in the folder \"" + through + "\", " + problem;
        }
        start = i + 1;
        if (last) break;
    }
    // Without its slash, a folder's own entry data/ gets the same spelling as the data recorded
    // while passing through data/a.ks, and the two do not clash.
    const Text whole = directory && !name.empty() && name.back() == L'/' ? name.substr(0, name.size() - 1) : name;
    const std::string problem = Clash(whole, directory, shown);
    return problem.empty() ? "" : "is " + problem;
}

std::string NameRules::Clash(const Text& path, bool folder, const std::string& shown) {
    // The walk's own key: two names it would take for one file are one here too.
    const Text key = NameKey(path);
    const auto found = seen_.find(key);
    if (found == seen_.end()) {
        // Only the first holder of a key is stored, so later messages name the member that came
        // first.
        seen_.emplace(key, Seen{path, folder, shown});
        return "";
    }
    const Seen& earlier = found->second;
    // Every file in a folder passes through it, so a folder may recur in the same spelling; Data
    // after data is still reported.
    if (folder && earlier.folder && earlier.spelling == path) return "";
    if (earlier.folder != folder)
        return "one name with \"" + earlier.shown + "\" on Windows, which the archive has as a " +
               (earlier.folder ? "folder" : "file") + ": Windows cannot hold one name as both a file and a folder; " +
               "rename one of them";
    // Two folders of one spelling have returned above, so only files get here.
    if (earlier.spelling == path) return "comes twice in the archive";
    return "one name with \"" + earlier.shown +
           "\" on Windows, which ignores letter case: players' installers refuse the archive; rename one of them";
}
