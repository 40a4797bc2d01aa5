/*
 * Builds the member lists of the test archives: the older and newer sets copy the base set,
 * replace its entry at index 0 and append their own, so a change to the base reaches all three.
 */
#include "tests/payload/patch_members.h"

std::vector<ZipEntry> PatchMembers() {
    std::vector<ZipEntry> members = {
        FileEntry("patch.xp3", "translated patch"),
        FolderEntry("data/"),
        FileEntry("data/readme.txt", "translated read me", 0),
        FolderEntry("data/scenario/"),
        FileEntry("data/scenario/first.ks", NoiseBytes(70'000, 1)),  // several pieces
        FileEntry("data/scenario/second.ks", "第二章"),
        FileEntry("汉化说明.txt", "说明"),
        FileEntry("zzz.dat", "last"),
    };
    // The indexes follow the list's order: a member inserted before patch.xp3 or 汉化说明.txt would
    // shift these marks to other entries.
    members[0].externalAttributes = 0;  // marked read-only, as by some packers
    members[6].flags = 0x0800;           // a UTF-8 name
    return members;
}

std::vector<ZipEntry> OlderPatchMembers() {
    std::vector<ZipEntry> members = PatchMembers();
    members[0] = FileEntry("patch.xp3", "the older patch");
    members.push_back(FileEntry("data.xp3", "older data"));
    members.push_back(FileEntry("old only.txt", "gone in the newer"));
    members.push_back(FileEntry("movie/op.mpg", NoiseBytes(40'000, 3)));
    return members;
}

std::vector<ZipEntry> NewerPatchMembers() {
    std::vector<ZipEntry> members = PatchMembers();
    members[0] = FileEntry("patch.xp3", "the newer patch, longer");
    members.push_back(FileEntry("tovela.exe", "MZ patched game"));
    // 14 bytes where the older set asks for 40,000, so installing over it must shorten the file.
    members.push_back(FileEntry("movie/op.mpg", "a shorter film"));
    members.push_back(FileEntry("fonts/new.ttf", "font"));
    return members;
}
