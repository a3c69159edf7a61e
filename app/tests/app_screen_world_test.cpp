// The screen against the world: the program measures scenes whose carriers
// and network are known, and in each layout of each measurement screen its
// screenshot is read by the test's own reader (screen_world_check.py): the
// graticule as drawn and its level texts give every column a frequency and
// every row a level, and the trace drawn there must stand where the scene
// puts it, whole from edge to edge, with the markers' lines at the
// frequencies their readouts say and the lines between the panes drawn.
// Where the waterfall shows, its newest rows hold each carrier as a column
// at its frequency in the colour the legend gives its level, edge to edge.
// The layouts are rows of a table, run one after the other in one program
// for each screen and language.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/celvane_app.h"
#include "app/tests/road_pair.h"
#include "core/res_string.h"
#include "platform/gfx/image_file.h"
#include "platform/text/utf.h"
#include "screens/measurement_base.h"
#include "widgets/color_scheme.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"

namespace fs = std::filesystem;
using road_pair::kEnglish;
using road_pair::kMandarin;

namespace {

// The graph's place on the screen in the panel and on the full screen.
struct Area {
    int left, top, right, bottom;
};
constexpr Area kPanel{0, 30, 705, 455};
constexpr Area kFullScreen{0, 0, 800, 597};

// A layout of a screen: the keys that bring it from the row before, where
// the graph stands, and the x axis it shows.
struct Layout {
    std::string name;
    std::string keys;
    Area area;
    double start, stop;         // the x axis at the frame's left and right lines
    bool markers = false;       // the marker readouts are held against the lines
    ColorSchemeIndex pen = 28;  // the trace's pen: 36 for a recalled trace
    bool on_scene_axis = true;  // the trace is held against the scene's levels on this axis
    bool table = false;         // the trace passes behind the marker table's lines
    bool fault = false;         // a distance to fault over kDtfSweep, the axis in metres
    // The waterfall shown: 0 none, 1 alone, 2 under the graph's upper half,
    // 3 a waterfall file recalled (alone, with no sweep running).
    int waterfall = 0;
};

// A screen on a scene: the layouts in the order they are reached, and what
// the scene puts on the screen.
struct World {
    std::string name;
    int start_screen;  // mode.txt's number
    std::string scene;
    std::vector<Layout> layouts;
    // Carriers (hertz, dBm) the trace must peak at; the network analyzer's
    // curve comes from the scene itself.
    std::vector<std::pair<double, double>> carriers;
    const char* curve = nullptr;  // "s11": the return loss of the scene's network
};

// The spectrum analyzer's carriers stand on points of its 705-point sweep
// from 930 to 950 MHz, so that the sweep meets each at its top.
constexpr double kStart = 930e6, kStop = 950e6, kStep = (kStop - kStart) / 704;
// Near the right edge (above 88 % of the span, beyond the panel's 705
// columns on the full screen), in the middle, and on the left under the
// level texts at the height of the top one; a low one on the point before
// the last, which the full screen puts 1.9 columns left of its right line.
const std::vector<std::pair<double, double>> kCarriers = {{kStart + 634 * kStep, -25.0},
                                                          {kStart + 352 * kStep, -30.0},
                                                          {kStart + 40 * kStep, -28.0},
                                                          {kStart + 703 * kStep, -45.0}};

std::string SpectrumScene() {
    std::ostringstream s;
    s.precision(12);
    s << R"({"signals": [)";
    for (size_t i = 0; i < kCarriers.size(); ++i)
        s << (i ? ", " : "") << R"({"frequency_hz": )" << kCarriers[i].first << R"(, "level_dbm": )"
          << kCarriers[i].second << R"(, "bandwidth_hz": 0})";
    s << R"(], "receiver": {"noise_variation": false}})";
    return s.str();
}

// A network without reflectometer errors: a loss-free cable to an antenna
// of 8 dB return loss, so that the trace runs flat through the "-10.00"
// text.
constexpr char kNetworkScene[] = R"({"receiver": {"noise_variation": false},
  "error_terms": {"directivity_db": 300, "source_match_db": 300,
                  "reflection_tracking_db": 0, "tracking_delay_ns": 0},
  "dut": {"cable": {"length_m": 30, "loss_db_per_m": 0, "velocity_factor": 0.89},
          "faults": [], "termination": "antenna",
          "antenna": [{"frequency_hz": 1e8, "return_loss_db": 8},
                      {"frequency_hz": 7e9, "return_loss_db": 8}]}})";

// The distance to fault sweeps 325 MHz to 1.6 GHz in 705 points: the
// frequencies' step puts the farthest distance it tells apart at 73.7 m,
// past the cable's 30 m end. The axis from the factory's 0.1 m to 35.3 m
// has a point every 0.05 m, one of them at 30 m: there the reflection
// shows its whole level, however the sweep is weighted.
struct DtfSweep {
    double start, stop;
    int points;
};
constexpr DtfSweep kDtfSweep{325e6, 1600e6, 705};
constexpr double kDtfStart = 0.1, kDtfStop = 35.3, kFoot = 0.3048;

std::vector<World> Worlds() {
    const std::string centre = "shift+F1 F3 9 4 0 F3 F4 2 0 F3";
    const std::string full = "shift+F6 F6 F4";
    const std::string waterfall = "shift+F3 F8 F7 F1";  // on and off
    return {
        {"spectrum analyzer",
         2,
         SpectrumScene(),
         {{"normal", centre, kPanel, kStart, kStop},
          {"marker", "shift+F5 F2 F3", kPanel, kStart, kStop, true},
          {"full screen", full, kFullScreen, kStart, kStop, true},
          {"back from the full screen", "ESCAPE", kPanel, kStart, kStop, true},
          {"recalled trace", "shift+F6 F1 sweeps:1 shift+F6 F4 F1", kPanel, kStart, kStop, false,
           36},
          {"recalled trace on the full screen", full, kFullScreen, kStart, kStop, false, 36},
          {"recalled trace back from the full screen", "ESCAPE", kPanel, kStart, kStop, false, 36},
          // The middle carrier at the left edge under the "-32.0" text.
          {"a peak under a scale text",
           "ESCAPE shift+F1 F1 9 3 9 F3 F2 9 8 9 F3 shift+F3 F2 MINUS 2 2 F1", kPanel, 939e6, 989e6,
           true},
          // Ref -17 dBm: the right carrier, M1 on it, peaks behind M1's
          // table line in the top right.
          {"a peak behind the marker table", centre + " shift+F3 F2 MINUS 1 7 F1", kPanel, kStart,
           kStop, true, 28, true, true},
          // The waterfall, from 930-950 MHz at Ref 0 dBm: under the graph's
          // upper half, alone, each on the full screen and back, and off.
          {"spectrum and waterfall", centre + " shift+F3 F2 0 F1 " + waterfall, kPanel, kStart,
           kStop, false, 28, true, false, false, 2},
          {"waterfall alone", "F2", kPanel, kStart, kStop, false, 28, true, false, false, 1},
          {"waterfall alone on the full screen", full, kFullScreen, kStart, kStop, false, 28, true,
           false, false, 1},
          {"waterfall alone back from the full screen", "ESCAPE", kPanel, kStart, kStop, false, 28,
           true, false, false, 1},
          {"spectrum and waterfall on the full screen", "shift+F3 F8 F7 F2 " + full, kFullScreen,
           kStart, kStop, false, 28, true, false, false, 2},
          {"spectrum and waterfall back from the full screen", "ESCAPE", kPanel, kStart, kStop,
           false, 28, true, false, false, 2},
          {"waterfall off", waterfall, kPanel, kStart, kStop},
          // M2-M4 on besides M1: the table's lines over the carriers.
          {"four markers", "shift+F3 F2 MINUS 1 7 F1 shift+F5 F1 F2 F1 F2 F1 F2 F1", kPanel, kStart,
           kStop, true, 28, true, true},
          {"four markers on the full screen", full, kFullScreen, kStart, kStop, true, 28, true,
           true},
          {"four markers back from the full screen", "ESCAPE", kPanel, kStart, kStop, true, 28,
           true, true},
          // Channel power over a 5 MHz channel: its result row and the help
          // row stay under the full screen's graph.
          {"channel power", "shift+F4 F2 F2 5 F3 F1", kPanel, kStart, kStop, true},
          {"channel power on the full screen", full, kFullScreen, kStart, kStop, true},
          {"channel power back from the full screen", "ESCAPE", kPanel, kStart, kStop, true},
          {"markers off, no function", "shift+F5 F4 F7 shift+F4 F8 shift+F3 F2 0 F1", kPanel,
           kStart, kStop},
          // A few sweeps' waterfall saved and recalled (the one file of the
          // pictures' folder), on the full screen and back, then left.
          {"recalled waterfall", waterfall + " F2 sweeps:3 F5 F6 DOWN RETURN", kPanel, kStart,
           kStop, false, 28, true, false, false, 3},
          {"recalled waterfall on the full screen", full, kFullScreen, kStart, kStop, false, 28,
           true, false, false, 3},
          {"recalled waterfall back from the full screen", "ESCAPE", kPanel, kStart, kStop, false,
           28, true, false, false, 3},
          {"recalled waterfall left", "shift+F3 F8 F7 F7", kPanel, kStart, kStop, false, 28, true,
           false, false, 1}},
         kCarriers},
        {"network analyzer",
         1,
         kNetworkScene,
         {{"normal", "", kPanel, 325e6, 3600e6},
          {"full screen", full, kFullScreen, 325e6, 3600e6},
          {"back from the full screen", "ESCAPE", kPanel, 325e6, 3600e6},
          // M1 on: its table line in the top right stands where the trace
          // runs.
          {"marker", "shift+F5 F2", kPanel, 325e6, 3600e6, false, 28, true, true},
          {"marker on the full screen", full, kFullScreen, 325e6, 3600e6, false, 28, true, true},
          {"marker back from the full screen", "ESCAPE", kPanel, 325e6, 3600e6, false, 28, true,
           true},
          // Distances, M1 off: the cable's end where the scene puts it.
          {"distance to fault",
           "shift+F5 F2 shift+F1 F2 1 6 0 0 F3 shift+F4 F1 F2 F3 3 5 POINT 3 RETURN", kPanel,
           kDtfStart, kDtfStop, false, 28, false, false, true},
          {"distance to fault on the full screen", full, kFullScreen, kDtfStart, kDtfStop, false,
           28, false, false, true},
          // The same distances in feet: the axis and its labels in feet.
          {"distance to fault in feet", "ESCAPE shift+F4 F4", kPanel, kDtfStart / kFoot,
           kDtfStop / kFoot, false, 28, false},
          {"distance to fault in feet on the full screen", full, kFullScreen, kDtfStart / kFoot,
           kDtfStop / kFoot, false, 28, false}},
         {},
         "s11"},
    };
}

std::string Hex(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", plat::GetRValue(c), plat::GetGValue(c),
                  plat::GetBValue(c));
    return text;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The first frequency a text reads ("M1 948.01 MHz -25.0 dBm" -> 948.01e6).
std::optional<double> FrequencyIn(const std::string& text) {
    static const std::regex kFrequency(R"(([0-9]+(?:\.[0-9]+)?)\s*(GHz|MHz|kHz|Hz))");
    std::smatch m;
    if (!std::regex_search(text, m, kFrequency)) return std::nullopt;
    const double scale = m[2] == "GHz" ? 1e9 : m[2] == "MHz" ? 1e6 : m[2] == "kHz" ? 1e3 : 1.0;
    return std::stod(m[1]) * scale;
}

// The full screen's bottom labels name the axis's start, centre and stop as
// the readout row names them: each label is the row's cell of the same
// name, its name and value, in the value's own unit and digits.
void ExpectBottomLabelsReadTheRow(const DrawnTexts& graph, const CReadoutPanel* panel,
                                  const std::string& look) {
    static constexpr uint32_t kNames[3] = {229, 214, 230};  // start, centre, stop
    std::vector<core::Text> bottom;
    for (const DrawnText& t : graph)
        if (t.where == "bottom label") bottom.push_back(t.text);
    ASSERT_EQ(bottom.size(), 3u) << look << ": the full screen draws no bottom labels";
    ASSERT_NE(panel, nullptr);
    DrawnTexts rows;
    panel->CollectTexts(rows);
    for (size_t i = 0; i < 3; ++i) {
        const core::Text name = LoadResString(kNames[i]);
        std::optional<core::Text> value;
        for (size_t k = 0; k + 1 < rows.size() && !value; ++k) {
            const std::string& where = rows[k].where;
            if (where.size() > 6 && where.compare(where.size() - 6, 6, " label") == 0 &&
                rows[k].text == name &&
                rows[k + 1].where == where.substr(0, where.size() - 5) + "value")
                value = rows[k + 1].text;
        }
        ASSERT_TRUE(value) << look << ": the readout row has no " << plat::to_utf8(name) << " cell";
        EXPECT_EQ(plat::to_utf8(bottom[i]), plat::to_utf8(name + u" " + *value))
            << look << ": bottom label " << i + 1;
    }
}

// One look at the screen in JSON for the reader: the shot, the graph's
// place, the colours of the first scheme, the level texts as the graph drew
// them, the marker readouts' frequencies and what the scene puts there.
std::string LookJson(road_pair::Session& run, const World& world, const Layout& layout,
                     const std::string& name, const fs::path& png, const fs::path& scene) {
    std::vector<std::string> labels, markers, tables, covered;
    EXPECT_TRUE(run.OnUi([&] {
        auto* m = dynamic_cast<CMeasurementBase*>(run.app().GetCurrentMode());
        if (!m || !m->GetGraphPanel()) return;
        DrawnTexts texts;
        m->GetGraphPanel()->CollectTexts(texts);
        if (layout.area.bottom == kFullScreen.bottom) {
            ExpectBottomLabelsReadTheRow(texts, m->readout_panel(), name);
            // The readout panel, under the graph, shows no pixel of its own:
            // the reader is given the pane as it would draw itself now.
            if (CReadoutPanel* p = m->readout_panel()) {
                plat::Bitmap pane = plat::Bitmap::create(800, 600);
                plat::Dc dc(pane);
                p->Draw(dc);
                const fs::path file = png.parent_path() / (png.stem().string() + "-pane.png");
                EXPECT_TRUE(plat::write_png_file(file, pane));
                const plat::Rect& r = p->GetRect();
                covered.push_back("[" + std::to_string(r.left) + ", " + std::to_string(r.top) +
                                  ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
                                  ", " + Quoted(file.string()) + "]");
            }
        }
        for (const DrawnText& t : texts) {
            const std::string text = plat::to_utf8(t.text);
            if (t.where.rfind("level label", 0) == 0)
                labels.push_back("[" + Quoted(text) + ", " + std::to_string(t.box.top) + ", " +
                                 std::to_string(t.box.bottom) + "]");
            if (t.where.rfind("marker line", 0) == 0) {
                if (const std::optional<double> f = FrequencyIn(text))
                    markers.push_back(std::to_string(*f));
                tables.push_back("[" + std::to_string(t.box.left) + ", " +
                                 std::to_string(t.box.top) + ", " + std::to_string(t.box.right) +
                                 ", " + std::to_string(t.box.bottom) + "]");
            }
        }
    }));
    auto scheme = CreateColorScheme(1);
    std::ostringstream j;
    j.precision(12);
    j << "{\"name\": " << Quoted(name) << ", \"png\": " << Quoted(png.string()) << ", \"area\": ["
      << layout.area.left << ", " << layout.area.top << ", " << layout.area.right << ", "
      << layout.area.bottom << "]"
      << ", \"colours\": {\"trace\": \"" << Hex(scheme->GetColor(layout.pen)) << "\", \"grid\": \""
      << Hex(scheme->GetColor(16)) << "\", \"markers\": [\"" << Hex(scheme->GetColor(21))
      << "\", \"" << Hex(plat::RGB(0, 0, 160)) << "\"]}, \"labels\": [";
    for (size_t i = 0; i < labels.size(); ++i) j << (i ? ", " : "") << labels[i];
    j << "], \"start\": " << layout.start << ", \"stop\": " << layout.stop << ", \"peaks\": [";
    bool first = true;
    for (const auto& [hz, dbm] : world.carriers)
        if (layout.on_scene_axis && hz >= layout.start && hz <= layout.stop) {
            j << (first ? "" : ", ") << "[" << hz << ", " << dbm << "]";
            first = false;
        }
    j << "]";
    if (world.curve && layout.on_scene_axis)
        j << ", \"curve\": {\"kind\": \"" << world.curve
          << "\", \"scene\": " << Quoted(scene.string()) << "}";
    if (layout.table) {
        EXPECT_FALSE(tables.empty()) << name << ": no marker table line is drawn";
        j << ", \"tables\": [";
        for (size_t i = 0; i < tables.size(); ++i) j << (i ? ", " : "") << tables[i];
        j << "]";
    }
    if (layout.fault)
        j << ", \"fault\": {\"scene\": " << Quoted(scene.string()) << ", \"sweep\": ["
          << kDtfSweep.start << ", " << kDtfSweep.stop << ", " << kDtfSweep.points << "]}";
    if (layout.waterfall) j << ", \"waterfall\": " << layout.waterfall;
    if (!covered.empty()) {
        j << ", \"covered\": [";
        for (size_t i = 0; i < covered.size(); ++i) j << (i ? ", " : "") << covered[i];
        j << "]";
    }
    if (layout.markers) {
        j << ", \"markers\": [";
        for (size_t i = 0; i < markers.size(); ++i) j << (i ? ", " : "") << markers[i];
        j << "]";
    }
    // The lines between the graph and the soft keys, and above the graph,
    // in the panel's layout.
    if (layout.area.right == kPanel.right)
        j << ", \"separators\": [[705, 30, 707, 452, \"#000000\"]]";
    j << "}";
    return j.str();
}

int RunReader(const fs::path& looks) {
    const std::string cmd = std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                            "/app/tests/screen_world_check.py '" + looks.string() + "' 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return -1;
    char line[1024];
    while (std::fgets(line, sizeof line, out)) ADD_FAILURE() << line;
    return pclose(out);
}

struct Case {
    World world;
    int language;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.world.name << ", language " << c.language;
}

class ScreenWorld : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenWorld, EachLayoutDrawsTheSceneWhereTheScaleSays) {
    const World& world = GetParam().world;
    const int language = GetParam().language;
    road_pair::Session run(
        world.scene, language,
        "world-" + std::to_string(world.start_screen) + "-" + std::to_string(language));
    ASSERT_TRUE(run.Begin(world.start_screen)) << "the program did not start";
    const fs::path scene = run.Root() / "scene.json";
    std::vector<std::string> looks;
    for (size_t i = 0; i < world.layouts.size(); ++i) {
        const Layout& layout = world.layouts[i];
        // A recalled waterfall stops the sweeps: its keys taken, it is drawn.
        ASSERT_TRUE(run.Press(layout.keys + (layout.waterfall == 3 ? " sweeps:0" : " sweeps:2")))
            << layout.name << ": \"" << layout.keys << "\" did not settle";
        const fs::path png = run.Root() / ("layout-" + std::to_string(i) + ".png");
        ASSERT_TRUE(run.Shot(png)) << layout.name << ": no screenshot";
        looks.push_back(
            LookJson(run, world, layout,
                     world.name + ", " + layout.name + ", language " + std::to_string(language),
                     png, scene));
    }
    const fs::path file = run.Root() / "looks.json";
    {
        std::ofstream out(file);
        out << "[";
        for (size_t i = 0; i < looks.size(); ++i) out << (i ? ",\n" : "") << looks[i];
        out << "]\n";
    }
    EXPECT_EQ(RunReader(file), 0) << "the reader's faults above; looks in " << file;
    EXPECT_EQ(run.Finish(), 0);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int language : {kEnglish, kMandarin})
        for (const World& w : Worlds()) cases.push_back({w, language});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenWorld, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char c : info.param.world.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name +
                                    (info.param.language == kEnglish ? "English" : "Mandarin");
                         });

}  // namespace
