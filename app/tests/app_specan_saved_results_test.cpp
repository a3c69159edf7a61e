// The results a saved spectrum trace holds, in the program itself on the
// simulated board: each measurement function is switched on by keys in
// continuous sweep, its result row is read off the screen, the trace is
// quick-saved by keys, and Python reads the file's result lines against
// what the row showed. A recalled carrier-to-interference trace shows the
// values it was saved with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/specan_functions_support.h"
#include "files/lists/antenna.h"
#include "platform/text/utf.h"
#include "widgets/graph_panel.h"

using namespace specan_functions;

namespace {

namespace fs = std::filesystem;

// A 500 kHz wide channel at 500 MHz between two weaker ones 1 MHz away.
constexpr double kSavedCentreHz = 500e6;

class SavedResults : public MeasureRun {
  protected:
    // C/I switched on, the marker to the peak, measured as carrier and as
    // interference: the values the row then shows.
    void MeasureCarrierToInterference(CarrierValues& shown) {
        SwitchOn("F7", 27);
        ASSERT_NO_FATAL_FAILURE(MeasureCarrierRatio(kSavedCentreHz, true, shown));
    }
    // The file holds `v` as its C/I results, to the row's last digits.
    static int HoldsCarrierValues(const fs::path& file, const CarrierValues& v) {
        return Check(file, {Near("c2i carrier", v.carrier, 0.0006),
                            Near("c2i ifpower", v.interference, 0.0006),
                            Near("c2i powerdiff", v.difference, 0.06)});
    }
};

// Occupied bandwidth, channel power, adjacent channel power and
// carrier-to-interference, one after the other in continuous sweep: each
// file's results are the row's values to its last shown digit.
TEST_F(SavedResults, EachFunctionsSavedResultsAreWhatItsRowShowed) {
    Begin(SceneOf({{kSavedCentreHz, -10, 500e3, ""},
                   {kSavedCentreHz - 1e6, -25, 500e3, ""},
                   {kSavedCentreHz + 1e6, -20, 500e3, ""}}));
    CentreAndSpan("500", "3", 3000000);

    SwitchOn("F1", 21);  // occupied bandwidth
    std::optional<double> hertz;
    ASSERT_TRUE(Eventually([&] { return (hertz = ShownHertz(2)) && *hertz > 0; }));
    fs::path file = QuickSaved();
    EXPECT_EQ(Check(file, {Near("occ bw", *hertz, 0.0005e6)}), 0);

    SwitchOn("F2", 22);  // channel power
    const double channel = Shown(2);
    file = QuickSaved();
    EXPECT_EQ(Check(file, {Near("cp power", channel, 0.0006)}), 0);
    EXPECT_LT(channel, -9.0) << "the channel holds the -10 dBm carrier";

    SwitchOn("F3", 23);  // adjacent channel power
    const double power = Shown(1), lower = Shown(2), upper = Shown(3);
    file = QuickSaved();
    EXPECT_EQ(
        Check(file, {Near("acp power", power, 0.0006), Near("acp lopower - acp power", lower, 0.06),
                     Near("acp hipower - acp power", upper, 0.06)}),
        0);

    // C/I: the marker to the peak, measured as carrier and as interference.
    CarrierValues c2i;
    ASSERT_NO_FATAL_FAILURE(MeasureCarrierToInterference(c2i));
    const double carrier = c2i.carrier, interference = c2i.interference,
                 difference = c2i.difference;
    file = QuickSaved();
    EXPECT_EQ(HoldsCarrierValues(file, c2i), 0);

    // The live values cleared by an arrow on the C/I page, the file recalled
    // by keys: the row shows the saved values again.
    Keys({"shift+F4", "F7", "LEFT"});
    ASSERT_TRUE(Until([](CSpecAnMode& s) { return s.GetCarrierPower() == -1000.0; }));
    Keys({"shift+F6", "F4", "RETURN"});
    EXPECT_TRUE(CellNear(4, 1, carrier, 0.0006));
    EXPECT_TRUE(CellNear(4, 2, interference, 0.0006));
    EXPECT_TRUE(CellNear(4, 3, difference, 0.06));
}

// A quick-saved trace carries the name of the function it was measured
// with, and the help row says which file was written in which folder.
TEST_F(SavedResults, AQuickSavedTraceIsNamedByItsFunctionAndTheHelpRowSaysWhere) {
    Begin(SceneOf({{kSavedCentreHz, -10, 500e3, ""}}));
    SwitchOn("F2", 22);  // channel power
    Shown(2);
    const fs::path file = QuickSaved();
    const std::string name = file.filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(Channel Power\(\d\d-\d\d \d\d-\d\d-\d\d\)\.twf)")))
        << name;
    std::string caption;
    EXPECT_TRUE(Eventually([&] {
        OnScreen(
            [&](CSpecAnMode& s) { caption = plat::to_utf8(s.readout_panel()->GetRowCaption(5)); });
        return caption == "Saved as " + name + R"( in \FlashFX Disk\My Traces)";
    })) << caption;
}

// A recalled carrier-to-interference trace, shown alone, is saved again by
// Quick Save with the settings and results of its file: the measurement
// switched off and the file recalled by keys, the new file holds the
// recalled carrier, interference and difference and the file's centre.
TEST_F(SavedResults, ARecalledCarrierToInterferenceTraceIsSavedAgainAsRecalled) {
    Begin(SceneOf({{kSavedCentreHz, -10, 500e3, ""}}));
    CentreAndSpan("500", "3", 3000000);
    CarrierValues c2i;
    ASSERT_NO_FATAL_FAILURE(MeasureCarrierToInterference(c2i));
    const fs::path saved = QuickSaved();
    ASSERT_EQ(HoldsCarrierValues(saved, c2i), 0);
    // The function off and the live values gone; the file recalled (the
    // list's only row) and the list closed.
    Keys({"shift+F4", "F8"});
    ASSERT_TRUE(Until([](CSpecAnMode& s) {
        return s.GetCurrentMeasurement() && s.GetCurrentMeasurement()->GetId() != 27;
    }));
    Keys({"shift+F6", "F4", "F1"});
    ASSERT_TRUE(Until([](CSpecAnMode& s) {
        return s.IsRecalled() && s.GetCurrentMeasurement() &&
               s.GetCurrentMeasurement()->GetId() == 27;
    }));
    EXPECT_TRUE(CellNear(4, 3, c2i.difference, 0.06));
    Keys({"ESCAPE"});
    const fs::path again = QuickSaved();
    ASSERT_FALSE(again.empty()) << "the save was refused";
    EXPECT_EQ(HoldsCarrierValues(again, c2i), 0);
    EXPECT_EQ(Check(again, {Near("frequency center", kSavedCentreHz, 0.5)}), 0);
}

// Field strength with ANT-900 (890 to 960 MHz, 0 dB) chosen by keys: the
// file names the antenna in its setup and writes its band and gain, as the
// row shows them; with no antenna the name line stands empty.
TEST_F(SavedResults, FieldStrengthIsSavedWithTheChosenAntenna) {
    Begin(SceneOf({{925e6, -30, 0, ""}}));
    SwitchOn("F5", 29);
    fs::path file = QuickSaved();
    EXPECT_EQ(
        Check(file, {"fs antenna name=", "fs start freq=0000000000", "fs stop freq=0000000000"}),
        0);

    // The field strength page's antenna key, then ANT-900 in the list
    // (None, ANT-100, ANT-400, ANT-800, ANT-900).
    Keys({"shift+F4", "F5", "F2", "DOWN", "DOWN", "DOWN", "DOWN", "RETURN"});
    ASSERT_TRUE(Until([](CSpecAnMode& s) {
        const CAntenna* a = s.GetSASetup()->GetAntenna();
        return a && a->GetName() == u"ANT-900";
    }));
    WholeSweeps(2);
    EXPECT_EQ(core::LowBytes(Cell(4, 1)), "ANT-900");
    const std::string band = core::LowBytes(Cell(4, 2));
    int low = 0, high = 0;
    ASSERT_EQ(std::sscanf(band.c_str(), "%d-%d MHz", &low, &high), 2) << band;
    const double gain = Shown(3);
    file = QuickSaved();
    EXPECT_EQ(Check(file, {"antenna name=ANT-900", "!fs antenna name",
                           Near("fs start freq", low * 1e6, 0.5),
                           Near("fs stop freq", high * 1e6, 0.5), Near("fs gain", gain, 0.5)}),
              0);
}

}  // namespace
