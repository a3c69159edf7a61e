/*
 * Tests Library::load against a fixture shared library copied under a temporary root, where
 * instrument paths such as \Windows resolve. Each test installs or writes files, loads them by a
 * bare name, an instrument path or a narrow string, then checks the result, the bound exports and
 * the last error. Names match regardless of case and of a .dll or .so ending. Files that are no
 * library of this host, or that are cut short, must fail with ERROR_BAD_EXE_FORMAT rather than
 * fault the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/tests/test_support.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"
#include "platform/module/library.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

fs::path fixture() {
    return celvane_test::build_bin() / "LoaderFixture.so";
}

class Libraries : public ::testing::Test {
  protected:
    // The root that the loader's instrument paths, such as \Windows\VornIO.dll, resolve under.
    celvane_test::TempRoot root_{"library"};
    void install(const fs::path& where) {
        fs::create_directories(where.parent_path());
        celvane_test::replace_file(fixture(), where);
    }
};

TEST_F(Libraries, LoadsByDllNameAndBindsByName) {
    // The image keeps the ".dll" name with ELF content.
    install(root_.path() / "FlashFX Disk" / "System" / "QXEnglishDll.dll");
    Library library = Library::load(u"QXEnglishDll.dll");
    ASSERT_TRUE(library) << get_last_error();
    auto add = library.bind<uint32_t(uint32_t, uint32_t)>("FixtureAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42u);
    EXPECT_EQ(std::u16string(library.bind<const char16_t*()>("FixtureName")()), u"fixture");

    // Cleared first, so the error checked below can only come from this symbol lookup.
    set_last_error(0);
    EXPECT_EQ(library.symbol("LangOnLoad"), nullptr) << "a missing export fails cleanly";
    EXPECT_EQ(get_last_error(), ERROR_PROC_NOT_FOUND);
    // After unload the object tests false, and a lookup fails with ERROR_INVALID_HANDLE.
    library.unload();
    EXPECT_FALSE(library);
    EXPECT_EQ(library.symbol("FixtureAdd"), nullptr);
    EXPECT_EQ(get_last_error(), ERROR_INVALID_HANDLE);
}

TEST_F(Libraries, FallsBackToTheSoNameAndSearchesTheFolders) {
    install(root_.path() / "Windows" / "VornIO.so");
    Library by_folder = Library::load(u"vornio.DLL");
    ASSERT_TRUE(by_folder) << "bare name found in \\Windows as X.so";
    EXPECT_NE(by_folder.symbol("FixtureAdd"), nullptr);
    EXPECT_TRUE(Library::load(u"\\Windows\\VornIO.dll")) << "full instrument path";
    EXPECT_TRUE(Library::load(std::string_view("\\WINDOWS\\vornio.so")));

    set_last_error(0);
    EXPECT_FALSE(Library::load(u"Missing.dll"));
    EXPECT_EQ(get_last_error(), ERROR_MOD_NOT_FOUND);
    // The two .. steps climb above the root, so this load must fail.
    EXPECT_FALSE(Library::load(u"\\Windows\\..\\..\\VornIO.dll"));

    // A file of that name that is no library.
    std::ofstream(root_.path() / "FlashFX Disk" / "System" / "Broken.dll") << "not a library";
    EXPECT_FALSE(Library::load(u"Broken.dll"));
    EXPECT_EQ(get_last_error(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(Libraries, AFileThatFailsToLoadDoesNotHideALaterOne) {
    install(root_.path() / "FlashFX Disk" / "System" / "Lib.dll");
    // A valid Lib.dll is also in the System folder; whichever folder is tried first, the load must
    // end with that valid copy.
    std::ofstream(root_.path() / "Windows" / "Lib.dll") << "not a library";
    EXPECT_TRUE(Library::load(u"Lib.dll"));
}

// A file at a library's name whose headers promise more than it holds, or
// that is no library of this host, is refused before it is mapped: the
// load fails with ERROR_BAD_EXE_FORMAT and the process goes on.
TEST_F(Libraries, AFileThatHoldsLessThanItsHeadersPromiseIsRefusedBeforeItIsMapped) {
    std::ifstream in(fixture(), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    // The file is more than 4096 bytes, so even Half.dll holds more than the 64-byte header that
    // Headers.dll keeps.
    ASSERT_GT(whole.size(), 4096u);
    // The same library for another machine.
    std::string foreign = whole;
    foreign[18] = 0x28;  // e_machine: ARM
    foreign[19] = 0;
    std::string random(whole.size(), '\0');
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes on every run; each byte is the top byte of the next step.
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string random_elf = random;
    // A 64-bit ELF header is 64 bytes, so the loader sees a plausible header whose segments point
    // into noise.
    random_elf.replace(0, 64, whole.substr(0, 64));  // a true header over random bytes
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Half.dll", whole.substr(0, whole.size() / 2)},
        {"Headers.dll", whole.substr(0, 64)},
        {"AllButOne.dll", whole.substr(0, whole.size() - 1)},
        {"Empty.dll", ""},
        {"Foreign.dll", foreign},
        {"Random.dll", random},
        {"RandomElf.dll", random_elf},
    };
    for (const auto& c : cases) {
        std::ofstream(root_.path() / "Windows" / c.name, std::ios::binary) << c.bytes;
        // Reset for each case, so each expected error comes from that case's own load.
        set_last_error(0);
        EXPECT_FALSE(Library::load(std::string_view(c.name))) << c.name;
        EXPECT_EQ(get_last_error(), ERROR_BAD_EXE_FORMAT) << c.name;
    }
    // The whole file still loads.
    std::ofstream(root_.path() / "Windows" / "Whole.dll", std::ios::binary) << whole;
    EXPECT_TRUE(Library::load(u"Whole.dll"));
}

}  // namespace
