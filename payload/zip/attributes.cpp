#include "payload/zip/attributes.h"

#include "payload/zip/archive_source.h"

namespace {
constexpr std::uint32_t kUnixDirectory = 0x40000000;
constexpr std::uint32_t kUnixOwnerWrite = 0x00800000;
}  // namespace

bool IsDirectoryMember(std::uint32_t x) { return (x & kUnixDirectory) != 0 || (x & kAttrDirectory) != 0; }

std::uint32_t MapExternalAttributes(std::uint32_t x) {
    std::uint32_t attributes = kAttrNormal;
    if (IsDirectoryMember(x)) attributes |= kAttrDirectory;
    if (x & kAttrArchive) attributes |= kAttrArchive;
    if (x & kAttrHidden) attributes |= kAttrHidden;
    if (!(x & kUnixOwnerWrite) || (x & kAttrReadOnly)) attributes |= kAttrReadOnly;
    if (x & kAttrSystem) attributes |= kAttrSystem;
    return attributes;
}
