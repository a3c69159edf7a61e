// A trace saved right after a change, in the program itself on the virtual
// clock (platform time passes only while the script waits, so no sweep can
// complete between two keys): a saved trace is one whole sweep at the
// settings its file names, or nothing is saved and a box says so. Python
// finds the scene's carrier on each file's own frequency axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/file_menu_run.h"
#include "core/res_string.h"
#include "files/setup_entry.h"

using namespace file_menu;

namespace {

constexpr double kSceneCarrierHz = 940e6;  // the scene's carrier
constexpr uint32_t kNotCompleteBox = 64254;

class SaveAfterChange : public FileMenuProgram {
  protected:
    SaveAfterChange() : FileMenuProgram("trace-saves", "virtual") {}

    void Wait(int ms) {
        run.Type("wait " + std::to_string(ms) + "\n");
        Sync();
    }
    // Quick save from the file menu; the files written by it.
    std::vector<fs::path> QuickSave(const char* keys = "key shift+F6\nkey F1\n") {
        const std::vector<fs::path> before = TraceFiles();
        run.Type(keys);
        Sync();
        std::vector<fs::path> added;
        for (const fs::path& p : TraceFiles())
            if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(p);
        return added;
    }
    // A refusal: the box says the trace is not complete; Enter closes it.
    void ExpectRefused(const std::vector<fs::path>& written, size_t boxes) {
        EXPECT_TRUE(written.empty()) << written.size() << " files written";
        ASSERT_EQ(Boxes().size(), boxes);
        EXPECT_EQ(Boxes().back(), LoadResString(kNotCompleteBox));
        AnswerBox(boxes);
        Sync();
    }
    static int CarrierAt(const fs::path& file, double hertz) {
        return specan_screen::Shell(std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                                    "/app/tests/trace_axis_check.py " + specan_screen::Quote(file) +
                                    " " + std::to_string(static_cast<uint64_t>(hertz)));
    }
    uint64_t Centre() {
        uint64_t centre = 0;
        run.OnUi([&] { centre = run.Spectrum()->GetSASetup()->GetFrequencyRange()->GetCentre(); });
        return centre;
    }
};

// Centre 940 MHz, span 20 MHz: a save after whole sweeps finds the carrier
// in the middle. The centre moved to 935 MHz by keys and a save pressed at
// once: no sweep of the new range has completed, so nothing is written and
// the box says so; after a sweep the file finds the carrier at 940 MHz on
// its 925 to 945 MHz axis. A recalled file (centre 940 MHz) names a range
// the live sweep before the recall was not taken at: while it is shown alone
// a save writes the recalled trace under its file's range, never the live
// points, and finds the carrier at 940 MHz; once the recall is cleared and a
// sweep of its range completed, the save finds the carrier at its own
// frequency again.
TEST_F(SaveAfterChange, ASavedTraceIsAlwaysOneSweepAtTheSettingsItsFileNames) {
    run.Type(
        "key shift+F1\nkey F3\nkey 9\nkey 4\nkey 0\nkey F3\n"
        "key F4\nkey 2\nkey 0\nkey F3\n");
    Wait(3000);
    ASSERT_EQ(Centre(), 940000000u);
    std::vector<fs::path> saved = QuickSave();
    ASSERT_EQ(saved.size(), 1u);
    const fs::path at940 = saved[0];
    EXPECT_EQ(CarrierAt(at940, kSceneCarrierHz), 0);

    // The centre changes; the save comes before any sweep of it.
    run.Type("key shift+F1\nkey F3\nkey 9\nkey 3\nkey 5\nkey F3\n");
    Sync();
    ASSERT_EQ(Centre(), 935000000u);
    ExpectRefused(QuickSave(), 1);
    Wait(3000);
    saved = QuickSave();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(CarrierAt(saved[0], kSceneCarrierHz), 0);

    // The 940 MHz file recalled by keys (the recall list, the file's row,
    // Enter), the list closed: the live sweep is still of 925 to 945 MHz.
    Wait(3000);
    run.Type("key shift+F6\nkey F4\n");
    Sync();
    int row = -1, rows = 0;
    run.OnUi([&] {
        for (ISetupEntry* e = run.Spectrum()->GetFirstFileEntry(); e; e = e->GetNextEntry(), ++rows)
            if (plat::to_utf8(e->GetEntryFileName()) == at940.stem().string()) row = rows;
    });
    ASSERT_GE(row, 0);
    std::string keys;
    for (int i = 0; i < row; ++i) keys += "key DOWN\n";
    run.Type(keys + "key RETURN\n");
    Sync();
    ASSERT_EQ(Centre(), 940000000u);
    run.Type("key F8\n");
    Sync();
    for (int wait : {0, 3000}) {
        Wait(wait);
        saved = QuickSave("key F1\n");
        ASSERT_EQ(saved.size(), 1u) << "after " << wait << " ms";
        EXPECT_EQ(CarrierAt(saved[0], kSceneCarrierHz), 0);
        EXPECT_EQ(Boxes().size(), 1u) << "no box refused it";
    }

    // The recall cleared: the live sweep now runs at the file's range.
    run.Type("key F4\nkey F3\nkey F8\n");
    Wait(3000);
    saved = QuickSave("key F1\n");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(CarrierAt(saved[0], kSceneCarrierHz), 0);
}

}  // namespace
