#pragma once
// The files a program reads whole at once (the registry, the simulated
// world, a recorded log): opened without waiting, only a regular file, and
// only up to the size the caller says the file can hold, so that a pipe, a
// device or a huge file put in a file's place is refused at once instead of
// holding the program.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

struct WholeFile {
    enum class Status {
        Read,
        Missing,
        NotAFile,     // a folder, named pipe, device or socket
        TooLarge,     // more than the caller's limit
        Unreadable,   // no permission, a link loop, a read error
        OutsideRoot,  // an instrument path whose links lead out of the device root
    };
    Status status = Status::Missing;
    std::string data;    // the file's bytes, when read
    int error = 0;       // the host's error number of an unreadable file
    uint64_t size = 0;   // the size found, when too large
    uint64_t limit = 0;  // the limit it was read with
    std::string kind;    // what stands there instead of a file
    // The folder of the path that leads out of the device root, when that
    // is why a file is OutsideRoot (else the file's own name leads out).
    std::string folder;

    explicit operator bool() const { return status == Status::Read; }
    bool missing() const { return status == Status::Missing; }
    // Why the file was not read, as the end of a sentence that begins with
    // its name ("is a named pipe, not a file", "is larger than 8 MB (2048
    // MB)", "cannot be read (Permission denied)"); empty when it was read.
    std::string problem() const;
};

// Reads the host file `host` whole, refusing one of more than `max_bytes`.
WholeFile read_whole_host_file(const std::filesystem::path& host, uint64_t max_bytes);
// The same for a file of the device root `root`: one whose links lead out
// of it is refused (OutsideRoot).
WholeFile read_whole_host_file_in(const std::filesystem::path& root,
                                  const std::filesystem::path& host, uint64_t max_bytes);
// The same for an instrument path ("\FlashFX Disk\System\GPS\tn204.log").
WholeFile read_whole_file(std::u16string_view instrument_path, uint64_t max_bytes);
// Whether read_whole_file would read the instrument path, told without
// reading it: the status, and what stands there or the size found when it
// would not; never the data. For a list of files or a copy, whose reads
// come later or through another routine.
WholeFile probe_whole_file(std::u16string_view instrument_path, uint64_t max_bytes);

// The first free name of `base`, `base`.1, `base`.2, ...: a file kept aside
// there covers none kept before it.
std::filesystem::path first_free_name(const std::filesystem::path& base);

// Called before a save puts a new file at `host`: a regular file standing
// there that its reader refuses (larger than `max_bytes`, or not readable)
// is no file the program wrote, and is kept aside as the first free of
// "NAME.bad", "NAME.bad.1", ... (NAME being the file's name without its
// extension), said in one line on the terminal. False when such a file
// cannot be moved: it is then not to be saved over.
bool keep_aside_unread(const std::filesystem::path& host, uint64_t max_bytes);
bool keep_aside_unread(std::u16string_view instrument_path, uint64_t max_bytes);

// A file the program keeps for itself at a name it chose (a lock, a log it
// appends to), opened for reading and writing and made when missing: only a
// regular file, without waiting, and never through a link at that name (a
// link, even one that leads nowhere, is refused instead of being followed
// to make or lengthen a file elsewhere).
struct OwnFile {
    int fd = -1;          // open, or -1
    std::string problem;  // why not, as WholeFile::problem says it ("is a folder, not a file")

    explicit operator bool() const { return fd >= 0; }
};
OwnFile open_own_file(const std::filesystem::path& host, bool append);

namespace detail {
// The parts of read_whole_host_file for a caller that opens the file itself
// (through open_regular_file) to look at it before reading it whole: what
// the open's failure `err` means for `host`, and the file read whole
// from `fd` (left open).
WholeFile whole_file_refused(const std::filesystem::path& host, int err, uint64_t max_bytes);
WholeFile read_open_file(int fd, uint64_t max_bytes);
// Whether the file open as `fd` lies below the host folder `root`, as
// reached with every link followed.
bool opened_inside(int fd, const std::filesystem::path& root);
// The refusal of a file whose links lead out of its root.
WholeFile outside_root(uint64_t max_bytes);
}  // namespace detail

}  // namespace plat
