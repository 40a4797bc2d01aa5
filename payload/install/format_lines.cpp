/*
 * Judges a file's header line by name and version, hands out lines one at a time from a shrinking
 * view, and checks a line's shape and its closing path.
 */
#include "payload/install/format_lines.h"

#include <string>

// For version 2, "name 1" gives ThisBuilds, "name 3" Newer, and "name 0" or "name 02" Damaged: the
// number must match how HeaderLine writes it.
FileFormat HeaderFormat(std::string_view line, std::string_view name, unsigned version) {
    if (line.size() <= name.size() + 1 || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        return FileFormat::Damaged;
    const std::string_view number = line.substr(name.size() + 1);
    unsigned found = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), found);
    if (error == std::errc::result_out_of_range) return FileFormat::Newer;  // a number past ours
    if (error != std::errc() || end != number.data() + number.size()) return FileFormat::Damaged;
    if (found > version) return FileFormat::Newer;
    // Every earlier version too: a later build reads what an earlier one wrote.
    return found >= 1 && number == std::to_string(found) ? FileFormat::ThisBuilds : FileFormat::Damaged;
}

std::string HeaderLine(std::string_view name, unsigned version) {
    return std::string(name) + " " + std::to_string(version) + "\n";
}

// "a\nb" gives "a" whole, then "b" with `whole` false, then ends.
bool FormatLines::Next(std::string_view& line, bool& whole) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    whole = end != std::string_view::npos;
    line = rest_.substr(0, end);
    rest_.remove_prefix(whole ? end + 1 : rest_.size());
    return true;
}

// Only the shape counts, so an unknown letter passes: "Q" and "Q 1" do, "Q " and "Q1" do not.
bool IsLineOfSomeKind(std::string_view line) {
    if (line.empty()) return false;
    const char kind = line[0];
    if (!((kind >= 'A' && kind <= 'Z') || (kind >= 'a' && kind <= 'z'))) return false;
    if (line.size() == 1) return true;
    if (line[1] != ' ' || line.size() == 2) return false;
    // Unsigned, or UTF-8 bytes could compare as negative and pass for control characters.
    for (const char c : line.substr(2))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// Takes everything after one space, further spaces included, so a path can only be the last field.
bool LineFields::RestIsPath(Text& path) {
    if (rest_.empty() || rest_.front() != ' ') return false;
    path = FromUtf8(rest_.substr(1));
    return !path.empty();
}
