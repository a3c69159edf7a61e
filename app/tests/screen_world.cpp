#include "app/tests/screen_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "app/celvane_app.h"
#include "app/tests/picture_text.h"
#include "app/tests/road_pair.h"
#include "core/res_string.h"
#include "platform/gfx/image_file.h"
#include "platform/text/utf.h"
#include "screens/measurement_base.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

namespace fs = std::filesystem;

namespace screen_world {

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

// The trace runs flat through the "-10.00" text of the return loss.
const char kNetworkScene[] = R"({"receiver": {"noise_variation": false},
  "error_terms": {"directivity_db": 300, "source_match_db": 300,
                  "reflection_tracking_db": 0, "tracking_delay_ns": 0,
                  "transmission_tracking_db": 0, "isolation_db": 200},
  "dut": {"cable": {"length_m": 30, "loss_db_per_m": 0, "velocity_factor": 0.89},
          "faults": [], "termination": "antenna", "gain_db": 12,
          "antenna": [{"frequency_hz": 1e8, "return_loss_db": 8},
                      {"frequency_hz": 7e9, "return_loss_db": 8}]}})";

const char kDtfKeys[] = "shift+F1 F2 1 6 0 0 F3 shift+F4 F1 F2 F3 3 5 POINT 3 RETURN";

namespace {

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

std::string Box(const plat::Rect& r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom);
}

// The first place on the x axis a text reads: a frequency in hertz, or a
// distance in its own unit ("M1 948.01 MHz -25.0 dBm" -> 948.01e6,
// "M1 30.00 m -7.9 dB" -> 30).
std::optional<double> AxisValueIn(const std::string& text) {
    static const std::regex kPlace(R"(([0-9]+(?:\.[0-9]+)?)\s*(GHz|MHz|kHz|Hz|m|ft)\b)");
    std::smatch m;
    if (!std::regex_search(text, m, kPlace)) return std::nullopt;
    const double scale = m[2] == "GHz" ? 1e9 : m[2] == "MHz" ? 1e6 : m[2] == "kHz" ? 1e3 : 1.0;
    return std::stod(m[1]) * scale;
}

// The screenshot as a bitmap (through ImageMagick); empty when unreadable.
plat::Bitmap ReadShot(const fs::path& png) {
    const fs::path bmp = png.parent_path() / (png.stem().string() + ".bmp");
    const std::string cmd =
        "convert '" + png.string() + "' -type TrueColor 'BMP3:" + bmp.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    plat::BmpReadResult read = plat::read_bmp_file(bmp);
    fs::remove(bmp);
    return std::move(read.bitmap);
}

// A text without the spaces at its ends, which the picture does not show.
std::string Trimmed(const std::string& text) {
    const size_t from = text.find_first_not_of(' ');
    return from == std::string::npos ? ""
                                     : text.substr(from, text.find_last_not_of(' ') + 1 - from);
}

// The text a drawn text's box shows in the picture, read off its pixels.
// Rows from `below` down are another line's.
// With `whole`, no pixel of the letters' own shows anything over them, but
// in the columns `marked`, the markers' own.
std::string ReadOff(const plat::Bitmap& shot, const DrawnText& t, int below = 1 << 30,
                    bool whole = false, const std::vector<int>& marked = {}) {
    return plat::to_utf8(picture_text::Read(shot, t.box, t.font, t.format,
                                            picture_text::Alphabet(t.text), below, whole, marked));
}

// The graph's scale texts: its title, level labels and, on the full screen,
// the bottom and top-right labels; their letters stand over the traces.
bool IsScaleText(const DrawnText& t) {
    return t.where == "title" || t.where.rfind("level label", 0) == 0 ||
           t.where == "bottom label" || t.where == "top right";
}

// The full screen's bottom labels, as the picture shows them, name the
// axis's start, centre and stop as the readout row names them: each label
// is the row's cell of the same name, its name and value, in the value's
// own unit and digits.
void ExpectBottomLabelsReadTheRow(const plat::Bitmap& shot, const DrawnTexts& graph,
                                  const CReadoutPanel* panel, const std::string& look) {
    static constexpr uint32_t kNames[3] = {229, 214, 230};  // start, centre, stop
    std::vector<const DrawnText*> bottom;
    for (const DrawnText& t : graph)
        if (t.where == "bottom label") bottom.push_back(&t);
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
        // The alphabet holds the row's characters: the reading has to find
        // them in the picture in their order.
        DrawnText label = *bottom[i];
        label.text = name + u" " + *value;
        EXPECT_EQ(ReadOff(shot, label, 1 << 30, true), plat::to_utf8(label.text))
            << look << ": bottom label " << i + 1 << " as the picture shows it in "
            << Box(label.box) << "]";
    }
}

// The panes under the full screen's graph, each drawn alone as it would
// draw itself now (`covered` of the reader): the readout rows with the help
// row, the soft keys and the menu keys.
std::vector<std::string> PanesBelow(CMeasurementBase& m, const fs::path& png) {
    std::vector<std::string> covered;
    const std::pair<const char*, CScreenWidget*> panes[] = {{"readout", m.readout_panel()},
                                                            {"soft keys", m.soft_key_menu()},
                                                            {"menu keys", m.menu_key_panel()}};
    for (const auto& [name, p] : panes) {
        if (!p) continue;
        plat::Bitmap pane = plat::Bitmap::create(800, 600);
        plat::Dc dc(pane);
        p->Draw(dc);
        std::string file_name = name;
        std::replace(file_name.begin(), file_name.end(), ' ', '-');
        const fs::path file = png.parent_path() / (png.stem().string() + "-" + file_name + ".png");
        EXPECT_TRUE(plat::write_png_file(file, pane));
        covered.push_back(Box(p->GetRect()) + ", " + Quoted(file.string()) + "]");
    }
    return covered;
}

// One look at the screen in JSON for the reader: the shot, the graph's
// place, the colours of the first scheme, the level texts as the graph drew
// them, the marker readouts' frequencies and what the scene puts there.
std::string LookJson(road_pair::Session& run, const World& world, const Layout& layout,
                     const std::string& name, const fs::path& png, const fs::path& scene) {
    std::vector<std::string> labels, markers, tables, covered, scale_texts;
    const plat::Bitmap shot = ReadShot(png);
    EXPECT_TRUE(shot) << name << ": the screenshot cannot be read";
    EXPECT_TRUE(run.OnUi([&] {
        auto* m = dynamic_cast<CMeasurementBase*>(run.app().GetCurrentMode());
        if (!m || !m->GetGraphPanel()) return;
        DrawnTexts texts;
        m->GetGraphPanel()->CollectTexts(texts);
        // A waterfall alone shows none of the graph's texts.
        const bool graph = layout.waterfall != 1 && layout.waterfall != 3;
        if (layout.area.bottom == kFullScreen.bottom) {
            if (shot && graph && layout.bottom_labels)
                ExpectBottomLabelsReadTheRow(shot, texts, m->readout_panel(), name);
            covered = PanesBelow(*m, png);
        }
        for (const DrawnText& t : texts) {
            const std::string text = plat::to_utf8(t.text);
            if (t.where.rfind("level label", 0) == 0)
                labels.push_back("[" + Quoted(text) + ", " + std::to_string(t.box.top) + ", " +
                                 std::to_string(t.box.bottom) + "]");
            if (IsScaleText(t) && !t.text.empty()) {
                scale_texts.push_back(Box(t.box) + "]");
                // The scale's texts read whole over the traces.
                if (shot && graph && t.where != "bottom label") {
                    EXPECT_EQ(ReadOff(shot, t, 1 << 30, true), Trimmed(text))
                        << name << ": " << t.where << " as the picture shows it in " << Box(t.box)
                        << "]";
                }
            }
            if (t.where.rfind("marker line", 0) == 0) {
                if (const std::optional<double> f = AxisValueIn(text))
                    markers.push_back(std::to_string(*f));
                tables.push_back(Box(t.box) + "]");
                // The table's line reads whole in the picture, its letters
                // over the traces as the scale texts' are.
                // The table's lines stand closer than their boxes are high.
                int below = t.box.bottom;
                for (const DrawnText& o : texts)
                    if (o.where.rfind("marker line", 0) == 0 && o.box.top > t.box.top)
                        below = std::min(below, o.box.top);
                if (shot && graph && layout.table_text) {
                    EXPECT_EQ(ReadOff(shot, t, below, true,
                                      m->GetGraphPanel()->GetGraph()->MarkerColumns()),
                              Trimmed(text))
                        << name << ": " << t.where << " as the picture shows it in " << Box(t.box)
                        << "], rows to " << below;
                }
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
      << Hex(scheme->GetColor(16)) << "\", \"text\": \"" << Hex(scheme->GetColor(31))
      << "\", \"markers\": [\"" << Hex(scheme->GetColor(21)) << "\", \""
      << Hex(plat::RGB(0, 0, 160)) << "\"]}, \"labels\": [";
    for (size_t i = 0; i < labels.size(); ++i) j << (i ? ", " : "") << labels[i];
    j << "], \"texts\": [";
    for (size_t i = 0; i < scale_texts.size(); ++i) j << (i ? ", " : "") << scale_texts[i];
    j << "], \"start\": " << layout.start << ", \"stop\": " << layout.stop << ", \"peaks\": [";
    bool first = true;
    for (const auto& [hz, dbm] : world.carriers)
        if (layout.on_scene_axis && hz >= layout.start && hz <= layout.stop) {
            j << (first ? "" : ", ") << "[" << hz << ", " << dbm << "]";
            first = false;
        }
    j << "]";
    const std::string curve = !layout.curve.empty() ? layout.curve : world.curve ? world.curve : "";
    if (!curve.empty() && layout.on_scene_axis)
        j << ", \"curve\": {\"kind\": \"" << curve << "\", \"scene\": " << Quoted(scene.string())
          << "}";
    // Where the table's lines stand: their letters stand over the traces.
    if (!tables.empty()) {
        j << ", \"table_texts\": [";
        for (size_t i = 0; i < tables.size(); ++i) j << (i ? ", " : "") << tables[i];
        j << "]";
    }
    if (layout.table) {
        EXPECT_FALSE(tables.empty()) << name << ": no marker table line is drawn";
        j << ", \"tables\": [";
        for (size_t i = 0; i < tables.size(); ++i) j << (i ? ", " : "") << tables[i];
        j << "]";
    }
    if (layout.fault > 0)
        j << ", \"fault\": {\"scene\": " << Quoted(scene.string()) << ", \"sweep\": ["
          << kDtfSweep.start << ", " << kDtfSweep.stop << ", " << kDtfSweep.points
          << "], \"metres\": " << layout.fault << "}";
    if (layout.waterfall) j << ", \"waterfall\": " << layout.waterfall;
    if (!covered.empty()) {
        j << ", \"covered\": [";
        for (size_t i = 0; i < covered.size(); ++i) j << (i ? ", " : "") << covered[i];
        j << "]";
    }
    if (layout.markers) {
        EXPECT_FALSE(markers.empty()) << name << ": no marker readout names a place on the axis";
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

// A world's name's letters and digits, then the language.
std::string Tag(const std::string& world, int language) {
    std::string name;
    for (const char c : world)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + (language == road_pair::kEnglish ? "English" : "Mandarin");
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

}  // namespace

void WalkLayouts(const World& world, int language) {
    road_pair::Session run(world.scene, language, "world-" + Tag(world.name, language));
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

std::vector<Case> Cases(const std::vector<World>& worlds) {
    std::vector<Case> cases;
    for (int language : {road_pair::kEnglish, road_pair::kMandarin})
        for (const World& w : worlds) cases.push_back({w, language});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return Tag(info.param.world.name, info.param.language);
}

}  // namespace screen_world
