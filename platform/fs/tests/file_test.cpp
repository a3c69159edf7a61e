/*
 * Google Test cases that drive the platform file layer through instrument paths under a temporary
 * device root. They cover opens in each mode, seeking and truncation, attributes and times, folder
 * copy/move/delete, wildcard listings, the refusal of pipes and sockets, volume and memory
 * figures, and atomic saves with their clean-up of leftovers. Most checks pair a call's result
 * with the last error it set, so set_last_error(0) before a call shows that the failure itself set
 * it. Helpers read a File back, start a save in a child process that hangs, kill it, and list the
 * hidden files beside a target.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/atomic_save.h"
#include "platform/fs/device_path.h"
#include "platform/fs/file.h"
#include "platform/fs/file_system.h"
#include "platform/fs/folder.h"
#include "platform/fs/tests/test_support.h"
#include "platform/fs/whole_file.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using celvane_test::slurp;

// One read of at most 4096 bytes; a failed read (negative count) and end of file both give an
// empty string.
std::string read_all(File& f) {
    std::string out(4096, '\0');
    int64_t n = f.read(std::as_writable_bytes(std::span(out.data(), out.size())));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// host() dereferences host_path without a check, so it is used only for paths that map inside the
// root.
class Files : public ::testing::Test {
  protected:
    celvane_test::TempRoot root_{"fs-files"};
    fs::path host(const char16_t* p) { return *host_path(p); }
};

// Each row names an open mode, whether the file exists beforehand, and the outcome; "new" is then
// written at the position the open leaves.
TEST_F(Files, OpenModesOnExistingAndMissingFiles) {
    const char16_t* path = u"\\FlashFX Disk\\System\\mode.txt";
    struct Case {
        FileOpen how;
        bool file_exists;
        bool opens;
        uint32_t error;
        const char* content_after;  // after writing "new" at the start
    } cases[] = {
        {FileOpen::Existing, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {FileOpen::Existing, true, true, 0, "newold"},
        {FileOpen::CreateAlways, true, true, 0, "new"},
        {FileOpen::CreateAlways, false, true, 0, "new"},
        {FileOpen::CreateNew, true, false, ERROR_FILE_EXISTS, nullptr},
        {FileOpen::CreateNew, false, true, 0, "new"},
        {FileOpen::OpenAlways, true, true, 0, "newold"},
        {FileOpen::OpenAlways, false, true, 0, "new"},
        {FileOpen::TruncateExisting, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {FileOpen::TruncateExisting, true, true, 0, "new"},
        {FileOpen::Append, true, true, 0, "oldoldnew"},
    };
    // The file is removed and, if the row needs it, recreated as "oldold", so no row sees what an
    // earlier row wrote.
    for (const auto& c : cases) {
        fs::remove(host(path));
        if (c.file_exists) std::ofstream(host(path)) << "oldold";
        set_last_error(0);
        File f = File::open(path, FileAccess::ReadWrite, c.how);
        ASSERT_EQ(bool(f), c.opens) << int(c.how) << " " << c.file_exists;
        if (!c.opens) {
            EXPECT_EQ(get_last_error(), c.error);
            continue;
        }
        EXPECT_EQ(f.write("new"), 3);
        f.close();
        std::string want = c.content_after;
        // These modes keep the contents and start at offset 0: "new" over "oldold" gives "newold".
        // Append writes at the end, giving "oldoldnew"; the truncating modes leave just "new".
        if (c.how == FileOpen::Existing || c.how == FileOpen::OpenAlways)
            want = c.file_exists ? "newold" : "new";
        EXPECT_EQ(slurp(host(path)), want) << int(c.how);
    }
}

// Traced: 10 bytes written; seeking -4 from the end gives 6 and reads "6789"; 3 from the start
// plus 2 gives 5; truncating there leaves 5 bytes, read back as "01234".
TEST_F(Files, ReadSeekSizeTruncate) {
    File f = File::open(u"\\FlashFX Disk\\a.bin", FileAccess::ReadWrite, FileOpen::CreateNew);
    ASSERT_TRUE(f);
    f.write("0123456789");
    EXPECT_EQ(f.size(), 10);
    EXPECT_EQ(f.seek(-4, SeekFrom::End), 6);
    EXPECT_EQ(read_all(f), "6789");
    EXPECT_EQ(f.seek(3, SeekFrom::Begin), 3);
    EXPECT_EQ(f.seek(2, SeekFrom::Current), 5);
    EXPECT_TRUE(f.truncate_here());
    EXPECT_EQ(f.size(), 5);
    // A position before the start is refused with ERROR_INVALID_PARAMETER rather than clamped to
    // 0.
    EXPECT_EQ(f.seek(-1, SeekFrom::Begin), -1);
    EXPECT_EQ(get_last_error(), ERROR_INVALID_PARAMETER);
    f.seek(0, SeekFrom::Begin);
    EXPECT_EQ(read_all(f), "01234");
    EXPECT_EQ(read_all(f), "");  // end of file
}

// A missing folder inside a volume and a whole missing volume both give ERROR_PATH_NOT_FOUND, for
// opens, space, attributes and deletes alike.
TEST_F(Files, MissingFoldersAndVolumes) {
    set_last_error(0);
    EXPECT_FALSE(
        File::open(u"\\FlashFX Disk\\Nowhere\\x.txt", FileAccess::Write, FileOpen::CreateAlways));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
    // No USB storage: "\Hard Disk" is an absent volume.
    EXPECT_FALSE(File::open(u"\\Hard Disk\\x.txt", FileAccess::Write, FileOpen::CreateAlways));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
    DiskSpace space;
    EXPECT_FALSE(disk_free_space(u"\\Hard Disk", space));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(file_attributes(u"\\Hard Disk"), INVALID_FILE_ATTRIBUTES);
    // A folder is not a file.
    EXPECT_FALSE(File::open(u"\\FlashFX Disk", FileAccess::Read, FileOpen::Existing));
    EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED);
    // Leaving the root is refused everywhere.
    EXPECT_FALSE(File::open(u"\\..\\..\\etc\\passwd", FileAccess::Read, FileOpen::Existing));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(delete_file(u"/etc/passwd"));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
}

// The file is made with the case given ("A.TRC" on the host) and then found by every call in any
// case.
TEST_F(Files, CaseInsensitiveLookUpThroughEveryCall) {
    ASSERT_TRUE(create_directory(u"\\FlashFX Disk\\My Traces"));
    File f =
        File::open(u"\\FlashFX Disk\\My Traces\\A.TRC", FileAccess::Write, FileOpen::CreateNew);
    ASSERT_TRUE(f);
    f.close();
    EXPECT_TRUE(fs::exists(root_.path() / "FlashFX Disk" / "My Traces" / "A.TRC"));
    EXPECT_TRUE(file_exists(u"\\flashfx disk\\my traces\\a.trc"));
    EXPECT_TRUE(
        File::open(u"\\FLASHFX DISK\\MY TRACES\\a.trc", FileAccess::Read, FileOpen::Existing));
    // fail_if_exists is true, yet the copy succeeds because no entry named b.trc exists in any
    // case.
    EXPECT_TRUE(copy_file(u"\\flashfx disk\\my traces\\a.trc", u"\\FlashFx Disk\\b.trc", true));
    EXPECT_TRUE(delete_file(u"\\flashfx disk\\my traces\\a.trc"));
    EXPECT_FALSE(file_exists(u"\\FlashFX Disk\\My Traces\\A.TRC"));
}

// Attribute bits are derived from the host entry: folder type, a leading dot for hidden, and write
// permission for read-only.
TEST_F(Files, AttributesAndTimes) {
    atomic_save(u"\\FlashFX Disk\\f.txt", "x");
    create_directory(u"\\FlashFX Disk\\Dir");
    atomic_save(u"\\FlashFX Disk\\.hidden", "x");
    EXPECT_EQ(file_attributes(u"\\FlashFX Disk\\Dir") & FILE_ATTRIBUTE_DIRECTORY,
              FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(file_attributes(u"\\FlashFX Disk\\f.txt") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(file_attributes(u"\\FlashFX Disk\\.hidden") & FILE_ATTRIBUTE_HIDDEN, 0u);

    ASSERT_TRUE(set_file_attributes(u"\\FlashFX Disk\\f.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(file_attributes(u"\\FlashFX Disk\\f.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    if (::geteuid() != 0) {  // root writes through permissions
        EXPECT_FALSE(File::open(u"\\FlashFX Disk\\f.txt", FileAccess::Write, FileOpen::Existing));
    }
    // A read-only file cannot be deleted until the bit is cleared again below.
    EXPECT_FALSE(delete_file(u"\\FlashFX Disk\\f.txt"));
    EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(set_file_attributes(u"\\FlashFX Disk\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(file_attributes(u"\\FlashFX Disk\\f.txt") & FILE_ATTRIBUTE_READONLY, 0u);

    // 2013-03-14 00:00:00 UTC in 100 ns ticks since 1601.
    const FileTime when = 130076928000000000ULL;
    // 130076928000000000 ticks / 10^7 = 13007692800 s since the tick epoch; less the 11644473600 s
    // between that epoch and the host's gives 1363219200, the host time checked below.
    ASSERT_TRUE(set_last_write_time(u"\\FlashFX Disk\\f.txt", when));
    EXPECT_EQ(*last_write_time(u"\\FlashFX Disk\\f.txt"), when);
    struct stat st {};
    ASSERT_EQ(::stat(host(u"\\FlashFX Disk\\f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1363219200);  // the same moment as the host sees it
}

// Names clash case-insensitively, so "my setups" already exists; a folder whose parent is missing
// cannot be made.
TEST_F(Files, FoldersCopyMoveDelete) {
    EXPECT_TRUE(create_directory(u"\\FlashFX Disk\\My Setups"));
    EXPECT_FALSE(create_directory(u"\\FlashFX Disk\\my setups"));
    EXPECT_EQ(get_last_error(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(create_directory(u"\\FlashFX Disk\\A\\B"));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);

    atomic_save(u"\\FlashFX Disk\\My Setups\\one.stp", "one");
    atomic_save(u"\\FlashFX Disk\\two.stp", "two");
    const FileTime old_time = 130077216000000000ULL;
    set_last_write_time(u"\\FlashFX Disk\\two.stp", old_time);

    // "ONE.stp" finds the existing "one.stp", so a copy that must not replace fails and the old
    // contents stay.
    EXPECT_FALSE(
        copy_file(u"\\FlashFX Disk\\two.stp", u"\\FlashFX Disk\\My Setups\\ONE.stp", true));
    EXPECT_EQ(get_last_error(), ERROR_FILE_EXISTS);
    EXPECT_EQ(slurp(host(u"\\FlashFX Disk\\My Setups\\one.stp")), "one");
    // Replacing keeps the existing lower-case host name and takes the source's contents and
    // last-write time.
    EXPECT_TRUE(
        copy_file(u"\\FlashFX Disk\\two.stp", u"\\FlashFX Disk\\My Setups\\ONE.stp", false));
    EXPECT_EQ(slurp(host(u"\\FlashFX Disk\\My Setups\\one.stp")), "two");
    EXPECT_EQ(*last_write_time(u"\\FlashFX Disk\\My Setups\\one.stp"), old_time);
    // A missing source is a missing file because its folder exists.
    EXPECT_FALSE(copy_file(u"\\FlashFX Disk\\missing", u"\\FlashFX Disk\\x", false));
    EXPECT_EQ(get_last_error(), ERROR_FILE_NOT_FOUND);

    // My Setups still holds one.stp, so it cannot be removed.
    EXPECT_FALSE(remove_directory(u"\\FlashFX Disk\\My Setups"));
    EXPECT_EQ(get_last_error(), ERROR_DIR_NOT_EMPTY);

    // A move never replaces: the target one.stp exists.
    EXPECT_FALSE(move_file(u"\\FlashFX Disk\\two.stp", u"\\FlashFX Disk\\My Setups\\one.stp"));
    EXPECT_EQ(get_last_error(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(move_file(u"\\FlashFX Disk\\two.stp", u"\\FlashFX Disk\\My Setups\\three.stp"));
    EXPECT_FALSE(file_exists(u"\\FlashFX Disk\\two.stp"));
    EXPECT_TRUE(move_file(u"\\FlashFX Disk\\My Setups", u"\\FlashFX Disk\\Setups"));
    EXPECT_TRUE(file_exists(u"\\FlashFX Disk\\Setups\\three.stp"));
    // A folder cannot be moved into itself.
    EXPECT_FALSE(move_file(u"\\FlashFX Disk\\Setups", u"\\FlashFX Disk\\Setups\\inner"));
    // A rename that changes only the case is allowed even though the names match
    // case-insensitively.
    EXPECT_TRUE(
        move_file(u"\\FlashFX Disk\\Setups\\three.stp", u"\\FlashFX Disk\\Setups\\THREE.stp"));

    EXPECT_TRUE(delete_file(u"\\FlashFX Disk\\Setups\\one.stp"));
    EXPECT_FALSE(delete_file(u"\\FlashFX Disk\\Setups\\one.stp"));
    EXPECT_EQ(get_last_error(), ERROR_FILE_NOT_FOUND);
    // A folder is not deleted as a file.
    EXPECT_FALSE(delete_file(u"\\FlashFX Disk\\Setups"));
    EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED);
    // "three.stp" reaches the file now named THREE.stp, after which the folder is empty and can be
    // removed.
    EXPECT_TRUE(delete_file(u"\\FlashFX Disk\\Setups\\three.stp"));
    EXPECT_TRUE(remove_directory(u"\\FlashFX Disk\\Setups"));
}

// "*" may match nothing and "?" exactly one character, so "trace.*" matches "trace" and "?" fails
// on an empty name.
TEST_F(Files, WildcardMatching) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*.*", u"noext", true},
        {u"*.stp", u"A.STP", true},
        {u"*.stp", u"a.stpx", false},
        {u"Setup?.stp", u"setup1.stp", true},
        {u"Setup?.stp", u"setup12.stp", false},
        {u"*a*b", u"xxaxxb", true},
        {u"*a*b", u"xxaxxbc", false},
        {u"trace.*", u"trace", true},
        {u"*", u"", true},
        {u"?", u"", false},
        {u"a*", u"b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
}

// Three files of five bytes and one subfolder; "*.stp" must pick the two setups in either case and
// skip c.trc and Backup.
TEST_F(Files, FindFirstAndNextListAFolderInNameOrder) {
    create_directory(u"\\FlashFX Disk\\My Setups");
    for (auto name : {u"\\FlashFX Disk\\My Setups\\b.STP", u"\\FlashFX Disk\\My Setups\\a.stp",
                      u"\\FlashFX Disk\\My Setups\\c.trc"})
        atomic_save(name, "12345");
    create_directory(u"\\FlashFX Disk\\My Setups\\Backup");

    FindData data;
    FindFile find = FindFile::first(u"\\flashfx disk\\my setups\\*.stp", data);
    ASSERT_TRUE(find);
    std::vector<std::u16string> names{data.name};
    EXPECT_EQ(data.size, 5u);
    EXPECT_NE(data.last_write, 0u);
    while (find.next(data)) names.push_back(data.name);
    // The loop ends on next returning false, which sets ERROR_NO_MORE_FILES.
    EXPECT_EQ(get_last_error(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.stp", u"b.STP"}));

    find = FindFile::first(u"\\FlashFX Disk\\My Setups\\*.*", data);
    ASSERT_TRUE(find);
    std::set<std::u16string> all{data.name};
    bool saw_folder = data.attributes & FILE_ATTRIBUTE_DIRECTORY;
    while (find.next(data)) {
        all.insert(data.name);
        saw_folder |= (data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // "*.*" lists every entry: the three files plus the Backup folder.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(saw_folder);

    // An existing folder with no match gives ERROR_FILE_NOT_FOUND; a missing volume gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(FindFile::first(u"\\FlashFX Disk\\My Setups\\*.cal", data));
    EXPECT_EQ(get_last_error(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FindFile::first(u"\\Hard Disk\\*.*", data));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
}

// A named pipe with nobody at its other end and a socket among the files: listed as neither file
// nor folder, and every open (by path for reading or writing, by name in a folder held open, as the
// source of a copy) is refused at once instead of waiting for ever.
TEST_F(Files, PipesSocketsAndDevicesAreRefusedWithoutWaiting) {
    create_directory(u"\\FlashFX Disk\\My Setups");
    const fs::path folder = host(u"\\FlashFX Disk\\My Setups");
    ASSERT_EQ(::mkfifo((folder / "fifo.tws").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (folder / "socket.tws").string();
    // sun_path is a fixed array, so a long temporary root would not fit; the test stops instead of
    // overflowing it.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    atomic_save(u"\\FlashFX Disk\\My Setups\\plain.tws", "plain");

    FindData data;
    FindFile find = FindFile::first(u"\\FlashFX Disk\\My Setups\\*.tws", data);
    std::map<std::u16string, uint32_t> listed;
    // The first entry comes from first; each later entry from next until it returns false.
    for (bool more = static_cast<bool>(find); more; more = find.next(data))
        listed[data.name] = data.attributes;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[u"plain.tws"] & FILE_ATTRIBUTE_DEVICE, 0u);
    const Folder opened = Folder::open(u"\\FlashFX Disk\\My Setups");
    ASSERT_TRUE(opened);
    for (const char16_t* name : {u"fifo.tws", u"socket.tws"}) {
        const std::string n(name, name + std::char_traits<char16_t>::length(name));
        // The attributes are exactly FILE_ATTRIBUTE_DEVICE, with no file or folder bit.
        EXPECT_EQ(listed[name], FILE_ATTRIBUTE_DEVICE) << n;
        const std::u16string path = std::u16string(u"\\FlashFX Disk\\My Setups\\") + name;
        EXPECT_EQ(file_attributes(path), FILE_ATTRIBUTE_DEVICE) << n;
        // Every access mode is refused with ERROR_ACCESS_DENIED and returns instead of waiting for
        // a reader or writer.
        for (FileAccess access : {FileAccess::Read, FileAccess::Write, FileAccess::ReadWrite}) {
            set_last_error(0);
            EXPECT_FALSE(File::open(path, access, FileOpen::Existing)) << n;
            EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED) << n;
        }
        set_last_error(0);
        EXPECT_FALSE(opened.open_file(name)) << n;
        EXPECT_NE(get_last_error(), 0u) << n;
        set_last_error(0);
        // The copy fails before any target is made.
        EXPECT_FALSE(copy_file(path, u"\\FlashFX Disk\\copy.tws", false)) << n;
        EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED) << n;
        EXPECT_FALSE(fs::exists(host(u"\\FlashFX Disk\\copy.tws"))) << n;
    }
    // The regular file beside them opens, and reads in blocking mode.
    File plain = opened.open_file(u"plain.tws");
    ASSERT_TRUE(plain);
    // Reading the regular file returns its data in one call even though it came through the same
    // folder.
    EXPECT_EQ(read_all(plain), "plain");
    ::close(sock);
}

// Total, free and caller-free space must nest, and the total must equal what df reports for the
// root.
TEST_F(Files, VolumeSpaceAndMemoryStatus) {
    DiskSpace space;
    ASSERT_TRUE(disk_free_space(u"\\FlashFX Disk", space));
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.total_free, space.total);
    EXPECT_LE(space.free_to_caller, space.total_free);
    // Same figures as the host tool reports, give or take other writers.
    std::ostringstream cmd;
    // -B1 prints bytes; tail -1 drops the header line.
    cmd << "df -B1 --output=size '" << root_.path().string() << "' | tail -1";
    FILE* p = ::popen(cmd.str().c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned long long df_total = 0;
    EXPECT_EQ(std::fscanf(p, "%llu", &df_total), 1);
    ::pclose(p);
    EXPECT_EQ(space.total, df_total);

    // length is the record size, 32 bytes as asserted in the header.
    MemoryStatus m = global_memory_status();
    EXPECT_EQ(m.length, 32u);
    EXPECT_LE(m.memory_load, 100u);
    EXPECT_GT(m.total_phys, 0u);
    EXPECT_LE(m.avail_phys, m.total_phys);
    EXPECT_LE(m.avail_virtual, m.total_virtual);
}

// The free share of physical memory is the host's, read from /proc/meminfo
// by the test around the call, whatever the size of the host's memory.
TEST_F(Files, TheFreeMemoryShareIsTheHosts) {
    // Reads MemTotal and MemAvailable (both in kB, the unit read and discarded by getline) and
    // returns their ratio.
    const auto host_share = [] {
        std::ifstream in("/proc/meminfo");
        double total = 0, avail = 0, value = 0;
        std::string name, unit;
        while (in >> name >> value) {
            if (name == "MemTotal:") total = value;
            if (name == "MemAvailable:") avail = value;
            std::getline(in, unit);
        }
        return avail / total;
    };
    // Sampling before and after the call brackets the host's share, allowing for memory that
    // changes in between.
    const double first = host_share();
    const MemoryStatus m = global_memory_status();
    const double second = host_share();
    // A total above 4 GB is scaled down together with its free amount, so this ratio still equals
    // the host's.
    const double share = double(m.avail_phys) / double(m.total_phys);
    EXPECT_GE(share, std::min(first, second) - 1e-6);
    EXPECT_LE(share, std::max(first, second) + 1e-6);
}

// The free address space is the 2 GB of a 32-bit process less the resident
// set the host reports for this process (within a megabyte for what the
// reads themselves touch).
TEST_F(Files, TheFreeAddressSpaceIsTwoGigabytesLessTheResidentSet) {
    // VmRSS in kB, turned into bytes; -1 when the line is absent.
    const auto resident = [] {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0) return int64_t(std::stoll(line.substr(6))) * 1024;
        return int64_t(-1);
    };
    const int64_t before = resident();
    const MemoryStatus m = global_memory_status();
    const int64_t after = resident();
    ASSERT_GT(before, 0);
    // Address space in use as reported: the 2 GB constant less the free address space the call
    // gave.
    const int64_t used = int64_t(0x7FFE0000) - int64_t(m.avail_virtual);
    // One MiB of slack (1 << 20 bytes) for pages touched while reading.
    constexpr int64_t kSlack = 1 << 20;
    EXPECT_GE(used, std::min(before, after) - kSlack);
    EXPECT_LE(used, std::max(before, after) + kSlack);
}

// The memory status is read afresh at every call, however often it is
// asked for: memory the process makes resident between two calls shows in
// the second's free address space.
TEST_F(Files, TheProcessMemoryIsReadAgainAtEveryCall) {
    // Each round makes 64 MiB resident between two calls; the vector is freed at the end of the
    // round.
    constexpr size_t kBlock = 64u << 20;
    for (int round = 0; round < 3; ++round) {
        const MemoryStatus before = global_memory_status();
        std::vector<char> block(kBlock);
        // Writing every byte makes every page resident, which is what VmRSS counts.
        std::memset(block.data(), round + 1, block.size());
        const MemoryStatus after = global_memory_status();
        ASSERT_EQ(block[kBlock / 2], round + 1);
        // At least 15/16 of 64 MiB, that is 60 MiB, must disappear from the free address space.
        EXPECT_GE(int64_t(before.avail_virtual) - int64_t(after.avail_virtual),
                  int64_t(kBlock) * 15 / 16)
            << "round " << round;
    }
}

// A save that is started but never committed must leave the earlier contents and no temporary
// file.
TEST_F(Files, AtomicSaveReplacesWholeOrNothing) {
    const char16_t* path = u"\\FlashFX Disk\\System\\setup.stp";
    ASSERT_TRUE(atomic_save(path, "first version"));
    {
        AtomicFile pending = AtomicFile::for_instrument_path(path);
        ASSERT_TRUE(pending);
        pending.write("half of a second ver");
        // Abandoned before commit, as a crash would: the old file stands.
    }
    EXPECT_EQ(slurp(host(path)), "first version");
    ASSERT_TRUE(atomic_save(path, "second"));
    EXPECT_EQ(slurp(host(path)), "second");
    // After the second save the System folder holds exactly one entry, so no temporary file is
    // left.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(host(u"\\FlashFX Disk\\System")))
        ++entries;
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    // A save to a missing volume fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(atomic_save(u"\\Hard Disk\\x", "x"));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
}

// A save puts its file in the place of a link standing at its name,
// wherever the link leads (a device, a file outside the root, nowhere, to
// itself), and leaves what it led to alone; a link to a folder outside the
// root in the path's middle still refuses the save.
TEST_F(Files, ASaveReplacesALinkAtItsNameAndNotWhatItLeadsTo) {
    // A file beside the temporary root, not inside it, for a link to lead out to.
    const fs::path outside = root_.path().string() + "-outside";
    std::ofstream(outside) << "outside";
    const fs::path folder = host(u"\\FlashFX Disk\\System");
    const struct Case {
        const char* what;
        fs::path leads_to;
    } cases[] = {
        {"device", "/dev/zero"},
        {"file outside the root", outside},
        {"nowhere", root_.path() / "missing"},
        {"itself", folder / "setup.cal"},
    };
    // Each case puts a link at setup.cal, saves over it, and expects a regular file in its place.
    for (const Case& c : cases) {
        fs::remove(folder / "setup.cal");
        fs::create_symlink(c.leads_to, folder / "setup.cal");
        EXPECT_TRUE(atomic_save(u"\\FlashFX Disk\\System\\setup.cal", "saved")) << c.what;
        // symlink_status inspects the name itself, so this fails if the link is still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "setup.cal"))) << c.what;
        EXPECT_EQ(slurp(folder / "setup.cal"), "saved") << c.what;
    }
    // No case wrote through the link into the outside file.
    EXPECT_EQ(slurp(outside), "outside");
    // A link to a folder outside the root in the middle of the path refuses the save and creates
    // nothing there.
    fs::create_directory_symlink(outside.parent_path(), folder / "Out");
    set_last_error(0);
    EXPECT_FALSE(atomic_save(u"\\FlashFX Disk\\System\\Out\\x.cal", "x"));
    EXPECT_EQ(get_last_error(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(outside.parent_path() / "x.cal"));
    // The outside file is not under the temporary root, so it is removed here.
    fs::remove(outside);
}

// A file read whole up to the size its reader allows: one of exactly that
// size is read, one byte more is refused, and so is what is no file. A
// probe says the same without reading.
TEST_F(Files, AWholeFileIsReadUpToItsLimit) {
    // 100 bytes fit the limit of 100 and 101 exceed it; a self-referring link and a link out of
    // the root are also present.
    const fs::path folder = host(u"\\FlashFX Disk\\System");
    std::ofstream(folder / "fits") << std::string(100, 'a');
    std::ofstream(folder / "over") << std::string(101, 'a');
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    fs::create_symlink(folder / "loop", folder / "loop");
    fs::create_symlink("/etc/hostname", folder / "out");
    using Status = WholeFile::Status;
    const struct Case {
        const char16_t* name;
        Status status;
        const char* problem;
    } cases[] = {
        {u"fits", Status::Read, ""},
        {u"over", Status::TooLarge, "is larger than 100 bytes (101 bytes)"},
        {u"pipe", Status::NotAFile, "is a named pipe, not a file"},
        {u"loop", Status::Unreadable, "cannot be read (Too many levels of symbolic links)"},
        {u"out", Status::OutsideRoot, "leads out of the device root"},
        {u"missing", Status::Missing, "does not exist"},
    };
    for (const Case& c : cases) {
        const std::string what(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        const WholeFile read =
            read_whole_file(u"\\FlashFX Disk\\System\\" + std::u16string(c.name), 100);
        EXPECT_EQ(read.status, c.status) << what;
        EXPECT_EQ(read.problem(), c.problem) << what;
        // Data is filled only when the status is Read.
        EXPECT_EQ(read.data, c.status == Status::Read ? std::string(100, 'a') : "") << what;
        const WholeFile probed =
            probe_whole_file(u"\\FlashFX Disk\\System\\" + std::u16string(c.name), 100);
        EXPECT_EQ(probed.status, c.status) << what;
        EXPECT_EQ(probed.problem(), c.problem) << what;
        // A probe reports the same status and problem but never fills data.
        EXPECT_TRUE(probed.data.empty()) << what;
    }
}

// A child process that opened a save of `target` and wrote half of it,
// waiting there until it is killed.
pid_t StartSaveThatHangs(const fs::path& target) {
    // The pipe lets the parent wait until the child has written half of its save.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // The save is made directly for the host path.
        AtomicFile file(target);
        const bool ok = file && file.write("half a save");
        const char c = ok ? '+' : '-';
        (void)::write(ready[1], &c, 1);
        // The child pauses forever, so its temporary file stays until it is killed.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // Only '+' means the child opened and wrote; a failed fork, a closed pipe or '-' gives -1.
    const bool started = child > 0 && ::read(ready[0], &c, 1) == 1 && c == '+';
    ::close(ready[0]);
    return started ? child : -1;
}

// SIGKILL cannot be caught, so the save never finishes; waitpid reaps the child.
void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The hidden files beside `target` that belong to it.
std::set<std::string> Hidden(const fs::path& target) {
    // A save's hidden temporaries start with a dot followed by the target's file name.
    const std::string prefix = "." + target.filename().string();
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path().filename().string().starts_with(prefix)) names.insert(e.path().filename());
    return names;
}

// Every save of a file removes what killed saves of that file left beside
// it, whoever made them, and leaves the saves still running alone: one in
// another live process and one of this process.
TEST_F(Files, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
    // Targets in different folders, including one made here that was not there before.
    for (const char16_t* path :
         {u"\\FlashFX Disk\\System\\mode.txt", u"\\FlashFX Disk\\System\\language.txt",
          u"\\FlashFX Disk\\HistoryLog.txt", u"\\FlashFX Disk\\My Pictures\\shot.png"}) {
        const fs::path target = host(path);
        SCOPED_TRACE(target.filename());
        fs::create_directories(target.parent_path());
        const pid_t killed = StartSaveThatHangs(target);
        ASSERT_GT(killed, 0);
        Kill(killed);
        const std::set<std::string> left = Hidden(target);
        // The killed save left exactly one temporary file.
        ASSERT_EQ(left.size(), 1u) << "the killed save's temporary file";
        // One of an older build, without a process id.
        const std::string older = "." + target.filename().string() + ".tmp-Ab12Cd";
        // A leftover in the older form, without a process id, that the save must also remove.
        std::ofstream(target.parent_path() / older) << "half";
        // A save in another process that is still running.
        const pid_t running = StartSaveThatHangs(target);
        ASSERT_GT(running, 0);
        // The running child's temporary file is whatever is hidden beside the target, minus the
        // killed and older leftovers.
        const std::set<std::string> others = [&] {
            std::set<std::string> s = Hidden(target);
            s.erase(older);
            s.erase(*left.begin());
            return s;
        }();
        ASSERT_EQ(others.size(), 1u);
        // A save pending in this process, which the next save must not touch.
        AtomicFile mine = AtomicFile::for_instrument_path(path);
        ASSERT_TRUE(mine);
        ASSERT_TRUE(mine.write("pending"));

        ASSERT_TRUE(atomic_save(path, "saved"));
        EXPECT_EQ(slurp(target), "saved");
        const std::set<std::string> now = Hidden(target);
        EXPECT_EQ(now.count(*left.begin()), 0u) << "a killed save's file stayed";
        EXPECT_EQ(now.count(older), 0u) << "an older build's leftover stayed";
        EXPECT_EQ(now.count(*others.begin()), 1u) << "a running save lost its file";
        // Two files remain: the running child's and this process's pending one.
        EXPECT_EQ(now.size(), 2u) << "this process's pending save keeps its file";
        Kill(running);
        // The pending save commits after the finished one, so its contents replace "saved".
        ASSERT_TRUE(mine.commit());
        EXPECT_EQ(slurp(target), "pending");
    }
}

// At a start the whole tree is cleared of killed saves' leftovers, also
// of files named by their time that no later save names again; a save
// still running in a live process keeps its file, and a user's file stays.
TEST_F(Files, TheTreeSweepRemovesKilledSavesOfEveryTarget) {
    const fs::path pictures = host(u"\\FlashFX Disk\\My Pictures");
    fs::create_directories(pictures);
    std::set<fs::path> killed;
    // Each killed save leaves one temporary file; their targets are never saved again.
    for (const char* name : {"Screen001.bmp", "Screen002.bmp"}) {
        const pid_t child = StartSaveThatHangs(pictures / name);
        ASSERT_GT(child, 0);
        Kill(child);
        for (const std::string& left : Hidden(pictures / name)) killed.insert(pictures / left);
    }
    ASSERT_EQ(killed.size(), 2u);
    const pid_t running = StartSaveThatHangs(pictures / "Screen003.bmp");
    ASSERT_GT(running, 0);
    const std::set<std::string> live = Hidden(pictures / "Screen003.bmp");
    ASSERT_EQ(live.size(), 1u);
    // A hidden file that no save made must survive the sweep.
    std::ofstream(pictures / ".notes.tmp-x") << "the user's";

    // The sweep walks the whole volume, not just the folder of a save.
    remove_stale_temporaries_below(host(u"\\FlashFX Disk"));
    for (const fs::path& p : killed) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(pictures / *live.begin())) << "a running save lost its file";
    EXPECT_TRUE(fs::exists(pictures / ".notes.tmp-x"));
    Kill(running);
}

}  // namespace
