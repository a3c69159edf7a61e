// The device root's debug log, in a child process of its own (the log a
// program chooses stays its log to the end).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/tests/test_support.h"
#include "platform/kernel/debug_out.h"

namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process with CELVANE_DEBUG_LOG unset; its exit
// status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv(plat::kDebugLogVariable);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes about 2.6 MB of lines to the log `log` in a child, the last one
// "the last line"; the child's exit status.
int WriteFarMoreThanTheLimit(const fs::path& log) {
    constexpr int kLines = 20000;  // about 2.6 MB with the prefix
    const std::string filler(100, 'x');
    return InChild([&] {
        plat::set_debug_to_stderr(true);
        if (!plat::use_debug_log(log.string())) return 1;
        for (int i = 0; i < kLines; ++i) plat::debug_printf("line %d %s", i, filler.c_str());
        plat::debug_printf("the last line");
        return 0;
    });
}

size_t CountLines(const fs::path& file, const std::string& mark) {
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(mark) != std::string::npos) ++n;
    return n;
}

// A run that writes far more than a few hundred kilobytes keeps two files:
// the live log and the one before it, each well under a megabyte, and the
// newest lines are in the live one.
TEST(DebugLog, ALongRunKeepsTheLogAndOnePreviousFileBounded) {
    celvane_test::TempRoot root("debug-log");
    const fs::path log = root.path() / "celvane.log";
    ASSERT_EQ(WriteFarMoreThanTheLimit(log), 0);
    std::error_code ec;
    EXPECT_LT(fs::file_size(log, ec), uintmax_t{1} << 20);
    EXPECT_LT(fs::file_size(log.string() + ".1", ec), uintmax_t{1} << 20);
    EXPECT_GT(fs::file_size(log.string() + ".1", ec), 0u);
    EXPECT_EQ(CountLines(log, "the last line"), 1u);
    // No third file.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root.path()))
        files += entry.path().filename().string().starts_with("celvane.log");
    EXPECT_EQ(files, 2u);
}

// A folder in the previous file's place cannot take the log: the log stays
// within its limit all the same, and each start over says why once, as its
// first line.
TEST(DebugLog, AFolderInThePreviousFilesPlaceKeepsTheLogBoundedAndIsSaid) {
    celvane_test::TempRoot root("debug-log-folder");
    const fs::path log = root.path() / "celvane.log";
    fs::create_directory(log.string() + ".1");
    ASSERT_EQ(WriteFarMoreThanTheLimit(log), 0);
    std::error_code ec;
    EXPECT_LT(fs::file_size(log, ec), uintmax_t{1} << 20);
    EXPECT_EQ(CountLines(log, "the last line"), 1u);
    EXPECT_TRUE(fs::is_directory(log.string() + ".1"));
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("cannot become " + log.string() + ".1 (Is a directory)"),
              std::string::npos)
        << first;
    EXPECT_EQ(CountLines(log, "cannot become"), 1u);
}

}  // namespace
