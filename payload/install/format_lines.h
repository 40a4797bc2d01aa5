#pragma once
// The shape shared by the files the installer leaves in a game folder for a later run
// (the journal, the install record), and its one reader. Each is UTF-8 lines:
//   <name> <version>           the first line
//   <kind> <field> ... <path>  a kind letter, then numbers and last a path, each after one space
// A build that adds a kind of line, or changes what one means, raises the version. A
// file with a higher version, or with a whole line of a kind this build does not know in
// that shape, is a newer installer's: this build leaves it, and its folder, alone.
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "platform/text.h"

enum class FileFormat {
    ThisBuilds,  // the version this build writes
    Damaged,     // no first line of that name and a version: cut short, or not ours
    Newer,       // a later build's
};

// What the first line says, for a file of this name whose format this build writes at `version`.
[[nodiscard]] FileFormat HeaderFormat(std::string_view line, std::string_view name, unsigned version);
[[nodiscard]] std::string HeaderLine(std::string_view name, unsigned version);  // with its line end

// The lines of a file one by one, each without its line end.
class FormatLines {
public:
    explicit FormatLines(std::string_view bytes) : rest_(bytes) {}
    // False at the end. `whole` is false for a last line cut short before its line end.
    [[nodiscard]] bool Next(std::string_view& line, bool& whole);
    [[nodiscard]] bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// A line in the shape every build writes: an ASCII letter, alone or followed by a space
// and text without control characters.
[[nodiscard]] bool IsLineOfSomeKind(std::string_view line);

// The fields of one line after its kind letter.
class LineFields {
public:
    explicit LineFields(std::string_view line) : rest_(line.empty() ? line : line.substr(1)) {}

    template <typename Number>
    [[nodiscard]] bool Next(Number& value, int base = 10) {
        if (rest_.empty() || rest_.front() != ' ') return false;
        rest_.remove_prefix(1);
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value, base);
        if (error != std::errc() || end == rest_.data()) return false;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return true;
    }
    // The rest after one space: a path, which may hold spaces. False when there is none.
    [[nodiscard]] bool RestIsPath(Text& path);

private:
    std::string_view rest_;
};
