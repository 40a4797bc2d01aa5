#include "payload/install/gone_members.h"

#include <algorithm>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"

GonePlan PlanGone(StagingDisk& disk, PriorInstall& prior, const Text& folder, const UnchangedMembers& archive,
                  const std::set<Text>& written, const std::vector<Text>& replacedWhole) {
    GonePlan plan;
    const InstallRecord* record = prior.Record();
    if (!record || !archive.Shown()) return plan;
    // What is in a folder replaced whole goes with it.
    const auto inReplaced = [&](const Text& full) {
        return std::any_of(replacedWhole.begin(), replacedWhole.end(),
                           [&](const Text& whole) { return IsInsideFolder(full, WithTrailingBackslash(whole), false) ||
                                                           SamePathKey(full, whole); });
    };
    // The bytes of every file the rule will be asked about, side by side.
    std::vector<Text> toRead;
    for (const auto& [key, file] : record->files) {
        const Text full = FromRelative(folder, file.path);
        if (!archive.InArchive(full) && !written.count(PathKey(full)) && !inReplaced(full)) toRead.push_back(full);
    }
    prior.ReadAhead(toRead);
    std::set<Text> aside;    // PathKeys of the files moved aside
    std::set<Text> comeBack; // PathKeys of the folders an original goes back into
    std::uint32_t nextAside = 0;
    for (const auto& [key, file] : record->files) {
        const Text full = FromRelative(folder, file.path);
        if (archive.InArchive(full) || written.count(PathKey(full)) || inReplaced(full)) continue;
        const bool present = disk.IsFile(full);
        if (present && !prior.IsAsInstalled(full, file)) {
            plan.keptChanged.push_back(full);  // the player's now; the record still holds it
            continue;
        }
        // Something else in its place (a folder) is the player's, and the record keeps the original.
        if (!present && disk.IsFolder(full)) continue;
        if (present) {
            plan.steps.push_back({RemovalStep::Kind::Aside, nextAside++, full});
            aside.insert(PathKey(full));
        }
        if (file.kept && disk.IsFile(KeptName(OriginalsFolderOf(record, folder, full), *file.kept))) {
            plan.steps.push_back({RemovalStep::Kind::Back, *file.kept, full});
            comeBack.insert(PathKey(ParentFolder(full)));
        }
        plan.forgottenFiles.push_back(file.path);
    }
    // Deepest first: a longer path can hold a shorter one, never the other way round.
    std::vector<std::pair<Text, Text>> folders;  // full, relative
    for (const auto& [key, relative] : record->folders) {
        const Text full = FromRelative(folder, relative);
        if (!archive.InArchive(full) && !inReplaced(full) && disk.IsFolder(full)) folders.emplace_back(full, relative);
    }
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::set<Text> emptied;
    for (const auto& [full, relative] : folders) {
        const Text key = PathKey(full);
        if (comeBack.count(key)) continue;
        bool empty = true;
        for (const ListedEntry& entry : disk.ListEntries(full)) {
            const Text inside = PathKey(full + L"\\" + entry.name);
            if (!(entry.folder ? emptied.count(inside) : aside.count(inside))) empty = false;
        }
        if (!empty) continue;  // the player's files stay, and so does the folder
        emptied.insert(key);
        plan.emptied.push_back(full);
        plan.forgottenFolders.push_back(relative);
    }
    // The originals' own folders, once the last original in them went back.
    // On another drive too, where a folder there keeps its own.
    std::set<Text> buckets;
    std::vector<Text> keptFolders;
    for (const RemovalStep& step : plan.steps) {
        if (step.kind != RemovalStep::Kind::Back) continue;
        const Text keptIn = OriginalsFolderOf(record, folder, step.path);
        if (buckets.insert(PathKey(KeptBucket(keptIn, step.id))).second) plan.emptied.push_back(KeptBucket(keptIn, step.id));
        if (std::none_of(keptFolders.begin(), keptFolders.end(), [&](const Text& f) { return SamePathKey(f, keptIn); }))
            keptFolders.push_back(keptIn);
    }
    for (const Text& keptIn : keptFolders) plan.emptied.push_back(KeptFolderPath(keptIn));
    return plan;
}
