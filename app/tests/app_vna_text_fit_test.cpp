// Every text of the network analyzer's cable list, distance-to-fault
// wizard and band list fits its control, in English and in Mandarin: the real program in
// this process on a distance-to-fault setup with a cable list file, each
// dialog opened by its keys, every label, field and list row measured with
// the control's own font against the control's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/message_box.h"
#include "app/tests/dialog_fit.h"
#include "app/tests/ink_clearance.h"
#include "app/tests/system_screens_support.h"
#include "app/tests/vna_program.h"
#include "core/res_string.h"
#include "dialogs/cable_list_dlg.h"
#include "dialogs/message_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "platform/text/utf.h"
#include "platform/window/messages.h"
#include "platform/window/paint.h"
#include "screens/vna/vna_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/text_widget.h"

using namespace system_screens;

namespace {

using dialog_fit::OpenDialog;

constexpr uint32_t kLanguageCommand = 32806;
constexpr uint32_t kTitle = 61249;  // the network analyzer's title
constexpr uint32_t kNoCableListText = 65003;

using vna_program::Replaced;

class VnaTextFit : public SystemScreens,
                   public dialog_fit::DialogFit,
                   public ::testing::WithParamInterface<int> {
  protected:
    // The next start comes up on the network analyzer's distance-to-fault
    // measurement, in the row's language.
    void StartOnDistanceToFault() {
        root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
        root.Write("FlashFX Disk/System/mode.txt", "1");
        const std::string backup = "FlashFX Disk/My Setups/Backup/";
        root.Write(backup + "Backup VNA.tws", Replaced(root.Read(backup + "Factory VNA.tws"),
                                                       "<measurement id = frequency sweep>",
                                                       "<measurement id = distance to fault>"));
    }
};

TEST_P(VnaTextFit, CableListAndWizard) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    root.Write("FlashFX Disk/My Lists/CableTypeSettings.csv",
               "Name,Vp,450,824,894,960,1000,1700,1920,2000,2500\n"
               "LMR-400 Ultra Flex Plenum,0.85,0.05,0.07,0.07,0.08,0.08,0.11,0.12,0.12,0.14\n"
               "RG-58,0.66,0.26,0.36,0.38,0.39,0.40,0.54,0.58,0.59,0.67\n");
    const std::string backup = "FlashFX Disk/My Setups/Backup/";
    root.Write(backup + "Backup VNA.tws",
               Replaced(root.Read(backup + "Factory VNA.tws"), "<measurement id = frequency sweep>",
                        "<measurement id = distance to fault>"));
    Probe(21, [&] { Check(OpenDialog(), "cable list"); });
    Probe(22, [&] { Check(OpenDialog(), "DTF wizard"); });
    Probe(23, [&] { Check(OpenDialog(), "band list"); });
    // The start's upload holds the keys back until the board answered it:
    // time for the board's thread. Then page 27 (M4), the cable page (S5),
    // its list (S1); back to page 27 and the wizard (S7); the frequency page
    // (M1) and its band list (S7).
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    ASSERT_EQ(Run(waits + "key F16\nkey F5\nkey F1\nwait 200\nkey F21\nkey ESCAPE\nkey F8\n"
                          "key F7\nwait 200\nkey F22\nkey ESCAPE\n"
                          "key F13\nkey F7\nwait 200\nkey F23\nkey ESCAPE\nquit\n"),
              0);
    EXPECT_EQ(checked, 3);
    EXPECT_GT(measured, 20);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// Without a cable chosen the distance-to-fault screen names no cable in
// the screens' language, as the string table gives it: the cable page's
// key, the row under the graph and the wizard's cable field, never the
// list's own name "None" in another language.
TEST_P(VnaTextFit, NoCableReadsInTheScreensLanguage) {
    StartOnDistanceToFault();
    std::string row, keys, field, none_row, none_key;
    Probe(21, [&] {
        // The table's texts while the program speaks its language.
        none_row = Utf8(LoadResString(64303));
        none_key = Utf8(LoadResString(658));
        auto* screen = dynamic_cast<CVnaMode*>(Current());
        ASSERT_NE(screen, nullptr);
        if (const CTextWidget* cell = screen->readout_panel()->GetCell(4, 0))
            row = Utf8(cell->GetValue());
        for (int k = 0; k < CSoftKeyMenu::kKeyCount; ++k)
            keys += Utf8(SoftKeyText(*screen, k)) + "|";
    });
    Probe(22, [&] {
        plat::CWnd* wizard = OpenDialog();
        ASSERT_NE(wizard, nullptr);
        if (plat::CWnd* name = wizard->GetDlgItem(1102)) field = Utf8(name->GetWindowText());
    });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    // Page 27 (M4) and the cable page (S5); back, and the wizard (S8, S7).
    ASSERT_EQ(Run(waits + "key F16\nkey F5\nwait 200\nkey F21\nkey F8\nkey F7\nwait 200\n"
                          "key F22\nkey ESCAPE\nquit\n"),
              0);
    EXPECT_EQ(row, none_row);
    EXPECT_NE(keys.find(none_key), std::string::npos) << keys;
    EXPECT_EQ(field, none_key);
    if (GetParam() == 4)
        for (const std::string& shown : {row, keys, field})
            EXPECT_EQ(shown.find("None"), std::string::npos) << shown;
}

// The calibration cell with the longest texts it shows: a one-port
// calibration, and the gain measurement's one- and two-port calibration
// with isolation, each at the lowest output power. Each fits its cell and
// covers no other text of the panel (the offset beside it above all).
TEST_P(VnaTextFit, CalibrationCellHoldsBothCalibrations) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    constexpr uint32_t kCalLabel = 1040, kOnePort = 64354, kTwoPort = 64355, kIsolation = 64356,
                       kDbm = 561, kOutput = 61341;
    constexpr int kCalibrationRow = 1;
    constexpr uint32_t kOffsetLabel = 219;
    int shown = 0;
    bool offset_shown = false;
    Probe(21, [&] {
        auto* vna = dynamic_cast<CVnaMode*>(Current());
        ASSERT_NE(vna, nullptr) << "not on the network analyzer";
        CReadoutPanel* panel = vna->readout_panel();
        CTextWidget* cell = panel->GetCell(kCalibrationRow, 0);
        ASSERT_NE(cell, nullptr);
        const core::Text suffix = u", -40.0 " + LoadResString(kDbm) + u" " + LoadResString(kOutput);
        const core::Text one = LoadResString(kOnePort);
        for (const core::Text& cal :
             {one, one + LoadResString(kTwoPort) + LoadResString(kIsolation)}) {
            cell->SetTexts(LoadResString(kCalLabel), cal + suffix);
            ++shown;
            DrawnTexts texts;
            panel->CollectTexts(texts);
            const std::string row = "row " + std::to_string(kCalibrationRow + 1) + " ";
            const auto in_row = [&](size_t i) { return texts[i].where.rfind(row, 0) == 0; };
            for (size_t i = 0; i < texts.size(); ++i)
                if (in_row(i)) Measure(texts[i].where, texts[i]);
            for (const text_overlap::Overlap& o : text_overlap::FindOverlaps(texts))
                if (in_row(o.first) || in_row(o.second))
                    failures.push_back(text_overlap::Describe(texts, o));
            for (const DrawnText& t : texts) offset_shown |= t.text == LoadResString(kOffsetLabel);
        }
    });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    ASSERT_EQ(Run(waits + "key F21\nquit\n"), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(offset_shown) << "the offset is not shown";
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// The network analyzer's values at their longest, as a user reaches them by
// keys: markers 1 and 2 with delta in each reflection unit (the amplitude
// page's Top and Bottom keys and the readouts), distance to fault in feet
// with the markers, and a cable of a 45-character name on the cable page,
// the distance-to-fault page and in the readout. Every key caption and
// readout text fits its box, and no readout text runs into another.
TEST_P(VnaTextFit, ReflectionUnitsFeetMarkersAndALongCableName) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    const std::string long_name = "LMR-400 Ultra Flex Plenum Direct Burial Wide5";
    ASSERT_EQ(long_name.size(), 45u);
    root.Write("FlashFX Disk/My Lists/CableTypeSettings.csv",
               "Name,Vp,450,824,894,960,1000,1700,1920,2000,2500\n" + long_name +
                   ",0.85,0.05,0.07,0.07,0.08,0.08,0.11,0.12,0.12,0.14\n");
    int looks = 0;
    core::Text cable_shown;
    // The delta readouts seen: one in each unit, and one in feet.
    std::vector<std::string> deltas;
    const auto look = [&](const std::string& where) {
        auto* vna = dynamic_cast<CVnaMode*>(Current());
        ASSERT_NE(vna, nullptr) << "not on the network analyzer at " << where;
        ++looks;
        CheckKeys(vna->soft_key_menu(), where + ", keys");
        DrawnTexts texts;
        vna->readout_panel()->CollectTexts(texts);
        for (const DrawnText& t : texts) {
            Measure(where + ", " + t.where, t);
            if (t.text.starts_with(u"LMR")) cable_shown = t.text;
            if (t.text.starts_with(u"M2-M1")) deltas.push_back(plat::to_utf8(t.text));
        }
        for (const text_overlap::Overlap& o : text_overlap::FindOverlaps(texts))
            failures.push_back(where + ", " + text_overlap::Describe(texts, o));
    };
    int unit = 0;
    Probe(21, [&] { look("reflection unit " + std::to_string(++unit)); });
    Probe(22, [&] { look("distance to fault in feet"); });
    Probe(23, [&] { look("cable page"); });
    Probe(24, [&] { look("distance-to-fault page"); });
    std::string script;
    for (int i = 0; i < 10; ++i) script += "wait 1000\n";
    // Markers (M5): marker 1 on (S2), marker 2 (S1) on (S2) with delta (S5).
    script += "key shift+F5\nkey F2\nkey F1\nkey F2\nkey F5\nwait 1500\n";
    // Each unit: amplitude (M3), units (S5), the unit (S1..S5), which shows
    // the amplitude page again.
    for (int u = 1; u <= 5; ++u)
        script += "key shift+F3\nkey F5\nkey F" + std::to_string(u) + "\nwait 1500\nkey F21\n";
    // Measure (M4), the measurement selection (S1), distance to fault (S2),
    // units feet (S4); the marker page (M5).
    script +=
        "key shift+F4\nkey F1\nkey F2\nwait 1500\nkey F4\nwait 1500\n"
        "key shift+F5\nwait 1500\nkey F22\n";
    // Measure (M4), the cable page (S5), its list (S1), the long name
    // (Down, Enter); back to the distance-to-fault page.
    script +=
        "key shift+F4\nkey F5\nkey F1\nwait 300\nkey DOWN\nkey RETURN\nwait 1500\n"
        "key F23\nkey ESCAPE\nwait 300\nkey F24\nquit\n";
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(looks, 8);
    EXPECT_EQ(unit, 5);
    ASSERT_GE(deltas.size(), 6u);
    EXPECT_TRUE(deltas.back().ends_with("ft")) << deltas.back();
    EXPECT_TRUE(cable_shown.ends_with(u"\u2026")) << plat::to_utf8(cable_shown);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// The cables chosen last belong to one run of the program: one chosen in
// an earlier run in this process does not stand first in the next run's
// cable list, above the dashes, where Down and Enter would pick the dashes.
TEST_F(SystemScreens, ARunStartsWithNoCablesChosenLast) {
    root.Write("FlashFX Disk/System/mode.txt", "1");
    RecentCableIds::Get().Record(1);
    size_t recent = RecentCableIds::kMax + 1;
    Probe(21, [&] { recent = RecentCableIds::Get().Count(); });
    ASSERT_EQ(Run("key F21\nquit\n"), 0);
    EXPECT_EQ(recent, 0u);
}

// A device root whose cable list file was removed: the cable page's list
// key and the wizard's cable key each say so in one message, which fits its
// box, instead of opening an empty list.
TEST_P(VnaTextFit, WithoutACableListTheCableKeysSaySo) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    std::filesystem::remove(root.path() / "FlashFX Disk/My Lists/CableTypeSettings.csv");
    const std::string backup = "FlashFX Disk/My Setups/Backup/";
    root.Write(backup + "Backup VNA.tws",
               Replaced(root.Read(backup + "Factory VNA.tws"), "<measurement id = frequency sweep>",
                        "<measurement id = distance to fault>"));
    // Messages are shown on the user-interface thread, which the script
    // waits for.
    std::vector<core::Text> messages;
    SetMessageBoxObserver([&](const std::u16string& text, uint32_t) { messages.push_back(text); });
    core::Text notice;
    bool list_opened = false;
    const auto look = [&](const std::string& where) {
        plat::CWnd* dlg = OpenDialog();
        if (auto* list = dynamic_cast<CCableListDlg*>(dlg)) {
            // Closed here, so that the keys after it reach the screen.
            list_opened = true;
            list->EndDialog(plat::IDCANCEL);
        }
        if (dynamic_cast<CMessageDlg*>(dlg)) Check(dlg, where);
        notice = LoadResString(kNoCableListText);
    };
    Probe(21, [&] { look("cable page"); });
    Probe(22, [&] { look("DTF wizard"); });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    // The cable page's list key (M4, S5, S1), then the wizard (S8, S7) and
    // its cable key (S1); each notice closed with Enter.
    const int status = Run(waits +
                           "key F16\nkey F5\nkey F1\nwait 200\nkey F21\nkey RETURN\n"
                           "wait 200\nkey F8\nkey F7\nwait 200\nkey F1\nwait 200\nkey F22\n"
                           "key RETURN\nwait 200\nkey ESCAPE\nquit\n");
    SetMessageBoxObserver(nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(list_opened) << "an empty cable list opened";
    EXPECT_EQ(messages, (std::vector<core::Text>{notice, notice}));
    // Both boxes hold the keys while they are open (the wizard under the
    // second one takes none), so each is looked at.
    EXPECT_EQ(checked, 2) << "a message that was not looked at";
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// A fresh device root ships a cable list: the distance-to-fault cable
// page's list key opens it with "None" and one row for each line of the
// file after its header (the file read here by the test's own reading of
// its commas), each with the file's name and velocity factor in per cent;
// every row fits the list.
TEST_P(VnaTextFit, AFreshRootListsTheShippedCables) {
    StartOnDistanceToFault();
    std::vector<std::u16string> expected;  // each row's start: name and velocity factor
    {
        std::istringstream lines(root.Read("FlashFX Disk/My Lists/CableTypeSettings.csv"));
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
            ASSERT_EQ(fields.size(), 11u) << line;
            const int percent_tenths = static_cast<int>(std::lround(std::stod(fields[1]) * 1000));
            expected.push_back(plat::from_utf8("  " + fields[0] + "\t" +
                                               std::to_string(percent_tenths / 10) + "." +
                                               std::to_string(percent_tenths % 10) + "%\t"));
        }
    }
    ASSERT_GE(expected.size(), 4u);
    std::vector<std::u16string> rows;
    Probe(21, [&] {
        auto* list = dynamic_cast<CCableListDlg*>(OpenDialog());
        ASSERT_NE(list, nullptr) << "no cable list opened";
        Check(list, "cable list");
        for (int i = 0; i < list->GetList().GetCount(); ++i)
            rows.push_back(list->GetList().GetText(i));
        list->EndDialog(plat::IDCANCEL);
    });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    ASSERT_EQ(Run(waits + "key F16\nkey F5\nkey F1\nwait 200\nkey F21\nquit\n"), 0);
    ASSERT_EQ(rows.size(), expected.size() + 1) << "None and one row a cable";
    EXPECT_TRUE(rows[0].starts_with(u"  None\t"));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(rows[i + 1].starts_with(expected[i]))
            << plat::to_utf8(rows[i + 1]) << " / " << plat::to_utf8(expected[i]);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// A language change while the file manager is open (file menu, recall)
// opens it anew, so its list speaks the new language too; the screen's
// title follows.
TEST_F(SystemScreens, TheNetworkAnalyzersFileManagerOpensAgainInTheNewLanguage) {
    root.Write("FlashFX Disk/System/language.txt", "9");
    root.Write("FlashFX Disk/System/mode.txt", "1");
    const auto manager = [] { return dynamic_cast<CSetupSelectDlg*>(OpenDialog()); };
    // The open list is marked; a list opened anew does not carry the mark.
    const std::u16string mark = u"opened before the change";
    bool opened = false, reopened = false;
    std::u16string english_title, mandarin_title;
    Probe(21, [&] {
        if (CSetupSelectDlg* d = manager()) {
            opened = true;
            d->SetWindowText(mark);
        }
        english_title = LoadResString(kTitle);
        app.GetMainFrame()->SendMessage(plat::WM_COMMAND, kLanguageCommand, 4);
    });
    Probe(22, [&] {
        const CSetupSelectDlg* d = manager();
        reopened = d && d->GetWindowText() != mark;
        mandarin_title = LoadResString(kTitle);
    });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    ASSERT_EQ(Run(waits + "key F18\nkey F4\nwait 200\nkey F21\nwait 200\nkey F22\nquit\n"), 0);
    ASSERT_TRUE(opened) << "the file manager did not open";
    EXPECT_TRUE(reopened) << "the file manager was not opened anew";
    EXPECT_NE(mandarin_title, english_title);
}

// The frequency entry shows its longest texts whole: the span's upper
// limit in GHz ("3.275000000", reached by Up from a typed 5) and a
// typed "0.999999998"; cut, they would read as another number. Each is
// measured against its field and found drawn whole, first digit included,
// in a screenshot.
TEST_P(VnaTextFit, FrequencyEntryShowsWholeValues) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    struct Field {
        std::u16string text;
        plat::Rect box;  // on the screen
        plat::Font font;
    };
    std::vector<Field> fields;
    const auto look = [&](const std::string& name) {
        plat::CWnd* dialog = OpenDialog();
        Check(dialog, name);
        plat::CWnd* edit = dialog ? dialog->GetDlgItem(1139) : nullptr;
        if (edit) fields.push_back({edit->GetWindowText(), edit->GetWindowRect(), edit->GetFont()});
    };
    Probe(21, [&] { look("stop at its limit"); });
    Probe(22, [&] { look("stop typed"); });
    const auto shot = [&](int n) {
        return "shot " + (root.path() / ("entry" + std::to_string(n) + ".png")).string() + "\n";
    };
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    ASSERT_EQ(Run(waits + "key F13\nkey F4\nkey 5\nkey UP\nwait 200\nkey F21\n" + shot(0) +
                  "key ESCAPE\nkey F4\nkey 0\nkey POINT\nkey 9\nkey 9\nkey 9\nkey 9\nkey 9\nkey 9\n"
                  "key 9\nkey 9\nkey 8\nwait 200\nkey F22\n" +
                  shot(1) + "key ESCAPE\nquit\n"),
              0);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].text, u"3.275000000");
    EXPECT_EQ(fields[1].text, u"0.999999998");
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const Screen shot =
            specan_screen::ReadPng(root.path() / ("entry" + std::to_string(i) + ".png"));
        ASSERT_FALSE(shot.bytes.empty()) << i;
        // The colours the text is drawn in, read inside the field's frame
        // where the text begins: the most common one is the text's
        // background (the field's or the selection's), the one farthest
        // from it the text's own.
        const plat::Rect start = f.box.inflate(-4, -4).intersect(
            {f.box.left, f.box.top, f.box.left + f.box.width() / 2, f.box.bottom});
        std::map<std::tuple<int, int, int>, int> counts;
        for (int y = start.top; y < start.bottom; ++y)
            for (int x = start.left; x < start.right; ++x) {
                const Rgb p = shot.At(x, y);
                ++counts[{p.r, p.g, p.b}];
            }
        const auto common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
        const Rgb fill{static_cast<uint8_t>(std::get<0>(common)),
                       static_cast<uint8_t>(std::get<1>(common)),
                       static_cast<uint8_t>(std::get<2>(common))};
        Rgb ink = fill;
        int farthest = 0;
        for (int y = start.top; y < start.bottom; ++y)
            for (int x = start.left; x < start.right; ++x) {
                const Rgb p = shot.At(x, y);
                const int d =
                    std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b);
                if (d > farthest) farthest = d, ink = p;
            }
        const auto colour = [](Rgb c) { return static_cast<COLORREF>(c.r | c.g << 8 | c.b << 16); };
        EXPECT_TRUE(Shows(shot, Render(f.text, f.font, colour(ink), colour(fill)), f.box))
            << plat::to_utf8(f.text) << " is not drawn whole in its field";
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// The soft keys with the longest values they show, read off the screen:
// the amplitude page with the bottom and the offset at -100.00 dB, the
// frequency page with the factory sweep's centre, 1.9625 GHz. Every key's
// caption keeps at least three pixels of the key's face between its letters
// and the frame, and reads whole.
TEST_P(VnaTextFit, SoftKeyCaptionsKeepClearOfTheirFrames) {
    constexpr int kLeastGap = 3;
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "1");
    std::vector<std::string> captions;
    const auto look = [&](const std::string& page) {
        auto* screen = dynamic_cast<CVnaMode*>(Current());
        ASSERT_NE(screen, nullptr);
        const plat::Bitmap shot = plat::screen_snapshot();
        CheckKeys(screen->soft_key_menu(), page);
        for (int k = 0; k < 8; ++k) {
            CReadoutBox* key = screen->soft_key_menu()->Key(k);
            ASSERT_NE(key, nullptr);
            const core::Text caption = SoftKeyText(*screen, k);
            captions.push_back(Utf8(caption));
            const int gap = ink_clearance::LeastGap(shot, key->GetOuterRect());
            // A blank key draws nothing.
            if (caption.find_first_not_of(u' ') != core::Text::npos && gap < kLeastGap)
                failures.push_back(page + " key " + std::to_string(k + 1) + " " +
                                   text_overlap::Quoted(caption) + ": " + std::to_string(gap) +
                                   " px from its frame");
        }
    };
    Probe(21, [&] { look("amplitude page"); });
    Probe(22, [&] { look("frequency page"); });
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait 1000\n";
    // The amplitude page (M3): bottom (S3) -100 dB, offset (S4) -100 dB.
    ASSERT_EQ(
        Run(waits + "key shift+F3\nkey F3\nkey MINUS\nkey 1\nkey 0\nkey 0\nkey RETURN\n"
                    "key shift+F3\nkey F4\nkey MINUS\nkey 1\nkey 0\nkey 0\nkey RETURN\n"
                    "key shift+F3\nwait 300\nkey F21\nkey shift+F1\nwait 300\nkey F22\nquit\n"),
        0);
    const auto shown = [&](const std::string& value) {
        return std::any_of(captions.begin(), captions.end(),
                           [&](const std::string& c) { return c.ends_with("\n" + value); });
    };
    EXPECT_TRUE(shown("-100.00 dB")) << "no key shows -100.00 dB";
    EXPECT_TRUE(shown("1.9625 GHz")) << "no key shows 1.9625 GHz";
    EXPECT_TRUE(failures.empty()) << failures.size() << " captions:\n" << Report();
}

INSTANTIATE_TEST_SUITE_P(Languages, VnaTextFit, ::testing::Values(9, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 9 ? "English" : "Mandarin");
                         });

}  // namespace
