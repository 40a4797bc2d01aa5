// Reads database.bin as the players' installers will, with the installer's own archive
// walk built for this machine, and says member by member what they would refuse: names,
// methods, encryption, damage. Nothing is written: the walk's final run goes into a game
// folder in memory that keeps names and no bytes.
// Usage: archive_check ARCHIVE [NAME]   exit 0 when players' installers take it, 1 when not;
// the report calls the archive NAME (default: its path).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/extract/member_names.h"
#include "payload/zip/member_decoder.h"
#include "payload/zip/zip_reader.h"
#include "payload/extract/memory_file_system.h"
#include "tools/archive_check/central_directory.h"
#include "tools/archive_check/name_rules.h"

namespace {
// This path exists only in the in-memory tree. NamesOnly::OpenArchive compares against it and
// opens the real file instead, so WalkTakes and NamesOnly must go on sharing this one constant.
const Text kArchivePath = L"C:\\setup\\database.bin";
const Text kGameFolder = L"C:\\game";

// Owns the descriptor from Open until destruction. Copying is deleted because two owners would
// close the same descriptor twice.
class NativeFile final : public ArchiveSource {
public:
    static std::unique_ptr<NativeFile> Open(const char* path, std::string& error) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // The text is taken from errno before close can change it. A path that opens but is no
            // regular file, such as a folder, gets "not a file" instead, and its descriptor is
            // closed here because no NativeFile owns it yet.
            error = fd < 0 ? std::strerror(errno) : "not a file";
            if (fd >= 0) close(fd);
            return nullptr;
        }
        return std::unique_ptr<NativeFile>(new NativeFile(fd, static_cast<std::uint64_t>(info.st_size)));
    }
    ~NativeFile() override { close(fd_); }  // opened for reading: closing loses nothing
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    [[nodiscard]] std::uint64_t Size() const noexcept override { return size_; }
    // pread takes the offset with each call and moves no shared file position, so reads may come
    // in any order. It can return fewer bytes than asked, and 0 at the end of the file; -1 means
    // the read failed.
    [[nodiscard]] std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) noexcept override {
        const ssize_t got = pread(fd_, buffer, size, static_cast<off_t>(offset));
        return got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
    }

private:
    NativeFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// The file system the final walk runs on: folders and names in memory, file bytes
// counted and dropped, the archive read from the real file.
class DiscardedFile final : public OutputFile {
public:
    explicit DiscardedFile(std::unique_ptr<OutputFile> inner) : inner_(std::move(inner)) {}
    // Answers success without passing anything to the inner file, so the walk goes on as if the
    // bytes had been written while memory use does not grow with the archive.
    [[nodiscard]] bool Write(const void*, std::size_t) noexcept override { return true; }
    [[nodiscard]] bool IsDiskFile() override { return inner_->IsDiskFile(); }
    bool SetTimes(const FileTimes& times) override { return inner_->SetTimes(times); }
    [[nodiscard]] bool ClearAttributes() override { return inner_->ClearAttributes(); }

private:
    std::unique_ptr<OutputFile> inner_;
};

// All name operations go to one tree, so a folder or file the walk makes early is there when a
// later member meets it. That is how clashes between names can show up without a disk.
class NamesOnly final : public FileSystem {
public:
    explicit NamesOnly(const char* archive) : archive_(archive) {
        tree_.AddFolder(L"C:\\setup");
        // The tree's entry for the archive serves for its name; the bytes come from the real file
        // through OpenArchive.
        tree_.AddArchive(kArchivePath, "");
        tree_.AddFolder(L"C:\\cwd");
    }
    [[nodiscard]] bool Exists(const Text& path) override { return tree_.Exists(path); }
    [[nodiscard]] bool CreateFolder(const Text& path) override { return tree_.CreateFolder(path); }
    [[nodiscard]] bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return tree_.SetAttributes(path, attributes);
    }
    [[nodiscard]] std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override {
        auto inner = tree_.CreateOutput(path, attributes);
        // A refused creation has to stay a null for the walk to see it. Wrapped in a DiscardedFile
        // it would look like success, and the next call on it would go through a null pointer.
        if (!inner) return nullptr;
        return std::make_unique<DiscardedFile>(std::move(inner));
    }
    [[nodiscard]] bool FullPath(const Text& path, Text& full) override { return tree_.FullPath(path, full); }
    [[nodiscard]] std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override {
        Text full;
        // The path is resolved in the tree before the comparison, so the constant is matched
        // against a full path. Any other path gives null, and so does a real file that fails to
        // open; the error text is dropped in that case.
        if (!tree_.FullPath(path, full) || full != kArchivePath) return nullptr;
        std::string error;
        return NativeFile::Open(archive_, error);
    }

private:
    const char* archive_;
    MemoryFileSystem tree_;
};

class Silent final : public ProgressSink {
public:
    [[nodiscard]] SinkReply Report(std::int32_t) noexcept override { return SinkReply::Continue; }
};

// What the writer checks: the declared size and the CRC-32.
class Checksum final : public PieceReceiver {
public:
    // The same buffer is handed out each time. This works because Submit has finished with the
    // bytes when it returns, so the next piece may overwrite them.
    std::uint8_t* Acquire() override { return piece_.get(); }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        // zlib's crc32 carries on from the value passed in, so the pieces must arrive in order and
        // each exactly once.
        crc_ = static_cast<std::uint32_t>(crc32(crc_, piece, static_cast<uInt>(size)));
        bytes_ += size;
    }
    // Meaningful only after the last piece. The CRC and the byte count must both agree with the
    // member's headers.
    [[nodiscard]] bool Matches(const MemberInfo& m) const noexcept { return crc_ == m.crc && bytes_ == m.uncompressedSize; }

private:
    std::unique_ptr<std::uint8_t[]> piece_ = std::make_unique<std::uint8_t[]>(kPieceSize);
    // With a null buffer crc32 returns its starting value, 0. A member without data never changes
    // it, and so matches a declared CRC of 0 and size of 0.
    std::uint32_t crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    std::uint64_t bytes_ = 0;
};

// Null means there is nothing to report. The other texts are predicates that Report::Member puts
// right after the member's name, so a new one has to read on from there. The utf8 argument only
// chooses between the two encoding texts.
const char* NameProblem(NameVerdict verdict, bool utf8) noexcept {
    switch (verdict) {
    case NameVerdict::Accepted: return nullptr;
    case NameVerdict::Empty: return "has an empty name";
    case NameVerdict::TooLong: return "has a name of 260 bytes or more";
    case NameVerdict::LevelTooLong: return "has a level of its name longer than 255 characters, which Windows cannot hold";
    case NameVerdict::EmbeddedNul: return "has a NUL byte in its name";
    case NameVerdict::BadEncoding:
        return utf8 ? "is marked as a UTF-8 name, but its name is not valid UTF-8"
                    : "has a name that is not valid GBK (code page 936), which names without the UTF-8 flag are read "
                      "as; pack with UTF-8 names (flag bit 11)";
    case NameVerdict::ParentLevel: return "has \"..\" (or a level Windows reads as it) in its name";
    case NameVerdict::Colon: return "has a colon in its name (a drive letter or an alternate data stream)";
    case NameVerdict::BadCharacter: return "has a character Windows refuses in names (< > \" | ? * or a control character)";
    case NameVerdict::DeviceName: return "has a Windows device name (CON, NUL, COM1, ...) as a level of its name";
    case NameVerdict::Reserved: return "has a level beginning with ~tvc~, which the installer keeps for its own files";
    }
    return "has a name the installer refuses";
}

// Null stands for Whole only, which says that decoding ended properly; CheckDescribed still
// compares the checksum afterwards.
const char* DataProblem(DecodeResult result) noexcept {
    switch (result) {
    case DecodeResult::Whole: return nullptr;
    case DecodeResult::ReadError: return "cannot be read from the archive";
    case DecodeResult::DataError: return "is damaged: its compressed data does not inflate";
    case DecodeResult::Short: return "is damaged or cut short: its data ends before its declared size";
    case DecodeResult::Long: return "is damaged: its data goes on past its declared size";
    case DecodeResult::BadChecksum: return "is damaged: its data does not match its CRC-32";
    case DecodeResult::Stopped: return "could not be read to its end";
    }
    return "is damaged";
}

// A name as the report shows it: decoded where it can be, bytes escaped where not.
std::string Shown(const std::string& bytes, bool utf8) {
    Text name;
    if (DecodeCodePage(bytes, utf8 ? kCodePageUtf8 : kCodePageGbk, name)) {
        bool printable = true;
        // A control character would break up the report's line, so one is enough to send the whole
        // name to the byte form below. A name of a, line feed, b decodes well but is shown as
        // a\x0Ab.
        for (wchar_t c : name) printable = printable && c >= 0x20 && c != 0x7F;
        if (printable) return ToUtf8(name);
    }
    std::string shown;
    for (unsigned char c : bytes) {
        // Holds a backslash, an x, two hex digits and the closing NUL. The loop's unsigned char
        // keeps a byte such as 0xD6 from turning negative and printing more digits than fit.
        char hex[5];
        if (c >= 0x20 && c < 0x7F) shown += static_cast<char>(c);
        else std::snprintf(hex, sizeof hex, "\\x%02X", c), shown += hex;
    }
    return shown;
}

// Serves only the search for patch.xp3, whose letters are ASCII. Clashes between names are judged
// by NameRules and the walk, not by this folding.
Text Upper(Text text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Both kinds of problem raise the same count, and Check decides its exit code by that count. A
// problem printed without going through here would not make the archive fail.
class Report {
public:
    explicit Report(std::string archive) : archive_(std::move(archive)) {}
    void Archive(const std::string& problem) {
        std::fprintf(stderr, "%s: %s\n", archive_.c_str(), problem.c_str());
        ++problems_;
    }
    void Member(const std::string& name, const std::string& problem) {
        std::fprintf(stderr, "%s: member \"%s\" %s\n", archive_.c_str(), name.c_str(), problem.c_str());
        ++problems_;
    }
    [[nodiscard]] int problems() const { return problems_; }

private:
    std::string archive_;
    int problems_ = 0;
};

// Where patch.xp3 lies.
struct Seen {
    bool patchAtTop = false;
    std::string patchElsewhere;  // the first patch.xp3 found below the top level
};

// A path below the game folder as the report shows it, with forward slashes.
std::string Below(const Text& full, const Text& target) {
    // Needs a full path that lies below target, which CheckDescribed has made sure of. With target
    // C:\game, seven characters, the cut is at 8, so C:\game\data\patch.xp3 becomes data\patch.xp3
    // and then data/patch.xp3.
    std::string shown = ToUtf8(full.substr(target.size() + 1));
    for (char& c : shown)
        if (c == '\\') c = '/';
    return shown;
}

// Members the walk can describe: the name, where it lands, and the data.
void CheckDescribed(ArchiveSource& source, const MemberInfo& member, MemberDecoder& decoder, Report& report,
                    Seen& seen, NameRules& names) {
    const bool utf8 = member.utf8Name;
    const std::string shown = Shown(member.nameBytes, utf8);
    Text name;
    // The checks run from name to landing place to data, and the first failure returns, so a
    // member is reported at most once. DecodeMemberName also fills name, which everything below
    // relies on.
    if (const char* problem = NameProblem(DecodeMemberName(member.nameBytes, utf8, name), utf8)) {
        // Where an unflagged name turns out to be valid UTF-8, that explanation replaces the
        // general one, as it tells the packer what to change.
        const std::string unflagged = utf8 ? "" : UnflaggedUtf8Problem(member.nameBytes);
        report.Member(shown, unflagged.empty() ? problem : unflagged);
        return;
    }
    // names remembers the names it is shown, so this must run once per member: a second call for
    // the same file would report it as coming twice.
    if (const std::string problem = names.Problem(member.nameBytes, utf8, name, member.directory, shown);
        !problem.empty()) {
        report.Member(shown, problem);
        return;
    }
    MemoryFileSystem paths;
    Text target;
    Text output;
    if (!paths.FullPath(kGameFolder, target) || !paths.FullPath(OutputPath(kGameFolder, name), output) ||
        !IsInsideFolder(output, target, member.directory)) {
        report.Member(shown, "would land outside the game folder");
        return;
    }
    // Folders end here: they have no data to check, and a folder called patch.xp3 must not count
    // as the file.
    if (member.directory) return;
    const Text upper = Upper(output);
    const Text top = Upper(target);
    // Both sides are in capitals, so Patch.xp3 counts too. Below the top level the last ten
    // characters are compared, backslash included, so that MYPATCH.XP3 does not match; only the
    // first find is kept.
    if (upper == top + L"\\PATCH.XP3") seen.patchAtTop = true;
    else if (seen.patchElsewhere.empty() && upper.size() >= 10 && upper.compare(upper.size() - 10, 10, L"\\PATCH.XP3") == 0)
        seen.patchElsewhere = Below(output, target);

    // A fresh sum for each member, while the decoder is shared by all of them. The sum is compared
    // only when the decoder reports Whole, since after an early stop it would cover part of the
    // data.
    Checksum checksum;
    const DecodeResult decoded = decoder.Decode(source, member, checksum);
    if (const char* problem = DataProblem(decoded)) report.Member(shown, problem);
    else if (!checksum.Matches(member)) report.Member(shown, "is damaged: its data does not match its CRC-32");
}

// Why the walk could not describe an entry, from the entry's own header.
std::string HeaderProblem(const CentralEntry& entry) {
    // The order matters: strongly encrypted and AES members carry the ordinary encryption flag as
    // well, so testing that flag first would call them all password encrypted.
    if (entry.flags & kFlagStrongEncryption) return "is encrypted (strong encryption); the installer takes no encrypted members";
    if (entry.method == 99) return "is encrypted (AES); the installer takes no encrypted members";
    if (entry.flags & kFlagEncrypted) return "is encrypted (password); the installer takes no encrypted members";
    if (entry.method != kMethodStored && entry.method != kMethodDeflated)
        return std::string("is compressed with ") + MethodName(entry.method) +
               "; the installer takes Deflate and Store only";
    return "";
}

// What the installer's walk refused, for what the checks member by member do not see.
std::string RefusalProblem(const RefusedName& refused) {
    const auto named = [](const Text& name) { return "\"" + ToUtf8(name) + "\""; };
    switch (refused.refusal) {
    case Refusal::DataInFront:
        return "has other bytes in front of the ZIP archive (a self-extracting program's, or data added before it); "
               "the installer takes a plain ZIP archive only";
    case Refusal::NoMembers: return "is an empty ZIP archive: it has no members";
    case Refusal::FileAndFolder:
        return "has members " + named(refused.name) + " and " + named(refused.otherName) +
               " that make one name both a file and a folder, which Windows cannot hold; rename one";
    case Refusal::SameName:
        return "has members " + named(refused.name) + " and " + named(refused.otherName) +
               " that are one file to Windows, which ignores letter case and trailing dots and spaces; rename one";
    case Refusal::Encrypted: return "has an encrypted member " + named(refused.name);
    case Refusal::Method: return "has member " + named(refused.name) + " compressed with " + MethodName(refused.method);
    case Refusal::BadName: return "has a member whose name Windows cannot hold: " + named(refused.name);
    // The walk can fail without naming a reason; the general sentence below then keeps the report
    // from being empty.
    case Refusal::None: break;
    }
    return "is refused by the installer's archive walk";
}

// The walk itself, end to end, with the reason it gives.
[[nodiscard]] bool WalkTakes(const char* path, RefusedName& refused) {
    // A new tree for each call, so names left by an earlier walk cannot clash with this one. The
    // walk fills refused through the options, and callers read it only after a false answer.
    NamesOnly fs(path);
    Silent sink;
    WalkOptions options;
    options.refusedName = &refused;
    return RunExtraction(fs, sink, kArchivePath, kGameFolder, options) == WalkResult::Finished;
}

[[nodiscard]] int Check(const char* path, const char* shownAs) {
    Report report(shownAs);
    std::string error;
    const auto file = NativeFile::Open(path, error);
    if (!file) {
        report.Archive("cannot be read: " + error);
        return 1;
    }
    if (const std::string problem = NotAZip(*file); !problem.empty()) {
        // A ZIP archive after other bytes is told as that, unless a program's.
        RefusedName refused;
        // The walk runs first, and refused is looked at only once it has failed.
        const bool inFront = !WalkTakes(path, refused) && refused.refusal == Refusal::DataInFront;
        // The search depends on the wording NotAZip uses for files beginning with MZ. If that text
        // changes, this one must change with it, or programs would be reported as having bytes in
        // front.
        report.Archive(inFront && problem.find("is a program") == std::string::npos ? RefusalProblem(refused) : problem);
        return 1;
    }
    // Read before ZipReader::Open, so that when the reader gives up without a reason, the problem
    // found here can be reported in its place.
    const CentralDirectory central = ReadCentralDirectory(*file);
    const auto zip = ZipReader::Open(*file);
    if (!zip) {
        report.Archive(central.problem.empty() ? "has a central directory that the installer cannot read" : central.problem);
        return 1;
    }

    MemberDecoder decoder;
    Seen seen;
    NameRules names;
    std::vector<MemberSpan> spans;
    std::uint32_t described = 0;
    MemberInfo member;
    ZipReader::Step step;
    while ((step = zip->Next(member)) == ZipReader::Step::Described) {
        // Counts each member the reader described, even one whose name or data is then refused,
        // because the count doubles as an index into central.entries below.
        ++described;
        // The span runs from the local header to the end of the compressed data: a header at 0,
        // data at 40 and 100 compressed bytes give 0 to 140.
        spans.push_back({member.headerOffset, member.dataOffset + member.compressedSize});
        CheckDescribed(*file, member, decoder, report, seen, names);
    }
    // Both readings are taken to list members in the same order. With three described, entries 0
    // to 2 have been checked already, entry 3 is where the reader stopped, and later ones are
    // reported only if HeaderProblem finds something.
    if (step == ZipReader::Step::Undescribable) {
        // The walk stops at this entry; the rest are reported from their headers alone.
        for (std::size_t i = described; i < central.entries.size(); ++i) {
            const CentralEntry& entry = central.entries[i];
            // The entry the walk stopped at is named as the walk reads its name.
            const Undescribed& stopped = zip->WhyUndescribable();
            const bool first = i == described && !stopped.nameBytes.empty();
            const std::string shown = first ? Shown(stopped.nameBytes, stopped.utf8Name)
                                            : Shown(entry.nameBytes, (entry.flags & kFlagUtf8Name) != 0);
            std::string problem = HeaderProblem(entry);
            // Only the entry the reader stopped at gets this text. A later entry with an ordinary
            // header says nothing about itself and stays unreported.
            if (problem.empty() && i == described)
                problem = "has a local header that is damaged or does not match the central directory";
            if (!problem.empty()) report.Member(shown, problem);
        }
        // The stop lies past the entries that could be read, so the loop above did not run and
        // this is the only report of it.
        if (described >= central.entries.size())
            report.Archive("has a damaged central directory entry after member " + std::to_string(described));
    }
    // The spans are given away here and must not be used afterwards.
    if (SpansOverlap(std::move(spans)))
        report.Archive("has members that share the same bytes (overlapping members, as in a zip bomb)");
    // Where a member could not be described the rest are unread: patch.xp3 may lie there.
    if (step == ZipReader::Step::End && !seen.patchAtTop) {
        if (!seen.patchElsewhere.empty())
            report.Archive("has patch.xp3 at \"" + seen.patchElsewhere +
                           "\", not at the top level: pack the contents of its folder, not the folder itself");
        else
            report.Archive("has no patch.xp3 at the top level");
    }

    // The walk itself, end to end, has the last word: it also finds the clashes between names.
    if (report.problems() == 0) {
        // Reached only with nothing reported so far, so a refusal here is one the checks above did
        // not find.
        RefusedName refused;
        if (!WalkTakes(path, refused)) report.Archive(RefusalProblem(refused));
    }
    // The count is read again because the walk may just have added to it.
    if (report.problems() > 0) {
        std::fprintf(stderr, "%s: the players' installers would refuse it; pack it again as above\n", shownAs);
        return 1;
    }
    std::printf("%s: %u members, every one of them taken by the installer; patch.xp3 at the top level\n", shownAs,
                described);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // A wrong call ends with 2, so a script can tell it from a refused archive, which ends with 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: archive_check ARCHIVE [NAME]\n");
        return 2;
    }
    try {
        return Check(argv[1], argc == 3 ? argv[2] : argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the check failed: %s\n", argv[1], e.what());
        return 1;
    }
}
