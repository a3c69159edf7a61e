// One state reached by two roads shows and saves the same: every screen
// entered at the start, from the mode selection, from its own menus, after
// a setup recall and on return from the tools, help, full screen and a
// dialog; every measurement function in continuous sweep and after a
// single sweep; in English and Mandarin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/road_pair.h"

using namespace road_pair;

namespace {

class RoadPairs : public ::testing::TestWithParam<Row> {};

TEST_P(RoadPairs, ShowTheSameScreen) {
    Check(GetParam());
}

// A screen: its start number, the keys that choose it on the mode
// selection, another of its measurements and back by its own menus, and
// its factory setup recalled in the setup manager.
struct Screen {
    const char* name;
    int start;
    const char* chosen;
    const char* menu;
    const char* recall;
    std::vector<std::string> skip;
};

// Each screen entered by another road than at the start, its first page
// brought up at the end of both roads.
std::vector<Row> Entries() {
    const Screen screens[] = {
        {"spectrum analyzer",
         2,
         "shift+F2 RETURN",
         "shift+F4 F7 F1 sweeps:1 shift+F4 F8",
         "F20 F3",
         {}},
        {"network analyzer",
         1,
         "shift+F1 RETURN",
         "shift+F4 F4 sweeps:1 shift+F4 F1",
         "F20 DOWN F3",
         {}},
    };
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const Screen& s : screens) {
            const std::pair<const char*, std::string> entries[] = {
                {"from the mode selection", s.chosen},
                {"by its own menus", s.menu},
                {"after a setup recall", s.recall},
                {"back from the tools", "shift+F6 F7 ESCAPE"},
                {"back from help", "shift+F6 F8 ESCAPE"},
                {"back from a dialog", "shift+F1 F3 ESCAPE"},
            };
            for (const auto& [name, keys] : entries)
                rows.push_back(
                    {.name = std::string(s.name) + " " + name,
                     .language = language,
                     .scene = QuietScene(),
                     .a = {s.start, "shift+F1"},
                     .b = {keys == s.chosen ? kModeSelection : s.start, keys + " shift+F1"},
                     .skip = s.skip});
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Entries, RoadPairs, ::testing::ValuesIn(Entries()), TestName);

// The spectrum analyzer's functions by their Measure menu keys, each in
// continuous sweep and after a single sweep that a manual trigger started:
// the results and the saved file agree.
std::vector<Row> SingleSweeps() {
    return SingleSweepRows({{"general", "shift+F4 F8"},
                            {"time domain", "shift+F4 F4 F1"},
                            {"field strength", "shift+F4 F5 F1"},
                            {"interference ratio", "shift+F4 F7 F1"},
                            {"occupied bandwidth", "shift+F4 F1 F1"}});
}

INSTANTIATE_TEST_SUITE_P(SingleSweep, RoadPairs, ::testing::ValuesIn(SingleSweeps()), TestName);

// Escape on a page under the file menu (the trace log, the screen image and
// the help page) returns to the file menu whole: its soft keys, its hint
// and its menu key, as the file menu key shows them.
std::vector<Row> FilePageEscapes() {
    std::vector<Row> rows;
    const std::pair<const char*, int> screens[] = {{"spectrum analyzer", 2},
                                                   {"network analyzer", 1}};
    const std::pair<const char*, const char*> pages[] = {
        {"trace log", "F3"}, {"screen image", "F6"}, {"help", "F8"}};
    for (int language : {kEnglish, kMandarin})
        for (const auto& [screen, start] : screens)
            for (const auto& [page, key] : pages)
                rows.push_back({.name = std::string(screen) + " escape from the " + page + " page",
                                .language = language,
                                .scene = QuietScene(),
                                .a = {start, "shift+F6"},
                                .b = {start, std::string("shift+F6 ") + key + " ESCAPE"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(FilePages, RoadPairs, ::testing::ValuesIn(FilePageEscapes()), TestName);

}  // namespace
