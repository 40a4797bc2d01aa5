#include "payload/zip/attributes.h"

#include "payload/zip/archive_source.h"

namespace {
constexpr std::uint32_t kUnixDirectory = 0x40000000;
constexpr std::uint32_t kUnixOwnerWrite = 0x00800000;

// "/" is never the trail byte of a GBK character, and no byte of a UTF-8 one is "\\";
// in GBK a byte from 0x81 on starts a character of two, whose second may be 0x5C.
bool EndsInSeparator(std::string_view name, bool utf8) {
    if (name.empty()) return false;
    if (name.back() == '/') return true;
    if (name.back() != '\\') return false;
    if (utf8) return true;
    std::size_t at = 0;
    while (at + 1 < name.size()) at += static_cast<unsigned char>(name[at]) >= 0x81 ? 2 : 1;
    return at == name.size() - 1;
}
}  // namespace

bool IsDirectoryMember(std::uint32_t x, std::string_view nameBytes, bool utf8) {
    return (x & kUnixDirectory) != 0 || (x & kAttrDirectory) != 0 || EndsInSeparator(nameBytes, utf8);
}

std::uint32_t MapExternalAttributes(std::uint32_t x, std::string_view nameBytes, bool utf8) {
    std::uint32_t attributes = kAttrNormal;
    if (IsDirectoryMember(x, nameBytes, utf8)) attributes |= kAttrDirectory;
    if (x & kAttrArchive) attributes |= kAttrArchive;
    if (x & kAttrHidden) attributes |= kAttrHidden;
    if (!(x & kUnixOwnerWrite) || (x & kAttrReadOnly)) attributes |= kAttrReadOnly;
    if (x & kAttrSystem) attributes |= kAttrSystem;
    return attributes;
}
