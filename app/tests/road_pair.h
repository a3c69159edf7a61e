#pragma once
// One state reached by two roads: the program is run twice on fresh device
// roots, once for each road's keys, and what each run's screen shows once
// its road is done is compared part by part: the readout panel (its rows,
// the active marker's cell, the hint), the graph's texts (the marker
// table), the soft keys and menu keys, the title (its clock left out), the
// trace's row in each column of the graph, the windows on top of the
// screen, and what a save of the state writes, read back by the test's own
// reader. A road pair is one row of a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CCelvaneApp;

namespace road_pair {

// The parts of the screen a row compares.
enum Part : unsigned {
    kScreenId = 1u << 0,  // which screen is current
    kReadout = 1u << 1,   // the readout panel: rows, active marker, hint
    kGraph = 1u << 2,     // the graph's texts: marker table, scale
    kKeys = 1u << 3,      // soft-key captions and menu keys
    kTitle = 1u << 4,     // the title bar, its clock left out
    kMeter = 1u << 5,     // the power meter's reading panel
    kTrace = 1u << 6,     // the trace's top row in each graph column
    kOnTop = 1u << 7,     // the windows over the screen that none covers
    kSaved = 1u << 8,     // the tags of the file the save keys write
    kPanels = 1u << 9,    // the screen's other panes (a system screen's fields)
    kScreen = kScreenId | kReadout | kGraph | kKeys | kTitle | kMeter | kTrace | kOnTop | kPanels,
};

inline constexpr int kEnglish = 9, kMandarin = 4;
// The start screen of a road: mode.txt's number, or none for the mode
// selection.
inline constexpr int kModeSelection = -1;

// A road: the start screen and the keys pressed after the start, one
// script word each ("shift+F4 F7 F1"). Besides key names a word may be
// "wheel:N" (N notches), "sweeps:N" or "readings:N" (wait until N more
// sweeps complete on a measurement screen, or N more readings of the power
// meter's sensor arrive) or "alarm" (wait until an alert box has been
// shown) or "language:N" (the language N taken as the language dialog
// gives it, by the screen current then); a road that ends otherwise waits
// for two more of them. The power meter is no start screen: its roads start
// on the mode selection. "wait:N" lets N ms of the program's time pass
// between the keys around it, with no wait for anything; "settled" waits
// until the keys typed before it have been taken and the current screen
// has come up (a measurement screen takes keys and two more sweeps have
// completed on it).
// `language`: the language the program starts in, 0 for the row's.
// `settled_start`: the road begins once the start screen has come up; when
// false its first key is typed as soon as the program has started.
struct Road {
    int start = 2;
    std::string keys;
    int language = 0;
    bool settled_start = true;
};

// Something done on a run's device root, given its path.
using RootFiles = std::function<void(const std::filesystem::path& root)>;
// A look at a run's screen once its parts were looked at, on the
// user-interface thread, given a screenshot of that moment: the faults it
// finds, one line each (empty when none).
using ScreenCheck =
    std::function<std::vector<std::string>(CCelvaneApp& app, const std::filesystem::path& png)>;

struct Row {
    std::string name{};
    int language = kEnglish;
    std::string scene{};  // scene.json
    Road a{}, b{};
    unsigned parts = kScreen;
    // Keys pressed on both roads after the look at the screen and before the
    // save: what brings the same menu page up on both is part of the roads.
    std::string save{};  // the keys that save ("shift+F6 F1"); empty for none
    // Texts that differ by the roads' nature, by the start of their place
    // in a look ("readout/row 2 cell 3" for the sweep mode's cell).
    std::vector<std::string> skip{};
    // The graph columns whose trace rows are compared, from the left; 0 for
    // all of them.
    int trace_columns = 0;
    // The program's clock: "virtual" or "real".
    std::string clock = "virtual";
    // Writes files into each run's device root before the program starts
    // (a stored calibration); empty for none.
    RootFiles lay_out{};
    // Looks at each run's device root once its screen and save were looked
    // at, before the program ends (what the board was sent); empty for none.
    RootFiles check_root{};
    // Looks at each run's screen after its look; empty for none.
    ScreenCheck check_screen{};
};

// What one road's screen showed: each part's texts by where they are drawn
// ("readout/row 1 cell 2 value"), and the trace's rows by graph column
// (-1 where the column shows no trace).
struct Look {
    std::map<std::string, std::string> texts;
    std::vector<int> trace;
};

// The trace's top row in each graph column of a screenshot (-1 where the
// column shows no trace); empty when the file cannot be read.
std::vector<int> TraceRows(const std::filesystem::path& png);

// Runs the program along the road and looks at the screen (and the save).
// `tag` names the run's files.
Look Travel(const Row& row, const Road& road, const std::string& tag);

// The differences between two looks in the parts asked for, one line each
// (empty when they agree); trace rows may differ by `kTraceRows`.
inline constexpr int kTraceRows = 2;
// Columns that may differ at the live sweep's front.
inline constexpr int kFrontColumns = 3;
std::vector<std::string> Differences(const Look& a, const Look& b, unsigned parts,
                                     const std::vector<std::string>& skip = {},
                                     int trace_columns = 0);

// A scene with the board's noise variation off and these further fields
// (each `"key": value`, comma-separated; empty for none).
std::string QuietScene(const std::string& more = "");

// A spectrum analyzer function by its Measure menu keys, in continuous sweep
// and after a single sweep that a manual trigger started, in both languages:
// the results and the saved file agree. Each function is its name and keys.
std::vector<Row> SingleSweepRows(const std::vector<std::pair<const char*, const char*>>& functions);

// Runs a row: both roads, then fails with each difference.
void Check(const Row& row);

// A program run on a fresh device root by the roads' words, for a test that
// looks at the screens on its way in its own manner.
class RoadRun;
class Session {
  public:
    // `scene`: scene.json; `language`: the language the program starts in;
    // `tag` names the run's files.
    Session(const std::string& scene, int language, const std::string& tag);
    ~Session();
    // Starts the program on the start screen of a road (mode.txt's number,
    // or kModeSelection); true once it takes keys.
    bool Begin(int start);
    // Presses keys as a road's words; true once the program took them and
    // (without a closing "sweeps:N") two more sweeps completed.
    bool Press(const std::string& keys);
    // Writes the screen to `png`; true once written.
    bool Shot(const std::filesystem::path& png);
    // Runs `fn` on the user-interface thread and waits for it.
    bool OnUi(const std::function<void()>& fn);
    CCelvaneApp& app();
    // The device root.
    std::filesystem::path Root() const;
    int Finish();

  private:
    std::unique_ptr<RoadRun> run_;
};

// The same keys at another moment: a transition (its keys, or the
// program's start when it has none) is followed by one key sequence typed
// at each of a range of moments of the program's time after it, and once
// the screen has settled after it; every moment's screen and save must be
// the settled run's. One program run per moment, and one settled.
inline const std::vector<int> kMoments = {0, 50, 100, 200, 500, 1000};
struct MomentRow {
    std::string name{};
    int language = kEnglish;
    std::string scene{};
    int start = 2;
    std::string before{};      // keys to the state the transition leaves, and its settling
    std::string transition{};  // empty: the program's start
    std::string keys{};
    // What the settled run waits for after the transition.
    std::string settle = "settled";
    std::vector<int> moments = kMoments;
    std::string clock = "virtual";
    unsigned parts = kScreen;
    std::string save{};
    std::vector<std::string> skip{};
    // Runs before the first program run of the row, none of its own
    // running then (a program run that makes the files lay_out writes).
    std::function<void()> prepare{};
    // As a road pair's: files laid into each run's root before the start,
    // and a look at each run's root before its end.
    RootFiles lay_out{};
    RootFiles check_root{};
    // As a road pair's: each run's screen checked after its look.
    ScreenCheck check_screen{};
};

// Runs a moment row: the settled run, then one run per moment, failing
// with each difference and its moment.
void CheckMoments(const MomentRow& row);

inline void PrintTo(const MomentRow& row, std::ostream* out) {
    *out << row.name << " (" << row.clock << " clock)";
}

// The gtest name of a moment row: its name's letters and digits, then its
// clock.
std::string MomentTestName(const ::testing::TestParamInfo<MomentRow>& info);

// A row in a test's report: its name.
inline void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// The gtest name of a row: its name with every character that is not a
// letter or a digit taken out, then its language.
std::string TestName(const ::testing::TestParamInfo<Row>& info);

}  // namespace road_pair
