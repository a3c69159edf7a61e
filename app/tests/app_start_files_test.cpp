// The files the program reads as it starts, each replaced by what a file
// may be on a host (a named pipe, a link to a device, a huge file, a folder,
// a link loop, a file it may not read): the program, run as a process,
// shows its first frame or refuses in one line, and a termination signal
// ends it through its normal exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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
enum class Occupant {
    Pipe,
    DeviceLink,
    Huge,
    Folder,
    LinkLoop,
    Unreadable,
    LinkOut,
    DanglingOut,
    FolderOut,  // a link to an empty folder outside the root
};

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
        if (occupant != Occupant::Unreadable) fs::remove_all(at, ec);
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
            case Occupant::FolderOut:
                fs::remove_all(at, ec);
                fs::create_directories(outside);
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

// The variables that make a run record every file it opens in `record`.
std::vector<std::pair<std::string, std::string>> RecordedOpens(const fs::path& record) {
    std::string asan = "verify_asan_link_order=0";
    if (const char* was = std::getenv("ASAN_OPTIONS"); was && *was)
        asan = std::string(was) + ":" + asan;
    return {{"LD_PRELOAD", (BinDir() / "open_recorder.so").string()},
            {"CELVANE_OPEN_RECORD", record.string()},
            {"ASAN_OPTIONS", asan}};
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
        {"scene dangling link out of the root", "scene.json", Occupant::DanglingOut, 2,
         Said::Terminal, "celvane: {root}/scene.json leads out of the device root"},
        // The folders the programs make their own files in: nothing is made
        // outside, the start is refused.
        {"run folder link out of the root", "run", Occupant::FolderOut, 1, Said::Terminal,
         "celvane: the folder {root}/run leads out of the device root"},
        {"spool folder link out of the root", "spool", Occupant::FolderOut, 1, Said::Terminal,
         "celvane: the folder {root}/spool leads out of the device root"},
        {"run folder dangling link out of the root", "run", Occupant::DanglingOut, 1,
         Said::Terminal, "celvane: the folder {root}/run leads out of the device root"},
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
        } else if (framed) {
            ADD_FAILURE() << c.what << ": a first frame where the start is refused:\n"
                          << Slurp(out);
            child.Signal(SIGTERM);
            continue;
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
        if (c.occupant == Occupant::FolderOut) {
            EXPECT_TRUE(fs::is_empty(outside)) << c.what;
        }
    }
}

// The files a run opens below its root, and those of them it saves whole
// (puts a new file in their place by a rename).
struct OpenedFiles {
    std::vector<fs::path> all;
    std::set<fs::path> saved;
};

// Every file a run opens below its root, as the run itself opened it: a run
// on a fresh root, to its first frame and through its exit, with every open,
// make and rename it does recorded. A file a later version opens joins the
// list by itself.
OpenedFiles FilesARunOpens(const fs::path& image, const fs::path& beside) {
    const fs::path record = beside / "opened.txt";
    const fs::path root = beside / "probe";
    fs::copy(image, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const fs::path shot = beside / "probe.png";
    const fs::path script = beside / "probe.txt";
    std::ofstream(script) << "shot " << shot.string() << "\nquit\n";
    Child child({(BinDir() / "celvane").string(), "--root", root.string(), "--display", "headless",
                 "--clock", "virtual", "--script", script.string()},
                {beside / "probe-out.txt", false, true, RecordedOpens(record)});
    for (int i = 0; i < 12000 && !child.Ended(); ++i) ::usleep(10000);
    EXPECT_EQ(child.Wait(), 0) << Slurp(beside / "probe-out.txt");
    const std::string below = fs::weakly_canonical(root).string() + "/";
    std::set<fs::path> files;
    OpenedFiles out;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const bool renamed = line.starts_with("> ");
        if (renamed) line.erase(0, 2);
        const fs::path path = fs::path(line).lexically_normal();
        if (!path.string().starts_with(below)) continue;
        const fs::path file = path.lexically_relative(root);
        // A save's temporary file is named anew by each save.
        if (file.filename().string().find(".tmp-") != std::string::npos) continue;
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(root / file, ec))) continue;
        files.insert(file);
        if (renamed) out.saved.insert(file);
    }
    out.all.assign(files.begin(), files.end());
    return out;
}

TEST_F(StartFiles, EveryFileARunOpensGivesAFirstFrameOrAOneLineRefusalWhateverStandsThere) {
    const DeviceRoot beside("celvane-openedfiles-beside");
    const fs::path image = beside.path() / "image";
    ASSERT_EQ(MakeDeviceImage(image), 0);
    std::ofstream(image / "scene.json") << kLoggedScene;
    const OpenedFiles opened = FilesARunOpens(image, beside.path());
    const std::vector<fs::path>& files = opened.all;
    // The list holds what the start is known to open, whatever else.
    for (const char* known : {"registry.txt", "scene.json", "celvane.log", "board.log",
                              "run/SpectrumAnalyzer.lock", "run/registry.lock"})
        EXPECT_NE(std::find(files.begin(), files.end(), fs::path(known)), files.end()) << known;
    const Occupant occupants[] = {Occupant::Pipe,        Occupant::DeviceLink, Occupant::Huge,
                                  Occupant::Folder,      Occupant::LinkLoop,   Occupant::Unreadable,
                                  Occupant::DanglingOut, Occupant::LinkOut};
    // What a run says when its exit could not save a file it keeps (its
    // English texts).
    const std::set<std::string> exit_notices = {"celvane: Settings could not be saved",
                                                "celvane: History log could not be saved"};
    // The debug log is tried on its own: a log that cannot be written sends
    // the debug output to the terminal, among the lines the runs are checked
    // by. The runs of the other files keep their debug output beside the root.
    const fs::path log = "celvane.log";
    std::vector<fs::path> others;
    std::copy_if(files.begin(), files.end(), std::back_inserter(others),
                 [&](const fs::path& f) { return f != log; });
    int run = 0;
    for (const Occupant occupant : occupants)
        for (const bool alone : {false, true}) {
            // The files still to try with this occupant; a file whose refusal
            // ends the start is taken out, and the others tried again.
            std::vector<fs::path> pending = alone ? std::vector<fs::path>{log} : others;
            while (!pending.empty()) {
                const std::string what =
                    "occupant " + std::to_string(int(occupant)) + " run " + std::to_string(run);
                const DeviceRoot outside("celvane-openedfiles-out-" + std::to_string(run));
                const fs::path root = beside.path() / ("root-" + std::to_string(run++));
                fs::copy(image, root,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                // Each file its own place outside, and the user's files in the
                // root by what they are on the disk.
                std::map<fs::path, fs::path> outside_of;
                std::map<std::pair<dev_t, ino_t>, fs::path> user_files;
                for (size_t i = 0; i < pending.size(); ++i) {
                    const fs::path at = root / pending[i];
                    outside_of[pending[i]] = outside.path() / ("outside-" + std::to_string(i));
                    std::error_code ec;
                    if (occupant == Occupant::Unreadable && !fs::exists(at, ec)) {
                        fs::create_directories(at.parent_path(), ec);
                        std::ofstream(at) << "the user's\n";
                    }
                    Occupy(root, pending[i], occupant, outside_of[pending[i]]);
                    struct stat st {};
                    if (::lstat(at.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                        user_files[{st.st_dev, st.st_ino}] = pending[i];
                }
                const bool as_nobody = occupant == Occupant::Unreadable && GiveToNobody(root);
                // The run's own files beside the root are the user nobody's too.
                if (as_nobody) ::chown(outside.path().c_str(), Child::kNobody, Child::kNobody);
                const fs::path shot = outside.path() / "first.png";
                const fs::path script = outside.path() / "script.txt";
                std::ofstream(script) << "shot " << shot.string() << "\nquit\n";
                const fs::path out = outside.path() / "out.txt";
                Child::Options options{out, as_nobody, true};
                if (!alone)
                    options.environment = {
                        {"CELVANE_DEBUG_LOG", (outside.path() / "debug.log").string()}};
                Child child({(BinDir() / "celvane").string(), "--root", root.string(), "--display",
                             "headless", "--clock", "virtual", "--script", script.string()},
                            options);
                ASSERT_TRUE(child.Started()) << what;
                // The limit only ends a run that hangs: then a termination
                // signal must end it.
                for (int i = 0; i < 12000 && !child.Ended(); ++i) ::usleep(10000);
                if (!child.Ended()) {
                    ADD_FAILURE() << what << ": neither a first frame nor an end:\n" << Slurp(out);
                    child.Signal(SIGTERM);
                    for (int i = 0; i < 3000 && !child.Ended(); ++i) ::usleep(10000);
                    EXPECT_TRUE(child.Ended()) << what << ": a termination signal did not end it";
                    break;
                }
                const int status = child.Wait();
                const std::string said = Slurp(out);
                // What the run says on its terminal: each line names a file it
                // refused, the last one the file that ended a start it refused.
                // A log that cannot be written says so first, then its debug
                // output follows there.
                std::vector<fs::path> named;
                std::istringstream text(said);
                for (std::string line; std::getline(text, line);) {
                    if (alone && !named.empty()) break;
                    // An empty line, or what the exit could not save.
                    if (line.empty() || exit_notices.contains(line)) continue;
                    const auto file =
                        std::find_if(pending.begin(), pending.end(), [&](const fs::path& f) {
                            return line.find((root / f).string()) != std::string::npos;
                        });
                    EXPECT_NE(file, pending.end())
                        << what << ": a line that names no file refused:\n"
                        << line;
                    if (file != pending.end()) named.push_back(*file);
                }
                if (status == 0) {
                    EXPECT_TRUE(fs::exists(shot)) << what << ": no first frame:\n" << said;
                    pending.clear();
                } else if (named.empty()) {
                    ADD_FAILURE() << what << ": status " << status
                                  << " without a line naming the file:\n"
                                  << said;
                    pending.clear();
                } else {
                    pending.erase(std::find(pending.begin(), pending.end(), named.back()));
                }
                // Nothing outside the root written through a link, nor made.
                for (const auto& [file, place] : outside_of) {
                    if (occupant == Occupant::LinkOut) {
                        EXPECT_EQ(Slurp(place), "outside\n") << what << ": " << file;
                    }
                    if (occupant == Occupant::DanglingOut) {
                        EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << what << ": " << file;
                    }
                }
                // Every user's file is still in the root, kept aside at worst.
                for (const auto& entry : fs::recursive_directory_iterator(root)) {
                    struct stat st {};
                    if (::lstat(entry.path().c_str(), &st) == 0)
                        user_files.erase({st.st_dev, st.st_ino});
                }
                for (const auto& [inode, file] : user_files)
                    ADD_FAILURE() << what << ": lost " << file;
                std::error_code ec;
                fs::remove_all(root, ec);
            }
        }
}

// A start on `root` that takes its first frame into `shot` and ends, with
// its output kept in `dir`; the debug log goes to `dir` too when
// `log_beside`. A run that neither ends nor takes its frame within the
// limit (a hang) is ended, and `said` names what it showed.
struct FirstFrameRun {
    bool started = false, ended = false;
    int status = -1;
    std::string said;
};
FirstFrameRun RunForTheFirstFrame(const fs::path& root, const fs::path& dir, const fs::path& shot,
                                  bool log_beside) {
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "shot " << shot.string() << "\nquit\n";
    const fs::path out = dir / "out.txt";
    Child::Options options{out, false, true};
    if (log_beside) options.environment = {{"CELVANE_DEBUG_LOG", (dir / "debug.log").string()}};
    Child child({(BinDir() / "celvane").string(), "--root", root.string(), "--display", "headless",
                 "--clock", "virtual", "--script", script.string()},
                options);
    FirstFrameRun r;
    r.started = child.Started();
    if (!r.started) {
        r.said = "did not start";
        return r;
    }
    // The limit only ends a run that hangs.
    for (int i = 0; i < 12000 && !child.Ended(); ++i) ::usleep(10000);
    if (!child.Ended()) {
        r.said = "neither a first frame nor an end:\n" + Slurp(out);
        child.Signal(SIGTERM);
        return r;
    }
    r.ended = true;
    r.status = child.Wait();
    r.said = Slurp(out);
    return r;
}

// What a folder holds, file by file: each entry's path below it, what it
// is, and a file's bytes.
std::map<fs::path, std::string> Holding(const fs::path& folder) {
    std::map<fs::path, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto status = it->symlink_status();
        std::string what = std::to_string(int(status.type()));
        if (fs::is_regular_file(status)) what += ":" + Slurp(it->path());
        out[it->path().lexically_relative(folder)] = what;
    }
    return out;
}

TEST_F(StartFiles, EveryFolderAboveAFileARunOpensMayLeadOutAndNothingIsMadeThere) {
    const DeviceRoot beside("celvane-openedfolders-beside");
    const fs::path image = beside.path() / "image";
    ASSERT_EQ(MakeDeviceImage(image), 0);
    std::ofstream(image / "scene.json") << kLoggedScene;
    // Every folder below the root above a file the run opens, and the
    // folders the programs make their own files in.
    std::set<fs::path> folders = {"run", "spool"};
    for (const fs::path& file : FilesARunOpens(image, beside.path()).all)
        for (fs::path up = file.parent_path(); !up.empty(); up = up.parent_path())
            folders.insert(up);
    EXPECT_TRUE(folders.contains("FlashFX Disk/System")) << "the list holds the system folder";
    int run = 0;
    for (const fs::path& folder : folders) {
        const std::string what = "folder " + folder.string();
        const DeviceRoot outside("celvane-openedfolders-out-" + std::to_string(run));
        const fs::path root = beside.path() / ("root-" + std::to_string(run++));
        fs::copy(image, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The folder as it stands, moved out of the root and linked back.
        const fs::path away = outside.path() / "away";
        std::error_code ec;
        fs::create_directories(root / folder, ec);
        fs::rename(root / folder, away);
        fs::create_symlink(away, root / folder);
        const auto held = Holding(away);
        const fs::path shot = outside.path() / "first.png";
        const FirstFrameRun r = RunForTheFirstFrame(root, outside.path(), shot, true);
        if (!r.started || !r.ended) {
            ADD_FAILURE() << what << ": " << r.said;
            continue;
        }
        const int status = r.status;
        const std::string& said = r.said;
        if (status == 0) {
            EXPECT_TRUE(fs::exists(shot)) << what << ": no first frame:\n" << said;
        } else {
            // One line, naming the folder (or a file in it).
            std::vector<std::string> lines;
            std::istringstream text(said);
            for (std::string line; std::getline(text, line);)
                if (!line.empty()) lines.push_back(line);
            EXPECT_EQ(lines.size(), 1u) << what << ":\n" << said;
            EXPECT_NE(said.find((root / folder).string()), std::string::npos) << what << ":\n"
                                                                              << said;
        }
        // Nothing made, changed or taken away through the link.
        EXPECT_EQ(Holding(away), held) << what;
        fs::remove_all(root, ec);
    }
}

// The libraries a run or its parts load, each replaced by a file that only
// looks like one (cut short, empty, of random bytes, built for another
// machine): the run shows its first frame (the language's fallback, the
// hardware without that driver) or refuses in one line, never ends by a
// signal, and a library loaded at the start is named in one line.
TEST_F(StartFiles, EveryLibraryCutShortEmptyRandomOrForeignGivesAFirstFrameOrAOneLineRefusal) {
    const DeviceRoot beside("celvane-libraries-beside");
    const fs::path image = beside.path() / "image";
    ASSERT_EQ(MakeDeviceImage(image), 0);
    const struct {
        const char* file;
        bool loaded_at_start;
    } libraries[] = {
        {"FlashFX Disk/System/QXEnglishDll.dll", true},
        {"FlashFX Disk/System/QXMandarinDll.dll", false},
        {"Windows/VornDSP.dll", true},
        {"Windows/VornIO.dll", true},
        {"Windows/VornSPI.dll", true},
        {"Windows/VornI2C.dll", true},
        {"Windows/Blankbus.dll", true},
        {"Windows/SMARTIO.dll", true},
        {"Windows/Simulator.dll", true},
        {"Windows/pagejethd.dll", false},
    };
    enum Kind { kCutShort, kEmpty, kRandom, kForeign };
    int run = 0;
    for (const auto& library : libraries)
        for (const Kind kind : {kCutShort, kEmpty, kRandom, kForeign}) {
            const std::string what = std::string(library.file) + " kind " + std::to_string(kind);
            const DeviceRoot outside("celvane-libraries-out-" + std::to_string(run));
            const fs::path root = beside.path() / ("root-" + std::to_string(run++));
            fs::copy(image, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            const fs::path at = root / library.file;
            ASSERT_TRUE(fs::is_regular_file(at)) << what;
            std::string bytes = Slurp(at);
            switch (kind) {
                case kCutShort:
                    bytes.resize(bytes.size() / 2);
                    break;
                case kEmpty:
                    bytes.clear();
                    break;
                case kRandom: {
                    uint32_t seed = 7u + static_cast<uint32_t>(run);
                    for (char& c : bytes)
                        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
                    break;
                }
                case kForeign:
                    bytes[18] = 0x28;  // the header's machine: ARM
                    bytes[19] = 0;
                    break;
            }
            fs::remove(at);
            std::ofstream(at, std::ios::binary) << bytes;
            const fs::path shot = outside.path() / "first.png";
            const FirstFrameRun r = RunForTheFirstFrame(root, outside.path(), shot, false);
            if (!r.started || !r.ended) {
                ADD_FAILURE() << what << ": " << r.said;
                continue;
            }
            const int status = r.status;
            const std::string& said = r.said;
            EXPECT_NE(status, -1) << what << ": ended by a signal:\n" << said;
            if (status == 0) {
                EXPECT_TRUE(fs::exists(shot)) << what << ": no first frame:\n" << said;
            } else {
                EXPECT_NE(said.find(at.string()), std::string::npos) << what << ":\n" << said;
            }
            if (library.loaded_at_start) {
                // Named in one line, in the log or on the terminal: one
                // refusal, said again only by each part that tries the
                // library again (the board I/O library, the simulator).
                std::set<std::string> refusals;
                std::istringstream text(said + "\n" + Slurp(root / "celvane.log"));
                for (std::string line; std::getline(text, line);)
                    if (const size_t named = line.find(at.string()); named != std::string::npos)
                        refusals.insert(line.substr(named));
                EXPECT_EQ(refusals.size(), 1u) << what << ":\n"
                                               << said << Slurp(root / "celvane.log");
            }
            std::error_code ec;
            fs::remove_all(root, ec);
        }
}

}  // namespace
