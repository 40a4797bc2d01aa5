#pragma once
// Writes one file member at a time, as the walk hands it over: create, pieces, then
// times, close and attributes, with the checks that decide whether it was written whole.
#include <cstdint>
#include <memory>

#include "payload/extract/file_system.h"

struct FileJob {
    Text path;
    std::uint32_t attributes = 0;
    FileTimes times;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // as the archive gives it, which the decoder checks the data against
};

class MemberWriter {
public:
    explicit MemberWriter(FileSystem& fs) : fs_(fs) {}

    // False when the file cannot be created: the member has failed.
    [[nodiscard]] bool Open(FileJob job);
    // False once a write has failed; the file stays open until Close.
    [[nodiscard]] bool Write(const std::uint8_t* piece, std::size_t size);
    // Closes the file; true when it was written whole (the decoder found the data whole,
    // size and CRC-32, and every byte of it reached the file) and so has its times and
    // normal attributes. A damaged member keeps the attributes it came with.
    [[nodiscard]] bool Close(bool decodedWhole);

private:
    FileSystem& fs_;
    FileJob job_;
    std::unique_ptr<OutputFile> file_;
    bool failed_ = false;
    std::uint64_t bytes_ = 0;
};
