// A network analyzer trace of the old line-per-value format, in the program
// itself on the simulated board: the test writes the file, the network
// analyzer's trace list shows it with its own measurement and range, and a
// recall by keys takes its setup and its results.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/tests/product_run.h"
#include "core/frequency_range.h"
#include "core/res_string.h"
#include "files/formats/trace_file.h"
#include "files/setup_entry.h"
#include "files/vna_meas_setup.h"
#include "platform/fs/tests/saved_files.h"
#include "platform/text/utf.h"
#include "screens/vna/vna_mode.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kOldStart = 600000000, kOldStop = 1100000000;
constexpr int kOldPoints = 177;

// The old file of `points` points: header lines, kind "0001", then the
// network analyzer's body (measurement, range, cable, calibration type,
// cable loss, the points' two values, "EOF", the two-port lines, the end
// line).
std::string OldVnaFile(int points = kOldPoints, int measurement = 1) {
    std::string text =
        "0000\r\n1.6.20130314\n\tunit\nmodel\nserial\n09:15:00 06/02/2012\nOld VNA\n"
        "Mast 4\nx\ny\nOld VNA label\nOld notes\n0001\n" +
        std::to_string(measurement) + "\n" + std::to_string(kOldStart) + "\n" +
        std::to_string(kOldStop) + "\nnone\n1\n1.750000\n" + std::to_string(points) + "\n";
    for (int i = 0; i < points; ++i)
        text += std::to_string(-12.0 - i * 0.05) + "\n" + std::to_string(-90.0 + i) + "\n";
    return text + "EOF\n-2.500000\n0\nend\n";
}

// The program on a root whose trace folder holds `file` as `name`, the
// message boxes it shows noted.
class VnaLegacyTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxObserver([this](const std::u16string& text, uint32_t) {
            std::lock_guard lock(mutex);
            boxes.push_back(text);
        });
        // Every wait of the check ends by then, well inside the test's
        // time-out, and says what it waited for.
        run.GiveUpAt(std::chrono::steady_clock::now() + app_test::kHangLimit);
    }
    void TearDown() override {
        run.Finish();
        SetMessageBoxObserver(nullptr);
    }
    CVnaMode* screen() { return dynamic_cast<CVnaMode*>(run.app().GetCurrentMode()); }
    std::vector<std::u16string> Boxes() {
        std::lock_guard lock(mutex);
        return boxes;
    }
    // Waits until `ok` holds; a run that gives up names `what` it waited
    // for, the boxes the program showed and where its screen stood.
    ::testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& ok) {
        if (run.Await(ok)) return ::testing::AssertionSuccess();
        std::string seen;
        for (const std::u16string& b : Boxes()) seen += " \"" + plat::to_utf8(b) + "\"";
        std::string state = "no user-interface thread";
        run.OnUi([&] {
            CVnaMode* s = screen();
            state = std::string("screen ") + (s ? "vna" : "other");
            if (!s) return;
            state += std::string(", upload ") + (s->IsUploadBusy() ? "busy" : "idle") +
                     ", manager " + (s->GetFileManager() ? "open" : "closed") + ", function " +
                     std::to_string(s->GetActiveFunction()) + ", recalled trace " +
                     (s->IsRecalledTraceShown() ? "shown" : "not shown");
        });
        return ::testing::AssertionFailure() << "gave up waiting for " << what << "; " << state
                                             << "; boxes:" << (seen.empty() ? " none" : seen);
    }
    // Waits until the screen takes keys: the start's calibration upload and
    // the one a recall sends hold them.
    ::testing::AssertionResult WaitForKeys(const std::string& when) {
        return WaitFor("the screen to take keys " + when, [&] {
            bool idle = false;
            run.OnUi([&] { idle = screen() && !screen()->IsUploadBusy(); });
            return idle;
        });
    }
    struct Listed {
        std::string name;
        int32_t measurement_class = 0, id = -1;
        uint64_t start = 0, stop = 0;
    };
    // Starts the program on the trace folder holding `file` as `name` and
    // opens the file menu's recall list, once the start's calibration
    // upload (which holds the keys) has ended; the files it lists.
    std::vector<Listed> OpenRecallList(const std::string& name, const std::string& file) {
        run.root().Write("FlashFX Disk/My Traces/" + name, file);
        EXPECT_TRUE(run.Start(1)) << "the network analyzer did not start sweeping";
        EXPECT_TRUE(WaitForKeys("after the start"));
        run.Type("key shift+F6\nkey F4\n");
        std::vector<Listed> listed;
        EXPECT_TRUE(WaitFor("the recall list to list the file", [&] {
            listed.clear();
            run.OnUi([&] {
                CVnaMode* s = screen();
                if (!s || !s->GetFileManager()) return;
                for (ISetupEntry* e = s->GetFirstFileEntry(); e; e = e->GetNextEntry()) {
                    const CMeasSetup* setup = e->GetSetup();
                    listed.push_back({plat::to_utf8(e->GetEntryFileName()),
                                      setup->GetMeasurementClass(), setup->GetMeasurementId(),
                                      setup->GetFrequencyRange()->GetStart(),
                                      setup->GetFrequencyRange()->GetStop()});
                }
            });
            return !listed.empty();
        }));
        return listed;
    }
    // Recall (key 0 of the recall page): the file's range differs from the
    // screen's, which a question confirms first.
    void RecallConfirmed() {
        run.Type("key F1\n");
        EXPECT_TRUE(WaitFor("the recall's question", [&] { return !Boxes().empty(); }));
        run.Type("key RETURN\n");
    }
    // Waits for a box that names `file`; its text.
    std::string BoxNaming(const std::string& file) {
        std::string text;
        EXPECT_TRUE(WaitFor("a box naming " + file, [&] {
            for (const std::u16string& b : Boxes())
                if (plat::to_utf8(b).find(file) != std::string::npos) text = plat::to_utf8(b);
            return !text.empty();
        }));
        return text;
    }

    // The file recalled alone by keys, the recall menu left and Quick Save
    // pressed: the files it wrote.
    std::vector<fs::path> QuickSaveRecalled(const std::string& name, const std::string& file) {
        EXPECT_EQ(OpenRecallList(name, file).size(), 1u);
        RecallConfirmed();
        EXPECT_TRUE(product_test::Eventually([&] {
            bool shown = false;
            run.OnUi([&] { shown = screen() && screen()->IsRecalledTraceShown(); });
            return shown;
        }));
        const fs::path folder = run.root().path() / "FlashFX Disk" / "My Traces";
        const size_t boxes_before = Boxes().size();
        // The file's range goes to the board first, which holds the keys.
        EXPECT_TRUE(WaitForKeys("after the recall"));
        run.Type("key F8\nkey shift+F6\nkey F1\n");
        // The save ends with its file under its name (the whole file at once)
        // or with a box that says why it wrote none.
        std::vector<fs::path> written;
        EXPECT_TRUE(product_test::Eventually([&] {
            written =
                celvane_test::new_files({folder / name}, celvane_test::finished_files(folder));
            return !written.empty() || Boxes().size() > boxes_before;
        }));
        return written;
    }

    product_test::ProductRun run{"vna-legacy", R"({"receiver": {"noise_variation": false}})"};
    std::mutex mutex;
    std::vector<std::u16string> boxes;  // under mutex
};

TEST_F(VnaLegacyTrace, AnOldNetworkAnalyzerTraceIsListedWithItsRangeAndRecalledByKeys) {
    ASSERT_TRUE(run.ImageOk());
    const std::vector<Listed> listed = OpenRecallList("old vna.twf", OldVnaFile());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "old vna");
    EXPECT_EQ(listed[0].measurement_class, 1);
    EXPECT_EQ(listed[0].id, 1);
    EXPECT_EQ(listed[0].start, kOldStart);
    EXPECT_EQ(listed[0].stop, kOldStop);

    RecallConfirmed();
    bool recalled = product_test::Eventually([&] {
        bool done = false;
        run.OnUi([&] {
            CVnaMode* s = screen();
            const CVNAMeasSetup* setup = s ? s->GetVnaSetup() : nullptr;
            done = setup && setup->GetFrequencyRange()->GetStart() == kOldStart &&
                   setup->GetFrequencyRange()->GetStop() == kOldStop &&
                   setup->GetDataPoints() == kOldPoints;
        });
        return done;
    });
    EXPECT_TRUE(recalled);
    run.OnUi([&] {
        CVnaMode* s = screen();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetVnaSetup()->GetTitle(), u"Old VNA");
        EXPECT_EQ(s->GetVnaSetup()->GetCableLoss(), 1.75f);
        EXPECT_EQ(s->GetRecalledCalibType(), 1);
        EXPECT_FLOAT_EQ(static_cast<float>(s->GetRecalledCableLoss()), 1.75f);
        EXPECT_TRUE(s->IsRecalledTraceShown());
    });
    ASSERT_EQ(Boxes().size(), 1u) << "only the question, no refusal";
}

// An old file of 201 points, a count the network analyzer does not sweep,
// is refused in one line that names the file and its count; the screen
// keeps its own setup and shows no recalled trace.
TEST_F(VnaLegacyTrace, AnOldTraceOfAPointCountTheScreenDoesNotSweepIsRefusedByName) {
    ASSERT_TRUE(run.ImageOk());
    ASSERT_EQ(OpenRecallList("old 201.twf", OldVnaFile(201)).size(), 1u);
    struct Kept {
        uint64_t start = 0, stop = 0;
        int32_t points = 0;
    } before, after;
    const auto kept = [&] {
        Kept k;
        run.OnUi([&] {
            const CVNAMeasSetup* setup = screen() ? screen()->GetVnaSetup() : nullptr;
            if (!setup) return;
            k = {setup->GetFrequencyRange()->GetStart(), setup->GetFrequencyRange()->GetStop(),
                 setup->GetDataPoints()};
        });
        return k;
    };
    before = kept();
    RecallConfirmed();
    const std::string refusal = BoxNaming("old 201.twf");
    ASSERT_FALSE(refusal.empty());
    EXPECT_EQ(Boxes().size(), 2u) << "the question and the refusal, nothing else";
    EXPECT_NE(refusal.find("201 "), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    run.Type("key RETURN\n");
    after = kept();
    EXPECT_EQ(after.start, before.start);
    EXPECT_EQ(after.stop, before.stop);
    EXPECT_EQ(after.points, before.points);
    bool shown = true;
    run.OnUi([&] { shown = screen() && screen()->IsRecalledTraceShown(); });
    EXPECT_FALSE(shown);
}

// A file of this program's own form that names 201 points, a count the
// network analyzer does not sweep, beside a block of 201 points: refused
// in one line that names the file and its count, as an old file is.
TEST_F(VnaLegacyTrace, ATraceOfThisFormOfAnOffTableCountIsRefusedByName) {
    ASSERT_TRUE(run.ImageOk());
    std::string file = run.root().Read("FlashFX Disk/My Setups/Backup/Factory VNA.tws");
    const std::string points = "\t<data points = 705>\n";
    const size_t at = file.find(points);
    ASSERT_NE(at, std::string::npos);
    file.replace(at, points.size(), "\t<data points = 201>\n");
    std::string block;
    for (int i = 0; i < 201; ++i) block += "-1.2e+01;-9.0e+01;";
    const size_t body_end = file.find("</body>");
    ASSERT_NE(body_end, std::string::npos);
    file.insert(body_end, "\t<vna data = " + block + ">\n\t</end vna data>\n");
    ASSERT_EQ(OpenRecallList("new 201.twf", file).size(), 1u);
    run.Type("key F1\n");
    ASSERT_TRUE(product_test::Eventually([&] { return !Boxes().empty(); }));
    if (Boxes().size() == 1 && Boxes()[0] != LoadResString(CTraceFile::kInvalidFormatId) &&
        Boxes()[0].find(u"201") == std::u16string::npos)
        run.Type("key RETURN\n");  // a question about the file's settings first
    ASSERT_TRUE(product_test::Eventually([&] {
        for (const std::u16string& b : Boxes())
            if (b.find(u"new 201.twf") != std::u16string::npos) return true;
        return Boxes().size() >= 2;
    }));
    const std::string refusal = plat::to_utf8(Boxes().back());
    EXPECT_NE(refusal.find("new 201.twf"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("201 "), std::string::npos) << refusal;
    run.Type("key RETURN\n");
    bool shown = true;
    run.OnUi([&] { shown = screen() && screen()->IsRecalledTraceShown(); });
    EXPECT_FALSE(shown);
}

}  // namespace

namespace {

// An old match trace recalled alone and saved again by Quick Save: the new
// file holds the old file's range, point count, calibration type and
// points, as Python reads both files.
TEST_F(VnaLegacyTrace, AnOldRecalledTraceIsSavedAgainWithItsRangeAndPoints) {
    ASSERT_TRUE(run.ImageOk());
    const std::vector<fs::path> written = QuickSaveRecalled("old vna.twf", OldVnaFile());
    ASSERT_EQ(written.size(), 1u) << "the save was refused";
    const fs::path old = run.root().path() / "FlashFX Disk" / "My Traces" / "old vna.twf";
    const std::string check = std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                              "/app/tests/vna_resaved_check.py '" + written[0].string() + "' '" +
                              old.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_EQ(Boxes().size(), 1u) << "only the recall's question, no refusal";
}

// An old distance-to-fault trace holds the distance trace alone, without
// the sweep as measured that a distance-to-fault file holds beside it:
// Quick Save of its recall writes nothing and says why in one line.
TEST_F(VnaLegacyTrace, AnOldDistanceToFaultTraceIsNotSavedAgainAndTheBoxSaysWhy) {
    ASSERT_TRUE(run.ImageOk());
    const std::vector<fs::path> written =
        QuickSaveRecalled("old dtf.twf", OldVnaFile(kOldPoints, 2));
    EXPECT_TRUE(written.empty()) << written.size() << " files written";
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], LoadResString(65043));
    run.Type("key RETURN\n");
}

}  // namespace
