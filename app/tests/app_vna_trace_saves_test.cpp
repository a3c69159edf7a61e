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
