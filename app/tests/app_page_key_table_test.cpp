// Every key that leaves a page, from every page the menus open on both
// analyzers: one table of pages (the trace file lists, the log and help
// pages, the picture manager, the lists and every numeric entry and dialog
// the menus reach) by keys (the six menu keys, the mode key, the setup key
// and Escape). Each cell opens its page from the page below it, presses its
// key and requires the screen that key opens from that page below: the same
// screen, active page, soft keys and menu captions, no list, box or entry
// left above the frame, the keys and readout rows drawn as they hold, and
// on an analyzer the trace drawn across the graph by the sweep that follows.
// Escape goes back to the page below. Up to six pages under one menu key
// of an analyzer are one program run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/celvane_app.h"
#include "app/tests/drawn_widgets.h"
#include "app/tests/road_pair.h"
#include "instrument/measurement.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "screens/measurement_base.h"
#include "widgets/readout_box.h"
#include "widgets/soft_key_menu.h"

using namespace road_pair;
namespace fs = std::filesystem;

namespace {

// A page of the table: the keys to the page it is opened from (a plain
// page of its menu) and the keys that open it there.
struct Page {
    const char* name;
    const char* below;
    const char* open;
};

// The keys of the table, as the script types them.
struct Key {
    const char* name;
    const char* key;
};
constexpr Key kKeys[] = {
    {"frequency menu key", "shift+F1"},
    {"second menu key", "shift+F2"},
    {"amplitude menu key", "shift+F3"},
    {"measure menu key", "shift+F4"},
    {"marker menu key", "shift+F5"},
    {"file menu key", "shift+F6"},
    {"mode key", "shift+F7"},
    {"setup key", "F20"},
    {"Escape", "ESCAPE"},
};

constexpr int kSpectrum = 2, kNetwork = 1;

// The pages both analyzers share.
const std::vector<Page> kSharedPages = {
    {"start frequency entry", "shift+F1 F1", "5"},
    {"stop frequency entry", "shift+F1 F2", "5"},
    {"centre frequency entry", "shift+F1 F3", "5"},
    {"span entry", "shift+F1 F4", "5"},
    {"frequency step entry", "shift+F1 F5", "5"},
    {"signal band list", "shift+F1", "F7"},
    {"reference offset entry", "shift+F3", "F6 5"},
    {"averaging entry", "shift+F3 F8", "F5 5"},
    {"marker frequency entry", "shift+F5 F3", "5"},
    {"marker search frequency entry", "shift+F5 F3 F4", "5"},
    {"marker sound volume entry", "shift+F5 F7", "F2 5"},
    {"upper limit entry", "shift+F5 F8", "F2 5"},
    {"label and save", "shift+F6", "F2"},
    {"log page", "shift+F6", "F3"},
    {"log sample rate entry", "shift+F6 F3", "F2 5"},
    {"Recall Trace list", "shift+F6", "F4"},
    {"Manage Trace Files list", "shift+F6", "F5"},
    {"screen image page", "shift+F6", "F6"},
    {"printer dialog", "shift+F6 F6", "F3"},
    {"picture manager", "shift+F6 F6", "F7"},
    {"help page", "shift+F6", "F8"},
    {"spectrum analyzer help", "shift+F6 F8", "F2"},
    {"power meter help", "shift+F6 F8", "F3"},
    {"custom help", "shift+F6 F8", "F4"},
};

std::vector<Page> PagesOf(int analyzer) {
    std::vector<Page> pages = kSharedPages;
    const std::vector<Page> own =
        analyzer == kSpectrum
            ? std::vector<Page>{
                  {"resolution bandwidth entry", "shift+F2 F2", "5"},
                  {"video bandwidth entry", "shift+F2 F4", "5"},
                  {"span to RBW entry", "shift+F2", "F5 5"},
                  {"RBW to VBW list", "shift+F2", "F6"},
                  {"reference level entry", "shift+F3", "F2 5"},
                  {"scale entry", "shift+F3", "F3 5"},
                                {"occupied bandwidth percent entry", "shift+F4 F1", "F3 5"},
                  {"occupied bandwidth level entry", "shift+F4 F1", "F4 5"},
                  {"channel bandwidth entry", "shift+F4 F2", "F2 5"},
                  {"adjacent channel bandwidth entry", "shift+F4 F3", "F3 5"},
                  {"channel spacing entry", "shift+F4 F3", "F4 5"},
                  {"sweep time entry", "shift+F4 F4", "F2 5"},
                  {"field strength list", "shift+F4 F5", "F2"},
                  {"demodulation frequency entry", "shift+F4 F6", "F3 5"},
                  {"demodulation time entry", "shift+F4 F6", "F5 5"},
                  {"demodulation volume entry", "shift+F4 F6", "F6 5"},
                  {"line and mask list", "shift+F5 F8", "F5"},
              }
            : std::vector<Page>{
                  {"top level entry", "shift+F3", "F2 5"},
                  {"bottom level entry", "shift+F3", "F3 5"},
                  {"output power entry", "shift+F3", "F6 5"},
                  {"sweep setting list", "shift+F3 F7", "F3"},
                  {"IF bandwidth entry", "shift+F3 F7", "F5"},
              };
    pages.insert(pages.end(), own.begin(), own.end());
    return pages;
}

// What a screen holds, by its own state (user-interface thread).
struct State {
    int screen = -1;
    int function = -1;
    std::string soft_keys, menu_keys;
    bool list = false;       // a trace file list open
    std::string above;       // the windows shown above the frame
    bool analyzer = false;   // a measurement screen
    bool measuring = false;  // its measurement running
};

State ReadState(CCelvaneApp& app) {
    State s;
    CModeBase* screen = app.GetCurrentMode();
    if (!screen) return s;
    s.screen = screen->GetModeId();
    s.function = screen->GetActiveFunction();
    if (CSoftKeyMenu* keys = screen->soft_key_menu())
        for (int i = 0; i < CSoftKeyMenu::kKeyCount; ++i)
            if (CReadoutBox* b = keys->Key(i)) s.soft_keys += plat::to_utf8(b->GetTitle()) + "|";
    if (CPanelWidget* captions = screen->menu_key_panel())
        for (int i = 0; i < 6; ++i)
            if (CReadoutBox* b = captions->Box(i))
                s.menu_keys += plat::to_utf8(b->GetTitle()) + "|";
    if (auto* m = dynamic_cast<CMeasurementBase*>(screen)) {
        s.analyzer = true;
        s.list = m->GetFileManager() != nullptr;
        const CMeasurement* measurement = m->GetCurrentMeasurement();
        s.measuring = measurement && measurement->IsActive();
    }
    const std::vector<plat::Window*> all = plat::top_level_windows();
    auto frame = std::find(all.begin(), all.end(), screen->main_frame());
    for (auto it = frame == all.end() ? all.end() : frame + 1; it != all.end(); ++it)
        if ((*it)->is_visible())
            s.above += " " + (*it)->class_name() + " '" + plat::to_utf8((*it)->text()) + "'";
    return s;
}

std::string Describe(const State& s) {
    std::string out = "screen " + std::to_string(s.screen) + " page " + std::to_string(s.function) +
                      " keys " + s.soft_keys;
    if (s.list) out += " with a trace file list";
    if (!s.above.empty()) out += " under" + s.above;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// Nothing left above an analyzer's frame; the other screens keep their own
// windows over it (the mode selection's list).
bool Plain(const State& s) {
    return !s.analyzer || (!s.list && s.above.empty());
}

// One program run on an analyzer through the table's rows of the pages
// under one menu key.
class PageKeyRun {
  public:
    PageKeyRun(int analyzer, const std::string& tag)
        : analyzer_(analyzer), session_(QuietScene(), kEnglish, tag) {}

    bool Begin() { return session_.Begin(analyzer_); }
    int Finish() { return session_.Finish(); }

    // The faults of one cell; empty when it holds.
    std::vector<std::string> Cell(const Page& page, const Key& key) {
        // What the key opens from the page below; Escape goes back to it.
        const bool escape = std::string(key.key) == "ESCAPE";
        const std::string from_below =
            std::string(page.below) + (escape ? "" : " " + std::string(key.key));
        if (!ToPlainPage() || !Press(from_below))
            return {"the key from the page below was not taken"};
        const State want = Now();
        if (!Plain(want)) return {"from the page below the key shows " + Describe(want)};
        if (!ToPlainPage() || !Press(page.below)) return {"the page below did not come up"};
        const State below = Now();
        // A key that switches a setting on and off (a limit line) opens its
        // entry every other time.
        if (!Press(page.open)) return {"the page was not taken"};
        if (Describe(Now()) == Describe(below) && !Press(page.open))
            return {"the page was not taken"};
        if (Describe(Now()) == Describe(below)) return {"the page did not open"};
        if (!Press(key.key)) return {"the key was not taken"};
        const State after = Now();
        std::vector<std::string> faults;
        if (after.screen != want.screen || after.function != want.function ||
            after.soft_keys != want.soft_keys || after.menu_keys != want.menu_keys ||
            after.above != want.above)
            faults.push_back("shows " + Describe(after) + ", from the page below " +
                             Describe(want));
        Whole(after, want.measuring, faults);
        return faults;
    }

  private:
    bool Press(const std::string& keys) { return session_.Press(keys + " sweeps:0"); }
    State Now() {
        State s;
        session_.OnUi([&] { s = ReadState(session_.app()); });
        return s;
    }
    // Back to the analyzer's first page, drawn whole, from wherever a cell
    // left the program.
    bool ToPlainPage() {
        if (!Press("ESCAPE ESCAPE ESCAPE")) return false;
        if (Now().screen != analyzer_) {
            const std::string choice = analyzer_ == kSpectrum ? "shift+F2" : "shift+F1";
            if (Now().screen != kModeSelectionScreen && !Press("shift+F7")) return false;
            if (!session_.Press(choice + " RETURN settled")) return false;
        }
        return Press("shift+F1");
    }
    // The screen after the key: nothing left above an analyzer's frame,
    // the keys and readout rows drawn as the screen holds them, and, where
    // the key from the page below leaves the measurement running, the next
    // sweep's trace across the graph.
    void Whole(const State& s, bool measuring, std::vector<std::string>& faults) {
        if (!Plain(s)) faults.push_back("left " + Describe(s));
        if (measuring && !s.measuring) faults.push_back("the measurement does not run");
        if (measuring && s.measuring && Plain(s)) {
            if (!session_.Press("sweeps:1")) faults.push_back("no sweep follows");
            const fs::path png = session_.Root() / "cell.png";
            if (!session_.Shot(png)) {
                faults.push_back("no screenshot");
            } else {
                const std::vector<int> rows = TraceRows(png);
                const auto drawn =
                    std::count_if(rows.begin(), rows.end(), [](int r) { return r >= 0; });
                if (rows.empty() || drawn * 10 < static_cast<long>(rows.size()) * 9)
                    faults.push_back("the trace stands in " + std::to_string(drawn) + " of " +
                                     std::to_string(rows.size()) + " graph columns");
            }
        }
        std::string keys;
        int readout = 0;
        session_.OnUi([&] {
            keys = drawn_widgets::StaleKeys(session_.app());
            readout = drawn_widgets::StaleReadoutPixels(session_.app());
        });
        if (!keys.empty()) faults.push_back("keys that do not show their labels:" + keys);
        if (readout > 0)
            faults.push_back(std::to_string(readout) + " readout pixels differ from the rows");
    }

    static constexpr int kModeSelectionScreen = 0;
    int analyzer_;
    Session session_;
};

// A program run takes the pages under one menu key, at most kRunPages of
// them: a run gives up its waits a few minutes after its start.
constexpr int kRunPages = 3;

struct TableRun {
    int analyzer;
    int menu;  // the menu key whose pages the run takes
    int part;  // which kRunPages of them, from 0
    int parts;
};

// The pages under a menu key.
std::vector<Page> PagesUnder(int analyzer, int menu) {
    const std::string key = "shift+F" + std::to_string(menu);
    std::vector<Page> pages;
    for (const Page& page : PagesOf(analyzer))
        if (std::string(page.below).rfind(key, 0) == 0) pages.push_back(page);
    return pages;
}

void PrintTo(const TableRun& r, std::ostream* out) {
    *out << (r.analyzer == kSpectrum ? "spectrum" : "network") << " analyzer, menu key " << r.menu
         << ", part " << r.part + 1 << " of " << r.parts;
}

class PageKeyTable : public ::testing::TestWithParam<TableRun> {};

TEST_P(PageKeyTable, EveryKeyOpensWhatItOpensFromThePageBelow) {
    const TableRun r = GetParam();
    PageKeyRun run(r.analyzer, "page-keys");
    ASSERT_TRUE(run.Begin());
    int cells = 0;
    const std::vector<Page> pages = PagesUnder(r.analyzer, r.menu);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (static_cast<int>(i) / kRunPages != r.part) continue;
        const Page& page = pages[i];
        for (const Key& key : kKeys) {
            ++cells;
            for (const std::string& fault : run.Cell(page, key))
                ADD_FAILURE() << page.name << " x " << key.name << ": " << fault;
        }
    }
    EXPECT_GT(cells, 0);
    EXPECT_EQ(run.Finish(), 0);
}

std::vector<TableRun> Runs() {
    std::vector<TableRun> runs;
    for (int analyzer : {kSpectrum, kNetwork})
        for (int menu = 1; menu <= 6; ++menu) {
            const int count = static_cast<int>(PagesUnder(analyzer, menu).size());
            const int parts = (count + kRunPages - 1) / kRunPages;
            for (int part = 0; part < parts; ++part) runs.push_back({analyzer, menu, part, parts});
        }
    return runs;
}

std::string RunName(const ::testing::TestParamInfo<TableRun>& info) {
    static const char* const kMenus[] = {"",        "Frequency", "Bandwidth", "Amplitude",
                                         "Measure", "Marker",    "File"};
    return std::string(info.param.analyzer == kSpectrum ? "SpectrumAnalyzer" : "NetworkAnalyzer") +
           kMenus[info.param.menu] + "Pages" +
           (info.param.parts > 1 ? std::to_string(info.param.part + 1) : "");
}

INSTANTIATE_TEST_SUITE_P(Analyzers, PageKeyTable, ::testing::ValuesIn(Runs()), RunName);

}  // namespace
