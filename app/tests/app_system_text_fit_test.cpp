// Every text of the mode list and of the tools screen's two information
// boxes fits its control, in English and in Mandarin: the real program in
// this process, each box open with what it shows on the simulated unit, every
// label, field, list title and list row measured with the control's own font
// against the control's rectangle.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/tests/dialog_fit.h"
#include "app/tests/ink_clearance.h"
#include "app/tests/system_screens_support.h"
#include "core/res_string.h"
#include "dialogs/about_gps_dlg.h"
#include "dialogs/instrument_dlg.h"
#include "dialogs/quick_help_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "dialogs/system_info_dlg.h"
#include "platform/framework/list_box.h"
#include "platform/gfx/artwork.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "screens/measurement_base.h"
#include "screens/power/power_meter_mode.h"
#include "screens/power/power_meter_readout.h"
#include "screens/system/setup_mode.h"
#include "widgets/readout_panel.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/text_fit.h"
#include "widgets/text_widget.h"
#include "widgets/title_bar.h"

using namespace system_screens;

namespace {

class SystemTextFit : public SystemScreens,
                      public dialog_fit::DialogFit,
                      public ::testing::WithParamInterface<int> {};

TEST_P(SystemTextFit, ModeListAndInformationBoxes) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    core::Text yes_text;
    Probe(21, [&] { Check(ModeSelect()->GetModeDialog(), "mode list"); });
    Probe(22, [&] { Check(Tools()->GetPopup(), "system box"); });
    Probe(23, [&] { Check(Tools()->GetPopup(), "GPS box"); });
    Probe(24, [&] { yes_text = LoadResString(958); });
    // The GPS box in both position formats and in feet.
    ASSERT_EQ(Run("wait 1500\nkey F21\nkey F17\nwait 300\nkey F22\nkey F14\nwait 3000\nkey F23\n"
                  "key F2\nwait 100\nkey F23\nkey F1\nwait 100\nkey F23\nkey F24\nquit\n"),
              0);
    // The language is the one asked for: Mandarin's "Yes" is not English.
    EXPECT_EQ(yes_text == u"Yes", GetParam() == 9) << plat::to_utf8(yes_text);
    EXPECT_EQ(checked, 5);
    EXPECT_GT(measured, 60);
    std::string report;
    for (const std::string& f : failures) report += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << report;
}

// The setup manager's copies with the USB drive: the copy-file dialog over
// the drive's setup folder with its soft keys, the question before a setup
// is replaced and the message naming a file that could not be copied (the
// flash file is read-only).
TEST_P(SystemTextFit, SetupCopyDialogs) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    const std::string setup = root.Read("FlashFX Disk/My Setups/Backup/Factory SA.tws");
    root.Write("Hard Disk/My Setups/Site 7 antenna feed north.tws", setup);
    root.Write("FlashFX Disk/My Setups/Site 7 antenna feed north.tws", setup);
    fs::permissions(root.path() / "FlashFX Disk/My Setups/Site 7 antenna feed north.tws",
                    fs::perms::owner_read);
    Probe(21, [&] {
        Check(dialog_fit::OpenDialog(), "copy file");
        CheckKeys(Current() ? Current()->soft_key_menu() : nullptr, "copy file keys");
    });
    Probe(22, [&] { Check(dialog_fit::OpenDialog(), "replace question"); });
    Probe(23, [&] { Check(dialog_fit::OpenDialog(), "copy failed"); });
    // Setup, manage, copy from USB; the file; copy, Yes; the message.
    ASSERT_EQ(Run("wait 1500\nkey F20\nkey F5\nkey F3\nkey F21\nkey DOWN\nkey F6\nkey F22\n"
                  "key RETURN\nkey F23\nkey RETURN\nquit\n"),
              0);
    EXPECT_EQ(checked, 3);
    EXPECT_GT(measured, 12);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// The setup list with the longest names a user meets: a long name the user
// typed, shown shortened in its middle, and the name quick save gives, which
// reads whole in the list and in the spectrum analyzer's title bar once
// recalled.
TEST_P(SystemTextFit, SetupListAndSetupNames) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    const std::string setup = root.Read("FlashFX Disk/My Setups/Backup/Factory SA.tws");
    root.Write("FlashFX Disk/My Setups/Site 7 antenna feed north tower sector three west.tws",
               setup);
    std::string quick;
    Probe(21, [&] {
        auto* screen = dynamic_cast<CSetupMode*>(Current());
        CSetupSelectDlg* list = screen ? screen->GetSelectDialog() : nullptr;
        ASSERT_NE(list, nullptr);
        Check(list, "setup list");
        for (int row = 0; row < list->List().GetItemCount(); ++row) {
            const core::Text name = list->List().GetRowText(row, 0);
            if (name.rfind(u"General SA(", 0) != 0) continue;
            quick = plat::to_utf8(name);
            EXPECT_EQ(list->List().GetItemText(row, 0), name) << "the quick save's name is cut";
        }
    });
    Probe(22, [&] {
        CFileLabelPanel* bar = Current() ? Current()->file_label_panel() : nullptr;
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->GetSetupWidget(), nullptr);
        DrawnTexts texts;
        bar->GetSetupWidget()->CollectTexts(texts);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(plat::to_utf8(texts[1].text), quick) << "the title bar shows the name whole";
        for (const DrawnText& t : texts) Measure("title bar setup " + t.where, t);
        ++checked;
    });
    // Setup, quick save; the list; the quick-saved setup (third row) recalled.
    ASSERT_EQ(Run("wait 1500\nkey F20\nkey F1\nkey F21\nkey DOWN\nkey DOWN\nkey F3\n"
                  "wait 1500\nkey F22\nquit\n"),
              0);
    EXPECT_EQ(checked, 2);
    EXPECT_NE(quick, "");
    EXPECT_GE(measured, 18);  // four rows of four columns, label and name
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// A setup named with capitals that carry marks above them, recalled by
// keys: the title bar shows its name, and a readout cell one row high the
// name and a label, with every pixel of the letters, the marks over Ä, Ö,
// Ü and Å included, read off the screen.
TEST_P(SystemTextFit, MarksAboveCapitalsShowInTheTextCells) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    const std::string name = "ÄÖÜ Größe Å";
    root.Write("FlashFX Disk/My Setups/" + name + ".tws",
               root.Read("FlashFX Disk/My Setups/Backup/Factory SA.tws"));
    Probe(22, [&] {
        CFileLabelPanel* bar = Current() ? Current()->file_label_panel() : nullptr;
        ASSERT_NE(bar, nullptr);
        CTextWidget* setup = bar->GetSetupWidget();
        ASSERT_NE(setup, nullptr);
        const plat::Bitmap shot = plat::screen_snapshot();
        DrawnTexts texts;
        setup->CollectTexts(texts);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(plat::to_utf8(texts[1].text), name);
        // The cell's own fill: its last column, right of the name.
        const COLORREF fill = shot.pixel(setup->GetRect().right - 1, setup->GetRect().top + 1);
        for (const DrawnText& t : texts)
            EXPECT_EQ(ink_clearance::LostInk(shot, t, fill), 0)
                << t.where << " \"" << plat::to_utf8(t.text) << "\" loses pixels";
        // A readout cell of the screen, one row high, with the name.
        auto* screen = dynamic_cast<CMeasurementBase*>(Current());
        ASSERT_NE(screen, nullptr);
        CTextWidget* cell = screen->readout_panel()->GetCell(1, 0);
        ASSERT_NE(cell, nullptr);
        cell->SetTexts(u"ÄÖ", plat::from_utf8(name));
        cell->RedrawAll();
        const plat::Bitmap again = plat::screen_snapshot();
        DrawnTexts cell_texts;
        cell->CollectTexts(cell_texts);
        const COLORREF cell_fill = again.pixel(cell->GetRect().right - 1, cell->GetRect().top + 1);
        for (const DrawnText& t : cell_texts)
            EXPECT_EQ(ink_clearance::LostInk(again, t, cell_fill), 0)
                << "readout " << t.where << " \"" << plat::to_utf8(t.text) << "\" loses pixels";
        ++checked;
    });
    // The list (its third row is the setup, by name) and the setup recalled.
    ASSERT_EQ(Run("wait 1500\nkey F20\nwait 500\nkey DOWN\nkey DOWN\nkey F3\nwait 1500\n"
                  "key F22\nquit\n"),
              0);
    EXPECT_EQ(checked, 1);
}

// The help viewer opened from the tools screen, each of its four help
// texts: its keys fit, it covers the information box behind it, and no help
// text of the device root breaks its lines inside a paragraph, which the
// viewer would wrap once more into short lines.
TEST_P(SystemTextFit, HelpViewer) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    int opened = 0;
    std::vector<std::string> uncovered;
    std::vector<std::string> broken;
    const auto look = [&] {
        auto* dlg = dynamic_cast<CQuickHelpDlg*>(dialog_fit::OpenDialog());
        ASSERT_NE(dlg, nullptr) << "no help viewer";
        ++opened;
        CheckKeys(dlg->GetSoftKeyBar(), "help keys");
        Measure("help title", dlg->GetDlgItem(CQuickHelpDlg::kTitleStatic)->GetWindowText(),
                dlg->GetDlgItem(CQuickHelpDlg::kTitleStatic)->GetFont(),
                dlg->GetDlgItem(CQuickHelpDlg::kTitleStatic)->GetClientRect(),
                plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        // The information box stays open behind the viewer.
        if (CListDlg* box = Tools()->GetPopup()) {
            const plat::Rect behind = box->GetWindowRect();
            const plat::Rect viewer = dlg->GetWindowRect();
            if (behind.intersect(viewer) != behind)
                uncovered.push_back(
                    plat::to_utf8(dlg->GetDlgItem(CQuickHelpDlg::kTitleStatic)->GetWindowText()));
        }
        if (opened > 1) return;
        // Every help text of the root, as this viewer lays it out.
        plat::CWnd* text = dlg->GetDlgItem(CQuickHelpDlg::kTextEdit);
        const int width = text->GetClientRect().width() - 2 * dialog_fit::kInnerMargin;
        for (const auto& entry :
             fs::recursive_directory_iterator(root.path() / "FlashFX Disk" / "Help")) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = root.Read(fs::relative(entry.path(), root.path()).string());
            const std::u16string help = CQuickHelpDlg::DecodeHelpText(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            for (const std::u16string& line :
                 dialog_fit::BreaksInsideParagraphs(help, text->GetFont(), width))
                broken.push_back(entry.path().filename().string() + ": \"" + plat::to_utf8(line) +
                                 "\"");
        }
    };
    for (int n = 21; n <= 24; ++n) Probe(n, look);
    // The tools screen with its information box; each help key, its viewer
    // looked at and closed.
    ASSERT_EQ(Run("wait 1500\nkey F17\nwait 300\nkey F1\nwait 300\nkey F21\nkey ESCAPE\n"
                  "key F2\nwait 300\nkey F22\nkey ESCAPE\nkey F3\nwait 300\nkey F23\nkey ESCAPE\n"
                  "key F4\nwait 300\nkey F24\nkey ESCAPE\nquit\n"),
              0);
    EXPECT_EQ(opened, 4);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
    std::string report;
    for (const std::string& u : uncovered) report += u + "\n";
    EXPECT_TRUE(uncovered.empty()) << "the information box shows beside the viewer of:\n" << report;
    report.clear();
    for (const std::string& b : broken) report += b + "\n";
    EXPECT_TRUE(broken.empty()) << broken.size() << " lines break inside their paragraph:\n"
                                << report;
}

// The power meter waiting for a sensor: the picture behind its two large
// captions keeps its scale out of them. The picture (bitmap 239) lies at
// 72, 174 of the screen.
TEST_P(SystemTextFit, PowerMeterIdleCaptionsStayClearOfTheMeterPicture) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    // No sensor on either port: the screen keeps its idle face.
    root.Write("scene.json", R"({"peripherals": {"com1": "none", "usb": "none"}})");
    constexpr plat::Point kPicture{72, 174};
    constexpr COLORREF kWhite = 0xFFFFFF;
    int captions = 0;
    std::vector<std::string> crossed;
    Probe(21, [&] {
        auto* meter = dynamic_cast<CPowerMeterMode*>(Current());
        ASSERT_NE(meter, nullptr) << "not on the power meter";
        DrawnTexts texts;
        meter->GetReadout()->CollectTexts(texts);
        const plat::Bitmap picture = plat::load_bitmap(239);
        ASSERT_TRUE(picture);
        for (const DrawnText& t : texts) {
            if (t.where.find("idle caption") == std::string::npos) continue;
            ++captions;
            const plat::Rect ink = text_overlap::InkRect(t);
            int hits = 0;
            // The picture's frame aside, its drawn pixels inside the text.
            for (int y = 1; y + 1 < picture.height(); ++y)
                for (int x = 1; x + 1 < picture.width(); ++x)
                    if (picture.pixel(x, y) != kWhite &&
                        ink.contains({kPicture.x + x, kPicture.y + y}))
                        ++hits;
            if (hits)
                crossed.push_back(t.where + " " + text_overlap::Quoted(t.text) + ": " +
                                  std::to_string(hits) + " px of the picture");
        }
    });
    ASSERT_EQ(Run("wait 1500\nkey F15\nwait 300\nkey RETURN\nwait 3000\nkey F21\nquit\n"), 0);
    EXPECT_EQ(captions, 2);
    std::string report;
    for (const std::string& c : crossed) report += c + "\n";
    EXPECT_TRUE(crossed.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Languages, SystemTextFit, ::testing::Values(9, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 9 ? "English" : "Mandarin");
                         });

}  // namespace
