// Every measurement function of the spectrum analyzer gives its result in
// every sweep mode, in the program itself on the simulated board: the
// function switched on by keys, its result row read off the screen and the
// trace quick-saved while it sweeps continuously, then again after one
// single sweep triggered by hand. Python reads each file's results against
// what the row showed, and its trace as a whole sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/specan_functions_support.h"
#include "widgets/readout_panel.h"

using namespace specan_functions;

namespace {

// A 500 kHz wide channel at 500 MHz between two weaker ones 1 MHz away.
constexpr double kCentreHz = 500e6;

class SweepModes;

// One function: the soft key of the measurement page that opens it, its
// measurement id, and what its row shows as the checks of a saved file
// (waiting for the row's values first).
struct Function {
    const char* name;
    const char* key;
    uint32_t id;
    std::function<std::vector<std::string>(SweepModes&, bool sweeping)> shown;
};

void PrintTo(const Function& f, std::ostream* out) {
    *out << f.name;
}

class SweepModes : public MeasureRun, public ::testing::WithParamInterface<Function> {
  public:
    // What the result row shows, as the checks of a file.
    std::vector<std::string> OccupiedBandwidth(bool) {
        std::optional<double> hertz;
        EXPECT_TRUE(Eventually([&] { return (hertz = ShownHertz(2)) && *hertz > 0; }))
            << core::LowBytes(Cell(4, 2));
        return {Near("occ bw", hertz.value_or(-1), 0.0005e6)};
    }
    std::vector<std::string> ChannelPower(bool) {
        const double channel = Shown(2);
        EXPECT_LT(channel, -9.0) << "the channel holds the -10 dBm carrier";
        EXPECT_GT(channel, -14.0) << "the channel holds most of the -10 dBm carrier";
        return {Near("cp power", channel, 0.0006)};
    }
    std::vector<std::string> AdjacentPower(bool) {
        const double power = Shown(1), lower = Shown(2), upper = Shown(3);
        EXPECT_LT(lower, 0.0) << "the lower neighbour is weaker";
        EXPECT_LT(upper, 0.0) << "the upper neighbour is weaker";
        return {Near("acp power", power, 0.0006), Near("acp lopower - acp power", lower, 0.06),
                Near("acp hipower - acp power", upper, 0.06)};
    }
    std::vector<std::string> CarrierRatio(bool sweeping) {
        CarrierValues v;
        MeasureCarrierRatio(kCentreHz, sweeping, v);
        return {Near("c2i carrier", v.carrier, 0.0006), Near("c2i ifpower", v.interference, 0.0006),
                Near("c2i powerdiff", v.difference, 0.06)};
    }
    std::vector<std::string> FieldStrength(bool) {
        EXPECT_TRUE(Eventually([&] { return core::LowBytes(Cell(4, 1)) == "None"; }))
            << core::LowBytes(Cell(4, 1));
        return {"fs antenna name=", Near("fs gain", Shown(3), 0.5)};
    }
    std::vector<std::string> Demodulation(bool) {
        std::optional<double> hertz;
        EXPECT_TRUE(Eventually([&] { return (hertz = ShownHertz(2)) && *hertz > 0; }))
            << core::LowBytes(Cell(4, 2));
        return {Near("sideband frequency", hertz.value_or(-1), 0.0005e6),
                Near("play time", Shown(3) * 1000, 0.5)};
    }

  protected:
    // The single sweep over and its measurement stopped, `after` whole
    // sweeps done before it.
    bool SingleSweepDone(int after) {
        return Until([after](CSpecAnMode& s) {
            const CMeasurement* m = s.GetCurrentMeasurement();
            return s.IsSingleSweep() && s.GetCompletedSweeps() > after && m && !m->IsActive();
        });
    }
    // The row as the function shows it, saved by Quick Save: the file holds
    // what the row showed and a whole trace.
    void ExpectSavedAsShown(bool sweeping) {
        std::vector<std::string> checks = GetParam().shown(*this, sweeping);
        ASSERT_FALSE(HasFatalFailure());
        checks.push_back("sa data#data points");
        const std::filesystem::path file = QuickSaved();
        ASSERT_FALSE(file.empty()) << "the save was refused";
        EXPECT_EQ(Check(file, checks), 0);
    }
};

// Single sweep first, so that nothing the function measured before shows:
// the function switched on, then each whole sweep triggered by hand (the
// demodulation's single sweep ends after its audio); then continuous sweep.
TEST_P(SweepModes, TheFunctionGivesAndSavesItsResultInSingleAndContinuousSweep) {
    Begin(SceneOf({{kCentreHz, -10, 500e3, ""},
                   {kCentreHz - 1e6, -25, 500e3, ""},
                   {kCentreHz + 1e6, -20, 500e3, ""}}));
    CentreAndSpan("500", "3", 3000000);
    // The sweep page's first key: single sweep.
    Keys({"shift+F2", "F8", "F1"});
    ASSERT_TRUE(SingleSweepDone(0));
    int sweeps = 0;
    OnScreen([&](CSpecAnMode& s) { sweeps = s.GetCompletedSweeps(); });
    Keys({"shift+F4", GetParam().key, "F1"});
    ASSERT_TRUE(Until([&](CSpecAnMode& s) {
        return s.GetCurrentMeasurement() && s.GetCurrentMeasurement()->GetId() == GetParam().id;
    }));
    ASSERT_TRUE(SingleSweepDone(sweeps));
    for (int trigger = 0; trigger < 2; ++trigger) {
        SCOPED_TRACE("single sweep, trigger " + std::to_string(trigger));
        OnScreen([&](CSpecAnMode& s) { sweeps = s.GetCompletedSweeps(); });
        Keys({"shift+F2", "F8", "F3"});
        // The sweep Quick Save restarted may end before the trigger is
        // taken: the single sweep awaited is the trigger's.
        ASSERT_TRUE(run_->KeysTaken());
        ASSERT_TRUE(SingleSweepDone(sweeps));
        ExpectSavedAsShown(false);
    }
    SCOPED_TRACE("continuous sweep");
    Keys({"shift+F2", "F8", "F1"});
    WholeSweeps(2);
    ExpectSavedAsShown(true);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFunction, SweepModes,
    ::testing::Values(
        Function{"OccupiedBandwidth", "F1", 21,
                 [](SweepModes& t, bool s) { return t.OccupiedBandwidth(s); }},
        Function{"ChannelPower", "F2", 22, [](SweepModes& t, bool s) { return t.ChannelPower(s); }},
        Function{"AdjacentChannelPower", "F3", 23,
                 [](SweepModes& t, bool s) { return t.AdjacentPower(s); }},
        Function{"FieldStrength", "F5", 29,
                 [](SweepModes& t, bool s) { return t.FieldStrength(s); }},
        Function{"Demodulation", "F6", 26, [](SweepModes& t, bool s) { return t.Demodulation(s); }},
        Function{"CarrierToInterference", "F7", 27,
                 [](SweepModes& t, bool s) { return t.CarrierRatio(s); }}),
    [](const ::testing::TestParamInfo<Function>& info) { return std::string(info.param.name); });

}  // namespace
