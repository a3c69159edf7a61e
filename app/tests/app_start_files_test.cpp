// The files the program reads as it starts, each replaced by what a file
// may be on a host (a named pipe, a link to a device, a huge file, a folder,
// a link loop, a file it may not read): the program, run as a process,
// shows its first frame or refuses in one line, and a termination signal
// ends it through its normal exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/app_test_support.h"
#include "app/tests/program_child.h"

using namespace app_test;

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What the test puts in a file's place.
enum class Occupant { Pipe, DeviceLink, Huge, Folder, LinkLoop, Unreadable, LinkOut, DanglingOut };

constexpr uintmax_t kTwoGigabytes = uintmax_t{2} << 30;

// Where the program says what it refused: on its terminal or in its log.
enum class Said { Terminal, Log };

struct StartFileCase {
    const char* what;
    const char* file;  // below the device root
    Occupant occupant;
    int status;  // 0: a first frame, then ended by SIGTERM; else the refusal's status
    Said where;
    // The words that say what was refused, found on one line; "{root}"
    // stands for the device root. Empty for a file the start may not touch.
    std::string said;
    // Checks what the run left in the device root.
    std::function<void(const fs::path& root, const std::string& what)> left = {};
    // The simulated world of the run, when not the image's.
    const char* scene = nullptr;
};

class StartFiles : public ::testing::Test {
  protected:
    // Puts `occupant` at `file` below `root`; the original file's bytes are
    // kept for comparison.
    static void Occupy(const fs::path& root, const fs::path& file, Occupant occupant,
                       const fs::path& outside) {
        const fs::path at = root / file;
        std::error_code ec;
        fs::create_directories(at.parent_path(), ec);
        if (occupant != Occupant::Unreadable) fs::remove(at, ec);
        switch (occupant) {
            case Occupant::Pipe:
                ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
                break;
            case Occupant::DeviceLink:
                fs::create_symlink("/dev/zero", at);
                break;
            case Occupant::Huge:
                std::ofstream(at).put('#');
                fs::resize_file(at, kTwoGigabytes);  // sparse: no space taken
                break;
            case Occupant::Folder:
                fs::create_directory(at);
                break;
            case Occupant::LinkLoop:
                fs::create_symlink(at.filename(), at);
                break;
            case Occupant::Unreadable:
                // The user's registry: the factory one, as the first change
                // would save it.
                if (file == "registry.txt" && !fs::exists(at))
                    fs::copy_file(root / "registry.factory", at);
                ASSERT_TRUE(fs::is_regular_file(at)) << at;
                fs::permissions(at, fs::perms::none);
                break;
            case Occupant::LinkOut:
                std::ofstream(outside) << "outside\n";
                fs::create_symlink(outside, at);
                break;
            case Occupant::DanglingOut:
                fs::create_symlink(outside, at);
                break;
        }
    }

    // The superuser reads every file: the unreadable file's run is the user
    // nobody's, on a root it owns.
    static bool GiveToNobody(const fs::path& root) {
        if (::geteuid() != 0) return false;
        ::lchown(root.c_str(), Child::kNobody, Child::kNobody);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            ::lchown(entry.path().c_str(), Child::kNobody, Child::kNobody);
        return true;
    }
};

std::string Replaced(std::string text, const fs::path& root) {
    const std::string mark = "{root}";
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), root.string());
    return text;
}

// The registry is kept aside, as it stood, and the factory registry takes
// its place.
void RegistryKept(const fs::path& root, const std::string& what) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(root / "registry.bad"))) << what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "registry.txt"))) << what;
}

// A world whose board records its commands.
constexpr const char* kLoggedScene = R"({"board": {"command_log": "board.log"}})";

TEST_F(StartFiles, EachFileReadAtTheStartGivesAFirstFrameOrAOneLineRefusal) {
    const std::string gps = R"(FlashFX Disk/System/GPS/tn204.log)";
    const std::string gps_name = R"(\FlashFX Disk\System\GPS\tn204.log)";
    const StartFileCase cases[] = {
        {"registry pipe", "registry.txt", Occupant::Pipe, 0, Said::Terminal,
         "registry: {root}/registry.txt is a named pipe, not a file; kept as {root}/registry.bad",
         RegistryKept},
        {"registry device link", "registry.txt", Occupant::DeviceLink, 0, Said::Terminal,
         "registry: {root}/registry.txt is a device, not a file; kept as {root}/registry.bad",
         RegistryKept},
        {"registry 2 GB", "registry.txt", Occupant::Huge, 0, Said::Terminal,
         "registry: {root}/registry.txt is larger than", RegistryKept},
        {"registry folder", "registry.txt", Occupant::Folder, 0, Said::Terminal,
         "registry: {root}/registry.txt is a folder, not a file; kept as {root}/registry.bad",
         RegistryKept},
        {"registry link loop", "registry.txt", Occupant::LinkLoop, 0, Said::Terminal,
         "registry: {root}/registry.txt cannot be read (Too many levels of symbolic links); "
         "kept as {root}/registry.bad",
         RegistryKept},
        {"registry unreadable", "registry.txt", Occupant::Unreadable, 0, Said::Terminal,
         "registry: {root}/registry.txt cannot be read (Permission denied); kept as "
         "{root}/registry.bad",
         [](const fs::path& root, const std::string& what) {
             RegistryKept(root, what);
             // As it stood, byte for byte.
             EXPECT_EQ(Slurp(root / "registry.bad"), Slurp(root / "registry.factory")) << what;
         }},
        {"log pipe", "celvane.log", Occupant::Pipe, 0, Said::Terminal,
         "the log \"{root}/celvane.log\" cannot be written"},
        {"log device link", "celvane.log", Occupant::DeviceLink, 0, Said::Terminal,
         "the log \"{root}/celvane.log\" cannot be written"},
        {"log link out of the root", "celvane.log", Occupant::LinkOut, 0, Said::Terminal,
         "the log \"{root}/celvane.log\" cannot be written"},
        // A log far beyond any run's becomes the previous log, whole; the
        // run writes a new one.
        {"log 2 GB", "celvane.log", Occupant::Huge, 0, Said::Log, "1 device(s) plugged in",
         [](const fs::path& root, const std::string& what) {
             std::error_code ec;
             EXPECT_EQ(fs::file_size(root / "celvane.log.1", ec), kTwoGigabytes) << what;
             EXPECT_LT(fs::file_size(root / "celvane.log", ec), uintmax_t{1} << 20) << what;
         }},
        {"scene pipe", "scene.json", Occupant::Pipe, 2, Said::Terminal,
         "celvane: {root}/scene.json is a named pipe, not a file"},
        {"scene device link", "scene.json", Occupant::DeviceLink, 2, Said::Terminal,
         "celvane: {root}/scene.json is a device, not a file"},
        {"scene 2 GB", "scene.json", Occupant::Huge, 2, Said::Terminal,
         "celvane: {root}/scene.json is larger than"},
        {"GPS log pipe", gps.c_str(), Occupant::Pipe, 0, Said::Log,
         "Simulated GPS: the log " + gps_name + " is a named pipe, not a file"},
        {"GPS log device link", gps.c_str(), Occupant::DeviceLink, 0, Said::Log,
         "Simulated GPS: the log " + gps_name + " leads out of the device root"},
        {"GPS log 2 GB", gps.c_str(), Occupant::Huge, 0, Said::Log,
         "Simulated GPS: the log " + gps_name + " is larger than"},
        {"registry link out of the root", "registry.txt", Occupant::LinkOut, 0, Said::Terminal,
         "registry: {root}/registry.txt leads out of the device root; kept as {root}/registry.bad",
         RegistryKept},
        {"scene link out of the root", "scene.json", Occupant::LinkOut, 2, Said::Terminal,
         "celvane: {root}/scene.json leads out of the device root"},
        // The clock's offset is read in the root the run was given.
        {"clock offset pipe", "run/clock-offset", Occupant::Pipe, 0, Said::Log,
         "Clock: {root}/run/clock-offset is a named pipe, not a file; the host's time is used"},
        {"clock offset link out of the root", "run/clock-offset", Occupant::LinkOut, 0, Said::Log,
         "Clock: {root}/run/clock-offset leads out of the device root"},
        // A lock that cannot be taken cannot tell a second instance from none.
        {"instance lock folder", "run/SpectrumAnalyzer.lock", Occupant::Folder, 1, Said::Terminal,
         "celvane: the instance lock {root}/run/SpectrumAnalyzer.lock is a folder, not a file"},
        {"instance lock link loop", "run/SpectrumAnalyzer.lock", Occupant::LinkLoop, 1,
         Said::Terminal,
         "celvane: the instance lock {root}/run/SpectrumAnalyzer.lock is a link, not a file"},
        {"instance lock dangling link out", "run/SpectrumAnalyzer.lock", Occupant::DanglingOut, 1,
         Said::Terminal,
         "celvane: the instance lock {root}/run/SpectrumAnalyzer.lock is a link, not a file"},
        {"registry lock dangling link out", "run/registry.lock", Occupant::DanglingOut, 0,
         Said::Log, ""},
        // The simulated board's command log.
        {"command log pipe",
         "board.log",
         Occupant::Pipe,
         0,
         Said::Log,
         "Simulated board: the command log {root}/board.log is a named pipe, not a file",
         {},
         kLoggedScene},
        {"command log link out of the root",
         "board.log",
         Occupant::LinkOut,
         0,
         Said::Log,
         "Simulated board: the command log {root}/board.log is a link, not a file",
         {},
         kLoggedScene},
        {"command log dangling link out",
         "board.log",
         Occupant::DanglingOut,
         0,
         Said::Log,
         "Simulated board: the command log {root}/board.log is a link, not a file",
         {},
         kLoggedScene},
    };
    int n = 0;
    for (const StartFileCase& c : cases) {
        // A folder beside the root for what lies outside it.
        const DeviceRoot beside("celvane-startfiles-beside-" + std::to_string(n));
        DeviceRoot root("celvane-startfiles-" + std::to_string(n++));
        ASSERT_EQ(MakeDeviceImage(root.path()), 0);
        const fs::path outside = beside.path() / "outside.log";
        if (c.scene) std::ofstream(root.path() / "scene.json") << c.scene;
        Occupy(root.path(), c.file, c.occupant, outside);
        const bool as_nobody = c.occupant == Occupant::Unreadable && GiveToNobody(root.path());
        const fs::path shot = root.path() / "first.png";
        const fs::path script = root.path() / "script.txt";
        std::ofstream(script) << "shot " << shot.string() << "\nwait 6000000\nquit\n";
        const fs::path out = beside.path() / "out.txt";
        Child child({(BinDir() / "celvane").string(), "--root", root.path().string(), "--display",
                     "headless", "--clock", "real", "--script", script.string()},
                    {out, as_nobody, true});
        ASSERT_TRUE(child.Started()) << c.what;
        // The first frame, or the end of a run that refused to start; the
        // limit only ends a run that hangs.
        for (int i = 0; i < 18000 && !fs::exists(shot) && !child.Ended(); ++i) ::usleep(10000);
        // A run that hangs is killed by the child's destructor.
        const bool framed = fs::exists(shot);
        if (!framed && !child.Ended()) {
            ADD_FAILURE() << c.what << ": neither a first frame nor an end:\n" << Slurp(out);
            continue;
        }
        if (c.status == 0) {
            if (!framed) {
                ADD_FAILURE() << c.what << ": no first frame:\n" << Slurp(out);
                continue;
            }
            child.Signal(SIGTERM);
        }
        EXPECT_EQ(child.Wait(), c.status) << c.what << ":\n" << Slurp(out);
        if (!c.said.empty()) {
            const std::string said = Replaced(c.said, root.path());
            std::ifstream text(c.where == Said::Terminal ? out : root.path() / "celvane.log");
            int lines = 0;
            for (std::string line; std::getline(text, line);)
                if (line.find(said) != std::string::npos) ++lines;
            EXPECT_EQ(lines, 1) << c.what << ": \"" << said << "\" in\n" << Slurp(out);
        }
        if (c.left) c.left(root.path(), c.what);
        // Nothing outside the root is written through a link, nor made.
        if (c.occupant == Occupant::LinkOut) {
            EXPECT_EQ(Slurp(outside), "outside\n") << c.what;
        }
        if (c.occupant == Occupant::DanglingOut) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.what;
        }
    }
}

}  // namespace
