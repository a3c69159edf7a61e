#include "app/tests/road_pair.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "app/main_frame.h"
#include "app/tests/product_run.h"
#include "app/tests/specan_screen.h"
#include "core/app_commands.h"
#include "platform/text/utf.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "screens/measurement_base.h"
#include "screens/power/power_meter_mode.h"
#include "widgets/draw_panel.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/status_indicator.h"
#include "widgets/text_widget.h"
#include "widgets/title_bar.h"

namespace road_pair {

namespace fs = std::filesystem;

namespace {

// The parts by the prefix their texts carry in a look.
const std::vector<std::pair<Part, std::string>>& PartNames() {
    static const std::vector<std::pair<Part, std::string>> names = {
        {kScreenId, "screen"}, {kReadout, "readout"}, {kGraph, "graph"},
        {kKeys, "keys"},       {kTitle, "title"},     {kMeter, "meter"},
        {kOnTop, "top"},       {kSaved, "saved"},     {kPanels, "panel"},
    };
    return names;
}

// The count of a "sweeps:N" or "readings:N" word; none for other words.
std::optional<int> ResultCount(const std::string& word) {
    for (const char* name : {"sweeps:", "readings:"})
        if (word.rfind(name, 0) == 0) return std::stoi(word.substr(std::strlen(name)));
    return std::nullopt;
}

std::vector<std::string> Words(const std::string& keys) {
    std::istringstream in(keys);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Adds a widget's drawn texts under `part`, a text drawn twice at one place
// numbered.
void Add(Look& look, const std::string& part, const DrawnTexts& texts,
         const std::string& skip_where = "") {
    for (const DrawnText& t : texts) {
        if (!skip_where.empty() && t.where.rfind(skip_where, 0) == 0) continue;
        std::string key = part + "/" + t.where;
        for (int n = 2; look.texts.count(key); ++n)
            key = part + "/" + t.where + " #" + std::to_string(n);
        // A text of blanks draws nothing, as an empty one.
        const bool blank = t.text.find_first_not_of(u" \r\n") == core::Text::npos;
        look.texts[key] = blank ? "" : plat::to_utf8(t.text);
    }
}

void AddWidget(Look& look, const std::string& part, const CScreenWidget* widget,
               const std::string& skip_where = "") {
    if (!widget) return;
    DrawnTexts texts;
    widget->CollectTexts(texts);
    Add(look, part, texts, skip_where);
}

// A window's text and those of its shown children, joined by "|".
std::string WindowTexts(const plat::Window& w) {
    std::string out = plat::to_utf8(w.text());
    for (const plat::Window* child : w.children())
        if (child->is_visible()) {
            const std::string inner = WindowTexts(*child);
            if (!inner.empty()) out += "|" + inner;
        }
    return out;
}

// The shown windows over the main frame that no window above them covers,
// bottom to top: each with its class and its texts.
void AddWindowsOnTop(Look& look, const plat::Window* frame) {
    const std::vector<plat::Window*> all = plat::top_level_windows();
    auto first = std::find(all.begin(), all.end(), frame);
    if (first == all.end()) return;
    std::vector<plat::Window*> above;
    for (auto it = first + 1; it != all.end(); ++it)
        if ((*it)->is_visible()) above.push_back(*it);
    int seen = 0;
    for (size_t i = 0; i < above.size(); ++i) {
        bool covered = false;
        for (size_t j = i + 1; j < above.size(); ++j)
            covered =
                covered || !above[i]->screen_rect().intersect(above[j]->screen_rect()).empty();
        // The shares of free storage and memory in the information box are
        // of their moment: whether one shows is compared, not its digits.
        static const std::regex kShare("[0-9]+\\.[0-9]%");
        if (!covered)
            look.texts["top/" + std::to_string(++seen)] =
                above[i]->class_name() + " \"" +
                std::regex_replace(WindowTexts(*above[i]), kShare, "(share)%") + "\"";
    }
}

// What the current screen shows (user-interface thread).
void LookAtScreen(CCelvaneApp& app, Look& look) {
    CModeBase* screen = app.GetCurrentMode();
    look.texts["screen/id"] = screen ? std::to_string(screen->GetModeId()) : "none";
    if (screen) {
        AddWidget(look, "readout", screen->readout_panel());
        // The sweep cell's time is measured: the roads share its sweep mode
        // and whether a time shows, never its digits.
        if (auto cell = look.texts.find("readout/row 2 cell 3 value"); cell != look.texts.end())
            if (const size_t comma = cell->second.find(','); comma != std::string::npos)
                cell->second = cell->second.substr(0, comma) + ",(time)";
        AddWidget(look, "keys", screen->soft_key_menu());
        AddWidget(look, "keys", screen->menu_key_panel());
        // The clock moves on its own.
        AddWidget(look, "title", screen->file_label_panel(), "clock");
        AddWidget(look, "title", screen->status_indicator());
        if (const CDrawPanel* panel = screen->draw_panel()) {
            for (int r = 0; r < 2; ++r)
                for (int j = 0; j < CDrawPanel::kBoxesPerRow; ++j)
                    if (const CTextWidget* box = panel->GetBox(r, j))
                        look.texts["panel/box " + std::to_string(r + 1) + "." +
                                   std::to_string(j + 1)] = plat::to_utf8(box->GetLabel());
            for (int r = 0; r < CDrawPanel::kTextRows; ++r)
                look.texts["panel/row " + std::to_string(r + 1)] =
                    plat::to_utf8(panel->GetRowText(r));
        }
        AddWidget(look, "panel", screen->home_widget());
        if (auto* m = dynamic_cast<CMeasurementBase*>(screen); m && m->GetGraphPanel())
            AddWidget(look, "graph", m->GetGraphPanel());
        if (auto* meter = dynamic_cast<CPowerMeterMode*>(screen))
            AddWidget(look, "meter", meter->GetReadout());
    }
    AddWindowsOnTop(look, app.GetMainFrame());
}

// Files under the device's flash disk outside its system folder.
std::set<fs::path> UserFiles(const fs::path& root) {
    std::set<fs::path> out;
    const fs::path disk = root / "FlashFX Disk";
    if (!fs::exists(disk)) return out;
    for (const auto& e : fs::recursive_directory_iterator(disk)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), disk);
        if (*rel.begin() == "System") continue;
        out.insert(e.path());
    }
    return out;
}

// Tag names that change from one save to the next of the same state.
bool Masked(const std::string& name) {
    std::string low = name;
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"date", "time", "file"})
        if (low.find(word) != std::string::npos) return true;
    return false;
}

// The tags of a saved file as Python reads them ("name = value" lines).
void AddSavedTags(Look& look, const fs::path& file) {
    const std::string cmd = std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                            "/app/tests/saved_tags.py " + specan_screen::Quote(file);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find(" = ");
        const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
        if (Masked(name)) continue;
        look.texts["saved/" + name] = eq == std::string::npos ? "" : line.substr(eq + 3);
    }
}

// How far the current screen has come: the whole sweeps of a measurement
// screen, the readings of the power meter's followed sensor (0 while it
// follows none); -1 on the other screens (user-interface thread).
int Progress(CCelvaneApp& app) {
    CModeBase* screen = app.GetCurrentMode();
    if (auto* meter = dynamic_cast<CPowerMeterMode*>(screen)) {
        const CPowerMeasurement* followed = meter->GetFollowedMeasurement();
        return followed ? static_cast<int>(followed->GetReadingCount()) : 0;
    }
    if (auto* m = dynamic_cast<CMeasurementBase*>(screen)) return m->GetCompletedSweeps();
    return -1;
}

// How long a road may take: a hung road gives up and says what it waited
// for well before the test's time-out ends the whole row without a word.
// The sanitizer builds run the program at half the speed or less, and on
// two busy cores a road with a continuous sweep takes over two minutes;
// their tests' time-out is twice as long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kBuildSlowness = 2;
#else
constexpr int kBuildSlowness = 1;
#endif
constexpr std::chrono::seconds kRoadLimit{120 * kBuildSlowness};
constexpr std::chrono::seconds kSessionLimit{270 * kBuildSlowness};

}  // namespace

std::vector<int> TraceRows(const fs::path& png) {
    const specan_screen::Screen shot = specan_screen::ReadPng(png);
    std::vector<int> rows;
    if (shot.bytes.empty()) return rows;
    const specan_screen::Rgb colour = specan_screen::TraceColour();
    for (int x = specan_screen::kGraphLeft;
         x < specan_screen::kGraphLeft + specan_screen::kGraphWidth; ++x)
        rows.push_back(shot.TopRow(x, colour));
    return rows;
}

// A program run along a road, with a probe key that marks how far the
// program has come through the keys typed.
class RoadRun {
  public:
    RoadRun(const Row& row, const std::string& tag)
        : run_("celvane-road-" + tag, row.scene, row.clock) {
        run_.at_keys_taken = [this] {
            progress_at_mark_ = Progress(run_.app());
            const CModeBase* screen = run_.app().GetCurrentMode();
            held_at_mark_ = screen && screen->holds_keys();
        };
        run_.GiveUpAt(std::chrono::steady_clock::now() + kRoadLimit);
        language_ = row.language;
        lay_out_ = row.lay_out;
    }
    bool Begin(int start, int language, bool settled) {
        if (language) language_ = language;
        if (!run_.ImageOk()) return false;
        run_.root().Write("FlashFX Disk/System/language.txt", std::to_string(language_));
        if (lay_out_) lay_out_(run_.root().path());
        run_.Launch(start == kModeSelection ? std::nullopt : std::optional<int>(start));
        return !settled || ScreenUp();
    }
    // Waits until the current screen has come up. A box that holds the focus
    // on its own thread takes no probe key: the screen is seen on the
    // user-interface thread. A measurement screen takes keys once its
    // board's upload is done and its sweeps come in.
    bool ScreenUp() {
        waiting_for_ = "the current screen to take keys with its sweeps coming in";
        return run_.Await([&] {
            bool up = false;
            run_.OnUi([&] {
                CModeBase* screen = run_.app().GetCurrentMode();
                auto* m = dynamic_cast<CMeasurementBase*>(screen);
                up = screen && (!m || (m->GetPointsReceived() > 0 && !m->key_locked()));
            });
            return up;
        });
    }
    // Presses the keys typed so far and waits until the program has taken
    // them all.
    bool Mark() {
        waiting_for_ = "the keys typed to be taken";
        if (!run_.KeysTaken()) return false;
        // A screen that starts behind its key lock holds the keys typed
        // meanwhile, and the probe key goes past it: the mark is where the
        // screen has taken them.
        if (!held_at_mark_) return true;
        waiting_for_ = "the keys the starting screen held to be taken";
        return run_.Await([&] {
            bool held = false;
            run_.OnUi([&] {
                const CModeBase* screen = run_.app().GetCurrentMode();
                held = screen && screen->holds_keys();
            });
            return !held;
        }) && Mark();
    }
    // Waits until `count` more sweeps or readings than at this point
    // complete; true at once on the screens that have neither.
    bool Results(int count) {
        if (!Mark()) return false;
        const int from = progress_at_mark_.load();
        if (from < 0) return true;
        waiting_for_ =
            std::to_string(count) + " more sweeps or readings after " + std::to_string(from);
        return run_.Await([&] {
            int now = -1;
            run_.OnUi([&] { now = Progress(run_.app()); });
            return now >= from + count;
        });
    }
    // Waits until the alert thread has shown a box.
    bool AlarmShown() {
        waiting_for_ = "an alert box";
        return run_.Await([&] {
            bool shown = false;
            run_.OnUi([&] {
                const CSystemAlertHandler2* alerts = run_.app().GetAlertThread();
                shown = alerts && alerts->GetShown().count > 0;
            });
            return shown;
        });
    }
    // Presses a road's keys.
    bool Press(const std::string& keys) {
        const std::vector<std::string> words = Words(keys);
        for (const std::string& w : words) {
            if (const std::optional<int> count = ResultCount(w)) {
                if (!Results(*count)) return false;
            } else if (w == "alarm") {
                if (!AlarmShown()) return false;
            } else if (w == "settled") {
                if (!Mark() || !ScreenUp() || !Results(2)) return false;
            } else if (w.rfind("wait:", 0) == 0) {
                run_.Type("wait " + w.substr(5) + "\n");
            } else if (w.rfind("language:", 0) == 0) {
                // The command the language dialog sends the main frame,
                // taken by the screen current then. It is sent straight to
                // the frame, not through the input: the keys typed before it
                // must have been taken first, as a user's would have been.
                const int id = std::stoi(w.substr(9));
                if (!Mark()) return false;
                if (!run_.OnUi([&] {
                        run_.app().GetMainFrame()->SendMessage(plat::WM_COMMAND, kCmdLanguage, id);
                    }))
                    return false;
            } else if (w.rfind("wheel:", 0) == 0) {
                run_.Type("wheel " + w.substr(6) + "\n");
            } else {
                run_.Type("key " + w + "\n");
            }
        }
        if (!words.empty() && words.back() == "alarm") return true;
        if (words.empty() || !ResultCount(words.back())) return Results(2);
        return Mark();
    }
    void LookAt(Look& look, bool trace) {
        if (trace) {
            const fs::path png = run_.root().path() / "road.png";
            run_.Type("shot " + png.string() + "\n");
            EXPECT_TRUE(Mark()) << "the screenshot";
            look.trace = TraceRows(png);
        }
        EXPECT_TRUE(run_.OnUi([&] { LookAtScreen(run_.app(), look); }));
    }
    // Writes the screen to `png` once the keys typed so far are taken.
    bool Shot(const fs::path& png) {
        run_.Type("shot " + png.string() + "\n");
        return Mark() && fs::exists(png);
    }
    product_test::ProductRun& product() { return run_; }
    // Saves by keys; the one file the save wrote, read back.
    void Save(const std::string& keys, Look& look) {
        const std::set<fs::path> before = UserFiles(run_.root().path());
        std::vector<fs::path> added;
        ASSERT_TRUE(Press(keys + " sweeps:0"))
            << "\"" << keys << "\": no end to the wait for " << waiting_for_;
        waiting_for_ = "the file the save writes";
        ASSERT_TRUE(run_.Await([&] {
            added.clear();
            for (const fs::path& p : UserFiles(run_.root().path()))
                if (!before.count(p)) added.push_back(p);
            return added.size() == 1;
        })) << added.size()
            << " files written by \"" << keys << "\"";
        look.texts["saved/(folder)"] =
            fs::relative(added[0].parent_path(), run_.root().path()).string();
        AddSavedTags(look, added[0]);
    }
    int Finish() { return run_.Finish(); }
    // What the run waited for when a wait gave up.
    const std::string& waiting_for() const { return waiting_for_; }

  private:
    product_test::ProductRun run_;
    int language_ = kEnglish;
    RootFiles lay_out_;
    std::atomic<int> progress_at_mark_{-1};  // written at each mark
    std::atomic<bool> held_at_mark_{false};  // written at each mark
    std::string waiting_for_;                // test thread
};

Session::Session(const std::string& scene, int language, const std::string& tag)
    : run_(std::make_unique<RoadRun>(Row{.language = language, .scene = scene}, tag)) {
    // A session walks through many screens, each one a road's worth of
    // waits: it gives up only short of the test's own time-out.
    run_->product().GiveUpAt(std::chrono::steady_clock::now() + kSessionLimit);
}

Session::~Session() = default;

bool Session::Begin(int start) {
    return run_->Begin(start, 0, true);
}

bool Session::Press(const std::string& keys) {
    return run_->Press(keys);
}

bool Session::Shot(const std::filesystem::path& png) {
    return run_->Shot(png);
}

bool Session::OnUi(const std::function<void()>& fn) {
    return run_->product().OnUi(fn);
}

CCelvaneApp& Session::app() {
    return run_->product().app();
}

std::filesystem::path Session::Root() const {
    return run_->product().root().path();
}

int Session::Finish() {
    return run_->Finish();
}

std::string QuietScene(const std::string& more) {
    return R"({"receiver": {"noise_variation": false})" + (more.empty() ? "" : ", " + more) + "}";
}

std::vector<Row> SingleSweepRows(
    const std::vector<std::pair<const char*, const char*>>& functions) {
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const auto& [name, keys] : functions)
            rows.push_back(
                {.name = std::string(name) + " in single sweep",
                 .language = language,
                 .scene = QuietScene(),
                 .a = {2, std::string(keys) + " sweeps:2 shift+F2 F8"},
                 .b = {2, std::string(keys) + " sweeps:2 shift+F2 F8 F1 F3 sweeps:1"},
                 .parts = kReadout | kGraph | kTrace | kSaved,
                 .save = "shift+F6 F1",
                 // The sweep's mode, the hint of the key last
                 // pressed and the trigger differ by the roads.
                 .skip = {"readout/row 2 cell 3", "readout/row 6 caption", "saved/trigger mode"}});
    return rows;
}

Look Travel(const Row& row, const Road& road, const std::string& tag) {
    Look look;
    RoadRun run(row, tag);
    EXPECT_TRUE(run.Begin(road.start, road.language, road.settled_start))
        << tag << ": the program did not start: no end to the wait for " << run.waiting_for();
    EXPECT_TRUE(run.Press(road.keys))
        << tag << ": \"" << road.keys << "\" did not settle: no end to the wait for "
        << run.waiting_for();
    run.LookAt(look, row.parts & kTrace);
    if (row.check_screen) {
        const fs::path png = run.product().root().path() / "checked.png";
        EXPECT_TRUE(run.Shot(png)) << tag << ": no screenshot to check";
        std::vector<std::string> faults;
        EXPECT_TRUE(
            run.product().OnUi([&] { faults = row.check_screen(run.product().app(), png); }));
        for (const std::string& fault : faults)
            ADD_FAILURE() << row.name << ", " << tag << ": " << fault;
    }
    if ((row.parts & kSaved) && !row.save.empty()) run.Save(row.save, look);
    if (row.check_root) {
        SCOPED_TRACE(tag);
        row.check_root(run.product().root().path());
    }
    EXPECT_EQ(run.Finish(), 0) << tag;
    return look;
}

std::vector<std::string> Differences(const Look& a, const Look& b, unsigned parts,
                                     const std::vector<std::string>& skip, int trace_columns) {
    const auto skipped = [&](const std::string& key) {
        return std::any_of(skip.begin(), skip.end(),
                           [&](const std::string& s) { return key.rfind(s, 0) == 0; });
    };
    std::vector<std::string> out;
    for (const auto& [part, name] : PartNames()) {
        if (!(parts & part)) continue;
        std::set<std::string> keys;
        for (const Look* look : {&a, &b})
            for (const auto& [key, text] : look->texts)
                if (key.rfind(name + "/", 0) == 0 && !skipped(key)) keys.insert(key);
        for (const std::string& key : keys) {
            const auto ia = a.texts.find(key), ib = b.texts.find(key);
            const std::string ta = ia == a.texts.end() ? "(none)" : "\"" + ia->second + "\"";
            const std::string tb = ib == b.texts.end() ? "(none)" : "\"" + ib->second + "\"";
            if (ta != tb) out.push_back(key + ": " + ta + " | " + tb);
        }
    }
    if (parts & kTrace) {
        if (a.trace.size() != b.trace.size()) {
            out.push_back("trace: no screenshot on one road");
        } else {
            int differing = 0, first = -1;
            const size_t columns =
                trace_columns > 0 ? std::min(a.trace.size(), static_cast<size_t>(trace_columns))
                                  : a.trace.size();
            for (size_t x = 0; x < columns; ++x) {
                const int ra = a.trace[x], rb = b.trace[x];
                const bool same = (ra < 0) == (rb < 0) && std::abs(ra - rb) <= kTraceRows;
                if (!same && differing++ == 0) first = static_cast<int>(x);
            }
            // The live sweep's front may leave a column or two between the
            // old trace and the new one.
            if (differing > kFrontColumns)
                out.push_back("trace: " + std::to_string(differing) + " columns differ, first " +
                              std::to_string(first) + " at rows " +
                              std::to_string(a.trace[static_cast<size_t>(first)]) + " | " +
                              std::to_string(b.trace[static_cast<size_t>(first)]));
        }
    }
    return out;
}

// Both looks side by side on standard output, when ROAD_PAIR_SHOW is set.
void Show(const Look& a, const Look& b) {
    if (!std::getenv("ROAD_PAIR_SHOW")) return;
    std::set<std::string> keys;
    for (const Look* look : {&a, &b})
        for (const auto& entry : look->texts) keys.insert(entry.first);
    for (const std::string& key : keys) {
        const auto ia = a.texts.find(key), ib = b.texts.find(key);
        std::printf("%s: \"%s\" | \"%s\"\n", key.c_str(),
                    ia == a.texts.end() ? "(none)" : ia->second.c_str(),
                    ib == b.texts.end() ? "(none)" : ib->second.c_str());
    }
}

void Check(const Row& row) {
    const Look a = Travel(row, row.a, "a");
    const Look b = Travel(row, row.b, "b");
    Show(a, b);
    for (const std::string& d : Differences(a, b, row.parts, row.skip, row.trace_columns))
        ADD_FAILURE() << row.name << ": " << d;
}

void CheckMoments(const MomentRow& m) {
    Row row;
    row.name = m.name;
    row.language = m.language;
    row.scene = m.scene;
    row.parts = m.parts;
    row.save = m.save;
    row.skip = m.skip;
    row.clock = m.clock;
    row.lay_out = m.lay_out;
    row.check_root = m.check_root;
    row.check_screen = m.check_screen;
    if (m.prepare) m.prepare();
    const std::string before = m.before.empty() ? "" : m.before + " ";
    const bool settled_start = !m.before.empty() || !m.transition.empty();
    const Look settled = Travel(
        row, {.start = m.start, .keys = before + m.transition + " " + m.settle + " " + m.keys},
        "settled");
    for (const int ms : m.moments) {
        const std::string at = ms ? " wait:" + std::to_string(ms) + " " : " ";
        const Road road{.start = m.start,
                        .keys = before + m.transition + at + m.keys,
                        .settled_start = settled_start};
        const Look look = Travel(row, road, "at-" + std::to_string(ms) + "ms");
        for (const std::string& d : Differences(settled, look, m.parts, m.skip))
            ADD_FAILURE() << m.name << ", keys at " << ms << " ms (settled | moment): " << d;
    }
}

std::string MomentTestName(const ::testing::TestParamInfo<MomentRow>& info) {
    std::string name;
    for (char c : info.param.name + " " + info.param.clock + " clock")
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + (info.param.language == kMandarin ? "Mandarin" : "");
}

std::string TestName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char c : info.param.name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + (info.param.language == kMandarin ? "Mandarin" : "English");
}

}  // namespace road_pair
