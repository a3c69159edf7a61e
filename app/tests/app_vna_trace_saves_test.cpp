// A network analyzer trace saved right after a change, in the program itself
// on the virtual clock (platform time passes only while the script waits, so
// no sweep can complete between two keys): for every measurement a saved
// trace is one whole sweep at the settings its file names, or nothing is
// saved and a box says so. Python reads each file as a stranger would and
// holds its points against the closed form of the scene's cable on the
// file's own axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/file_menu_run.h"
#include "app/tests/vna_in_process.h"
#include "app/tests/vna_program.h"
#include "core/frequency_range.h"
#include "core/res_string.h"
#include "files/setup_entry.h"
#include "files/vna_meas_setup.h"

using namespace file_menu;

namespace {

constexpr uint32_t kVnaNotCompleteBox = 64254;
constexpr int kVnaScreen = 1;

class VnaSaveAfterChange : public FileMenuProgram {
  protected:
    VnaSaveAfterChange()
        : FileMenuProgram("vna-trace-saves", "virtual", vna_program::kFaultyCable, kVnaScreen) {}

    // Quick save from the file menu; the files written by it.
    std::vector<fs::path> QuickSave() {
        const std::vector<fs::path> before = TraceFiles();
        run.Type("key shift+F6\nkey F1\n");
        Sync();
        std::vector<fs::path> added;
        for (const fs::path& p : TraceFiles())
            if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(p);
        return added;
    }
    // A refusal: nothing written and the box says the trace is not
    // complete; Enter closes it.
    void ExpectRefused(const std::vector<fs::path>& written) {
        EXPECT_TRUE(written.empty()) << written.size() << " files written";
        ASSERT_EQ(Boxes().size(), ++boxes_);
        EXPECT_EQ(Boxes().back(), LoadResString(kVnaNotCompleteBox));
        AnswerBox(boxes_);
        Sync();
    }
    // Quick saves a second of platform time apart, each refused until a
    // sweep of the present settings is whole; the file written then.
    fs::path SaveOnceWhole() {
        for (int tries = 0; tries < 60; ++tries) {
            run.Type("wait 1000\n");
            const std::vector<fs::path> written = QuickSave();
            if (!written.empty()) {
                EXPECT_EQ(written.size(), 1u);
                return written[0];
            }
            ExpectRefused(written);
        }
        ADD_FAILURE() << "no trace was ever saved";
        return {};
    }
    // Lets platform time pass until two more sweeps completed: the screen
    // then holds a whole sweep of its present settings, one a save writes.
    bool AwaitWholeSweep() {
        int before = -1, now = -1;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) { before = vna.GetCompletedSweeps(); });
        return before >= 0 && run.Await([&] {
            vna_in_process::OnVna(run, [&](CVnaMode& vna) { now = vna.GetCompletedSweeps(); });
            return now >= before + 2;
        });
    }
    // The network analyzer's range and measurement (user-interface thread).
    struct Settings {
        uint64_t start = 0, stop = 0;
        int type = 0;
    };
    Settings Current() {
        Settings s;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            s.start = vna.GetVnaSetup()->GetFrequencyRange()->GetStart();
            s.stop = vna.GetVnaSetup()->GetFrequencyRange()->GetStop();
            s.type = vna.CurrentType();
        });
        return s;
    }
    // Python's verdict on a file: its header's range as given, and its
    // points those of the scene's cable on its own axis.
    int Check(const fs::path& file, const char* kind, const Settings& want) {
        return specan_screen::Shell(
            std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
            "/app/tests/vna_closed_form_check.py " + specan_screen::Quote(file) + " " +
            specan_screen::Quote(run.root().path() / "scene.json") + " " + kind + " " +
            std::to_string(want.start) + " " + std::to_string(want.stop));
    }

    // Python's verdict on a recalled file saved again: the settings,
    // results and points of the file recalled.
    int CheckResaved(const fs::path& file, const fs::path& recalled) {
        return specan_screen::Shell(std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                                    "/app/tests/vna_resaved_check.py " +
                                    specan_screen::Quote(file) + " " +
                                    specan_screen::Quote(recalled));
    }
    // The file menu's recall list open on the folder's one trace and its
    // trace recalled alone (key 0), the question of its other range
    // answered Yes: true once the screen shows it with the file's range.
    bool RecallTheOneTrace(const Settings& file) {
        run.Type("key shift+F6\nkey F4\n");
        const bool listed = run.Await([&] {
            bool one = false;
            vna_in_process::OnVna(run, [&](CVnaMode& vna) {
                ISetupEntry* e = vna.GetFileManager() ? vna.GetFirstFileEntry() : nullptr;
                one = e && !e->GetNextEntry();
            });
            return one;
        });
        if (!listed) return false;
        run.Type("key F1\n");
        AnswerBox(++boxes_);
        Sync();
        return run.Await([&] {
            bool shown = false;
            vna_in_process::OnVna(run, [&](CVnaMode& vna) { shown = vna.IsRecalledTraceShown(); });
            const Settings now = Current();
            return shown && now.start == file.start && now.stop == file.stop &&
                   now.type == file.type;
        });
    }

    size_t boxes_ = 0;
};

// For each measurement, chosen by keys, once whole sweeps stand on the
// screen: Start typed as 1000 MHz and a save pressed at once is refused and
// writes nothing; once a sweep of the new range is whole the file holds it
// under its header. The same for a Centre typed as 2000 MHz.
TEST_F(VnaSaveAfterChange, ASavedTraceIsAlwaysOneSweepAtTheSettingsItsFileNames) {
    struct Case {
        const char* key;   // on the measurement page
        const char* kind;  // what Python holds the points against
        int type;
    } cases[] = {{"F1", "sweep", 1}, {"F2", "dtf", 2}, {"F3", "loss", 3}, {"F4", "gain", 4}};
    struct Change {
        const char* keys;
        uint64_t start, stop;
    };
    // The start's calibration upload holds the keys until it ends.
    ASSERT_TRUE(run.Await([&] { return vna_in_process::OnVna(run, [](CVnaMode&) {}); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        run.Type(std::string("key shift+F4\nkey F1\nkey ") + c.key + "\n");
        run.Type("key shift+F1\nkey F1\nkey 3\nkey 2\nkey 5\nkey F3\n");
        run.Type("key shift+F1\nkey F2\nkey 3\nkey 6\nkey 0\nkey 0\nkey F3\n");
        Sync();
        ASSERT_EQ(Current().type, c.type);
        SaveOnceWhole();
        const Change changes[] = {
            {"key shift+F1\nkey F1\nkey 1\nkey 0\nkey 0\nkey 0\nkey F3\n", 1000000000, 3600000000},
            {"key shift+F1\nkey F3\nkey 2\nkey 0\nkey 0\nkey 0\nkey F3\n", 700000000, 3300000000}};
        for (const Change& change : changes) {
            ASSERT_TRUE(AwaitWholeSweep());
            run.Type(change.keys);
            Sync();
            const Settings now = Current();
            ASSERT_EQ(now.start, change.start);
            ASSERT_EQ(now.stop, change.stop);
            ExpectRefused(QuickSave());
            const fs::path file = SaveOnceWhole();
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(Check(file, c.kind, now), 0) << file;
            fs::remove(file);
        }
    }
}

}  // namespace

namespace {

// Match and distance to fault, each measured and saved, the start then
// moved to 1000 MHz and the saved file recalled alone by keys (its range
// confirmed), the recall menu left: Quick Save writes the recalled trace
// again with its file's range, measurement, points and results, as Python
// reads both files, and no box refuses it. The recall cleared, the next
// measurement starts from the live sweep.
TEST_F(VnaSaveAfterChange, ARecalledTraceShownAloneIsSavedAgainAsItsFileHeldIt) {
    struct Case {
        const char* key;   // on the measurement page
        const char* kind;  // what Python holds the points against
        int type;
    } cases[] = {{"F1", "sweep", 1}, {"F2", "dtf", 2}};
    ASSERT_TRUE(run.Await([&] { return vna_in_process::OnVna(run, [](CVnaMode&) {}); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const fs::path& p : TraceFiles()) fs::remove(p);
        run.Type(std::string("key shift+F4\nkey F1\nkey ") + c.key + "\n");
        run.Type("key shift+F1\nkey F1\nkey 3\nkey 2\nkey 5\nkey F3\n");
        run.Type("key shift+F1\nkey F2\nkey 3\nkey 6\nkey 0\nkey 0\nkey F3\n");
        Sync();
        const Settings measured = Current();
        ASSERT_EQ(measured.type, c.type);
        ASSERT_TRUE(AwaitWholeSweep());
        const fs::path recalled = SaveOnceWhole();
        ASSERT_FALSE(recalled.empty());
        ASSERT_EQ(Check(recalled, c.kind, measured), 0) << recalled;

        run.Type("key shift+F1\nkey F1\nkey 1\nkey 0\nkey 0\nkey 0\nkey F3\n");
        Sync();
        ASSERT_EQ(Current().start, 1000000000u);
        ASSERT_TRUE(AwaitWholeSweep());
        ASSERT_TRUE(RecallTheOneTrace(measured));
        run.Type("key F8\n");
        Sync();
        const std::vector<fs::path> written = QuickSave();
        ASSERT_EQ(written.size(), 1u) << "the save was refused";
        EXPECT_EQ(Boxes().size(), boxes_) << "a box refused the save";
        EXPECT_EQ(CheckResaved(written[0], recalled), 0) << written[0];
        EXPECT_EQ(Check(written[0], c.kind, measured), 0) << written[0];

        // The recall cleared from the recall page.
        run.Type("key shift+F6\nkey F4\nkey F3\nkey F8\n");
        Sync();
    }
}

}  // namespace
