/*
 * Translates attribute bits one by one, on top of kAttrNormal, which stays set beside the others.
 */
#include "payload/zip/attributes.h"

#include "payload/zip/archive_source.h"

namespace {
constexpr std::uint32_t kUnixDirectory = 0x40000000;
constexpr std::uint32_t kUnixOwnerWrite = 0x00800000;
}  // namespace

// "/" is never the trail byte of a GBK character, so the raw bytes tell.
bool IsDirectoryMember(std::uint32_t x, std::string_view nameBytes) {
    return (x & kUnixDirectory) != 0 || (x & kAttrDirectory) != 0 || (!nameBytes.empty() && nameBytes.back() == '/');
}

std::uint32_t MapExternalAttributes(std::uint32_t x, std::string_view nameBytes) {
    std::uint32_t attributes = kAttrNormal;
    if (IsDirectoryMember(x, nameBytes)) attributes |= kAttrDirectory;
    if (x & kAttrArchive) attributes |= kAttrArchive;
    if (x & kAttrHidden) attributes |= kAttrHidden;
    // Read-only follows from either a missing Unix write bit or the DOS bit: x = 0 for "a.txt"
    // gives 0x80 | 0x01 = 0x81.
    if (!(x & kUnixOwnerWrite) || (x & kAttrReadOnly)) attributes |= kAttrReadOnly;
    if (x & kAttrSystem) attributes |= kAttrSystem;
    return attributes;
}
