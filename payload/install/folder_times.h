#pragma once
// The last-write time of each folder a transaction is about to change, noted once, as a
// journal line, before the first change to it: the undo sets them back last, as every
// removal it makes touches some folder's time.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "payload/install/staging_disk.h"

class FolderTimeNotes {
public:
    explicit FolderTimeNotes(StagingDisk& disk) : disk_(disk) {}

    // Adds the folder's time line to `lines`, unless noted already or made by this
    // transaction (there was no time before).
    void Note(const Text& folder, std::string& lines);
    void Made(const Text& folder);
    void NotMade(const Text& folder);  // after all: a later Note notes it
    // What the lines hold, in the order noted.
    [[nodiscard]] const std::vector<std::pair<Text, FileTime>>& Noted() const { return noted_; }

private:
    StagingDisk& disk_;
    std::set<Text> timed_;  // keys of folders whose time a line holds
    std::set<Text> made_;   // keys of folders this transaction made
    std::vector<std::pair<Text, FileTime>> noted_;
};
