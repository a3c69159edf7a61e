// The power meter reached by every road a user takes to a state, in English
// and in Mandarin: every sensor family under every page key that changes the
// display shows each detail value under its own heading, and Tools or Help
// leave a tools screen drawn as the one reached from the mode selection.
// Expected values come from the scene in closed form: a sensor at 10 dBm
// into a load of 20 dB return loss with a crest factor of 1.76 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/power_run.h"
#include "app/tests/specan_screen.h"
#include "core/res_string.h"
#include "screens/system/tools_mode.h"

namespace {

using namespace power_test;

constexpr double kLevelDbm = 10, kReturnLossDb = 20, kCrestDb = 1.76;

// The lines of a drawn text.
std::vector<std::string> LinesOf(const core::Text& text) {
    std::vector<std::string> lines;
    std::istringstream in(Utf8(text));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A heading line's name: its text up to the colon (either language's).
std::string NameOf(std::string line) {
    for (const char* colon : {":", "\xEF\xBC\x9A"})
        if (const size_t at = line.rfind(colon); at != std::string::npos && at + 3 >= line.size())
            line.erase(at);
    return line;
}

// What a heading names, by its English and Mandarin texts, and what its line
// of the column reads: a power (then its line reads watts and the line under
// it, which has no heading, dBm), or a text matching a pattern.
struct Named {
    const char* english;
    const char* mandarin;
    double dbm;           // a power's level; NaN for a text
    const char* pattern;  // the text's
};

const Named kNamed[] = {
    {"Forward", "\xE6\xAD\xA3\xE5\x90\x91", kLevelDbm, nullptr},
    {"Peak", "\xE5\xB3\xB0\xE5\x80\xBC", kLevelDbm + kCrestDb, nullptr},
    {"Reflected", "\xE5\x8F\x8D\xE5\xB0\x84", kLevelDbm - kReturnLossDb, nullptr},
    {"Burst", "\xE7\xAA\x81\xE5\x8F\x91", kLevelDbm, nullptr},
    {"Offset", "\xE5\x81\x8F\xE7\xA7\xBB", NAN, "0\\.0 dB"},
    // A range: one of the 1, 1.5, 2.5, 5 steps of a decade in a power unit
    // (none before a peak or terminating sensor's range is chosen).
    {"Range", "\xE9\x87\x8F\xE7\xA8\x8B", NAN,
     "((1|1\\.5|2\\.5|5|10|15|25|50|100|150|250|500) +(\xC2\xB5|m|k|K|M)?W *)?"},
    {"Duty", "\xE5\x8D\xA0\xE7\xA9\xBA\xE6\xAF\x94", NAN, "[0-9]+(\\.[0-9])? % \\((A|M)\\)"},
    {"Filter", "\xE6\xBB\xA4\xE6\xB3\xA2", NAN, "10 MHz"},
    {"VSWR", "VSWR", NAN, "1\\.22"},
    {"Ret. Loss", "\xE5\x9B\x9E\xE6\xB3\xA2\xE6\x8D\x9F\xE8\x80\x97", NAN, "-20\\.0 dB"},
    {"Rho", "\xE5\x8F\x8D\xE5\xB0\x84\xE7\xB3\xBB\xE6\x95\xB0", NAN, "0\\.10"},
    {"Match Eff.", "\xE5\x8C\xB9\xE9\x85\x8D\xE6\x95\x88\xE7\x8E\x87", NAN, "99\\.0 %"},
    {"Refl. %", "\xE5\x8F\x8D\xE5\xB0\x84 %", NAN, "1\\.0 %"},
    {"Match Off.", "\xE5\x8C\xB9\xE9\x85\x8D\xE5\x81\x8F\xE7\xA7\xBB", NAN, "0\\.0 dB"},
    {"Crest", "\xE6\xB3\xA2\xE5\xB3\xB0\xE5\x9B\xA0\xE6\x95\xB0", NAN, "1\\.8 dB"},
    // The CCDF and its limit: in the CCDF display only.
    {"CCDF", "CCDF", NAN, "([0-9]+\\.[0-9] %)?"},
    {"CCDF Lim.", "CCDF\xE9\x99\x90\xE5\x80\xBC", NAN, "([0-9]+\\.[0-9] W)?"},
    {"Probe", "\xE6\x8E\xA2\xE5\xA4\xB4", NAN, "KRM|K4"},
};

const Named* Find(const std::string& name) {
    for (const Named& n : kNamed)
        if (name == n.english || name == n.mandarin) return &n;
    return nullptr;
}

double DbmOf(const std::string& text, bool in_dbm) {
    double number = NAN;
    char unit[16] = {};
    if (std::sscanf(text.c_str(), " %lf %15s", &number, unit) != 2) return NAN;
    if (in_dbm) return std::string(unit) == "dBm" ? number : NAN;
    const double w = number * WattsPerUnit(unit);
    return w > 0 && std::string(unit).find("dB") == std::string::npos ? 10 * std::log10(w) + 30
                                                                      : NAN;
}

// Each line of the column under `heading` against what its name says; the
// faults found, one a line.
std::string Mismatches(const core::Text& heading, const core::Text& column, double accuracy) {
    const std::vector<std::string> names = LinesOf(heading), values = LinesOf(column);
    std::string faults;
    auto fault = [&](size_t i, const std::string& what) {
        faults += "line " + std::to_string(i) + " \"" + (i < values.size() ? values[i] : "") +
                  "\" under \"" + (i < names.size() ? names[i] : "") + "\": " + what + "\n";
    };
    for (size_t i = 0; i < std::max(names.size(), values.size()); ++i) {
        const std::string value = i < values.size() ? values[i] : "";
        const std::string name = i < names.size() ? NameOf(names[i]) : "";
        // The dBm line of the power above it.
        if (name.empty() && i > 0 && i - 1 < names.size()) {
            const Named* above = Find(NameOf(names[i - 1]));
            if (above && !std::isnan(above->dbm)) {
                if (!(std::fabs(DbmOf(value, true) - above->dbm) <= accuracy))
                    fault(i, "not " + std::to_string(above->dbm) + " dBm");
                continue;
            }
        }
        const Named* named = Find(name);
        if (!named) {
            if (!value.empty()) fault(i, "a value under no heading of its own");
        } else if (!std::isnan(named->dbm)) {
            if (!(std::fabs(DbmOf(value, false) - named->dbm) <= accuracy))
                fault(i, "not " + std::to_string(named->dbm) + " dBm in watts");
        } else if (!std::regex_match(value, std::regex(named->pattern))) {
            fault(i, std::string("not ") + named->pattern);
        }
    }
    return faults;
}

// The words of a caption that are English ones: runs of two letters or more
// of the Latin alphabet, the names kept in every language left out.
std::string EnglishWords(const std::string& text) {
    static const std::regex kWord("[A-Za-z]{2,}");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), kWord), end; it != end; ++it)
        if (it->str() != "VSWR" && it->str() != "CCDF") out += it->str() + " ";
    return out;
}

struct FamilyCase {
    const char* name;
    const char* com1;
    const char* usb;
    const char* model;
    int type;
    // The keys that change the display, each a menu key and its page's soft
    // keys (the entries, zeroing, files and Tools are left out).
    std::vector<std::pair<const char*, const char*>> pages;
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << c.name;
}

const std::pair<const char*, const char*> kTypeAndUnits[] = {{"F13", "F1 F2 F3 F4 F5 F6 F7 F8"},
                                                             {"F14", "F1 F2 F3 F4 F5 F6 F7 F8"}};

const FamilyCase kFamilies[] = {
    {"ThroughLineK610",
     "K610",
     "none",
     "K610",
     1,
     {kTypeAndUnits[0], kTypeAndUnits[1], {"F15", "F1 F2 F3 F4 F7 F8"}}},
    {"ThroughLineK610M",
     "K610M",
     "none",
     "K610M",
     3,
     {kTypeAndUnits[0], kTypeAndUnits[1], {"F15", "F2 F3 F4 F7 F8"}}},
    {"TerminatingK615", "K615", "none", "K615", 5, {{"F15", "F3 F4 F8 F8 F2 F5 F6 F7"}}},
    {"PeakK630",
     "K630",
     "none",
     "K630",
     6,
     {kTypeAndUnits[0], kTypeAndUnits[1], {"F15", "F3 F4 F4 F7 F8"}}},
    {"PeakK640",
     "none",
     "K640",
     "K640",
     18,
     {kTypeAndUnits[0], kTypeAndUnits[1], {"F15", "F3 F4 F4 F7 F8"}}},
};

struct Language {
    const char* name;
    const char* file;  // language.txt
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const Language& c, std::ostream* os) {
    *os << c.name;
}
const Language kLanguages[] = {{"English", "9"}, {"Mandarin", "4"}};

class PowerHeadings : public ::testing::TestWithParam<std::tuple<FamilyCase, Language>> {};

TEST_P(PowerHeadings, EveryValueStandsUnderItsOwnHeadingAfterEveryPageKey) {
    const auto& [c, language] = GetParam();
    PowerRun run(std::string("power-headings-") + c.name + "-" + language.name,
                 Scene(c.com1, c.usb, kLevelDbm), "virtual");
    ASSERT_TRUE(run.ImageOk());
    run.root().Write("FlashFX Disk/System/language.txt", language.file);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Attached(c.type));
    run.ReadsWatts(std::pow(10.0, (kLevelDbm - 30) / 10), c.model);
    // Three digits of a watt text, the tenth of a dBm text.
    const double accuracy = sim::sensor_spec(c.model).accuracy_db + 0.05 + 0.05;
    int shots = 0;
    auto check = [&](const std::string& keys) {
        run.Type(keys);
        run.Shot("keys" + std::to_string(++shots));
        const DrawnTexts drawn = run.Drawn();
        std::vector<const DrawnText*> headings, columns;
        for (const DrawnText& d : drawn) {
            if (d.where == "heading") headings.push_back(&d);
            if (d.where == "column") columns.push_back(&d);
        }
        ASSERT_EQ(headings.size(), 3u) << keys;
        ASSERT_EQ(columns.size(), 3u) << keys;
        if (std::string(language.name) == "Mandarin") {
            for (const DrawnText& d : drawn) {
                if (d.where != "title" && d.where != "left caption" && d.where != "right caption")
                    continue;
                EXPECT_EQ(EnglishWords(Utf8(d.text)), "")
                    << d.where << " \"" << Utf8(d.text) << "\" after " << keys;
            }
        }
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Mismatches(headings[i]->text, columns[i]->text, accuracy), "")
                << "column " << i + 1 << " after " << keys << "\nheadings:\n"
                << Utf8(headings[i]->text) << "\ncolumn:\n"
                << Utf8(columns[i]->text);
    };
    check("");
    for (const auto& [menu, softs] : c.pages) {
        std::istringstream in(softs);
        for (std::string soft; in >> soft;) check(std::string(menu) + " " + soft);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, PowerHeadings,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::ValuesIn(kLanguages)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace

namespace {

// Tools (M6 S7) and Help (M6 S8) from the power meter draw the tools screen
// as the mode selection's Tools key (MODE, then M5) does: pixel for pixel
// below the title bar (whose clock moves on), where the power meter's big
// reading, hint line and soft keys stood.
struct ToolsRoad {
    const char* name;
    const char* keys;
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const ToolsRoad& c, std::ostream* os) {
    *os << c.name;
}

class PowerToTools : public ::testing::TestWithParam<std::tuple<ToolsRoad, Language>> {};

TEST_P(PowerToTools, TheToolsScreenIsTheOneTheModeSelectionShows) {
    const auto& [road, language] = GetParam();
    PowerRun run(std::string("power-tools-") + road.name + "-" + language.name,
                 Scene("none", "K640", kLevelDbm), "virtual");
    ASSERT_TRUE(run.ImageOk());
    run.root().Write("FlashFX Disk/System/language.txt", language.file);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Attached(18));
    auto tools_shot = [&](const std::string& keys, const std::string& name) {
        run.Type(keys);
        EXPECT_TRUE(run.Await([&] { return run.CurrentModeId() == CToolsMode::kModeId; })) << keys;
        return specan_screen::ReadPng(run.Shot(name));
    };
    const specan_screen::Screen from_meter = tools_shot(road.keys, "from-meter");
    ASSERT_TRUE(run.Await([&] { return run.CurrentModeId() == CToolsMode::kModeId; }));
    run.Type("F19");
    ASSERT_TRUE(run.Await([&] { return run.CurrentModeId() != CToolsMode::kModeId; }));
    const specan_screen::Screen from_selection = tools_shot("F17", "from-selection");
    ASSERT_FALSE(from_meter.bytes.empty());
    ASSERT_FALSE(from_selection.bytes.empty());
    // The information box's values of the moment (temperature, free storage
    // and memory of the host, battery), read anew each time it opens.
    const plat::Rect of_the_moment{540, 188, 700, 330};
    int differing = 0, first_x = -1, first_y = -1;
    for (int y = 30; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (!of_the_moment.contains({x, y}) &&
                !(from_meter.At(x, y) == from_selection.At(x, y)) && differing++ == 0) {
                first_x = x;
                first_y = y;
            }
    EXPECT_EQ(differing, 0) << "first at (" << first_x << ", " << first_y << ")";
}

INSTANTIATE_TEST_SUITE_P(Keys, PowerToTools,
                         ::testing::Combine(::testing::Values(ToolsRoad{"Tools", "F18 F7"},
                                                              ToolsRoad{"Help", "F18 F8"}),
                                            ::testing::ValuesIn(kLanguages)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
