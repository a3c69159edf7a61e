// Every text of the band and channel dialogs fits its control, in English
// and in Mandarin: the real program in this process, each dialog opened by
// its keys on the spectrum analyzer's frequency page, every label, field
// and list row measured with the control's own font against the control's
// rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/dialog_fit.h"
#include "app/tests/system_screens_support.h"
#include "core/res_string.h"
#include "dialogs/channel_editor_dlg.h"
#include "files/meas_setup.h"
#include "files/setup_services.h"
#include "platform/framework/dialog.h"
#include "screens/measurement_base.h"

using namespace system_screens;

namespace {

using dialog_fit::OpenDialog;

class BandsTextFit : public SystemScreens,
                     public dialog_fit::DialogFit,
                     public ::testing::WithParamInterface<int> {
  protected:
    void ExpectWholeListKey(int downs, const std::string& after);
};

TEST_P(BandsTextFit, BandAndChannelDialogs) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    Probe(21, [&] { Check(OpenDialog(), "band list"); });
    Probe(22, [&] { Check(OpenDialog(), "channel editor"); });
    // The band list, "CDMA KOR PCS U/D" chosen (row 15) so that the list
    // has a section of used bands; then the channel editor on "CDMA KOR
    // PCS U" (the next row, with the used band above its separator).
    std::string script = "wait 1500\nkey shift+F1\nkey F7\n";
    for (int i = 0; i < 15; ++i) script += "key DOWN\n";
    script += "key RETURN\nkey F7\nkey F21\n";
    for (int i = 0; i < 18; ++i) script += "key DOWN\n";
    script += "key RETURN\nkey F8\nkey F22\nkey ESCAPE\nquit\n";
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(checked, 2);
    EXPECT_GT(measured, 120);
    // The separator between the list's sections is a rule of 139 "-" that
    // runs to the list's edge: cut there, it loses nothing.
    const std::string rule = ": \"" + std::string(139, '-') + "\"";
    std::erase_if(failures, [&](const std::string& f) {
        return f.find(" row ") != std::string::npos && f.find(rule) != std::string::npos;
    });
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// A band of the user's band list whose name is wider than the channel
// editor's name field keeps to its one line there, its start and its end
// shown.
TEST_P(BandsTextFit, ChannelEditorWithALongBandName) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    const std::string name = "Größe 測試 Ωmega Band 長い名前 ÄÖÜ-Kanal";
    root.Write("FlashFX Disk/My Lists/BandTypeSettings.csv",
               "header\n" + name + ",1,935,959.8,0.2,0.2,0,124,0,0,0,0,-1,-1,0,0,0,0,-1,-1\n");
    std::u16string shown;
    Probe(22, [&] {
        plat::CWnd* editor = OpenDialog();
        Check(editor, "channel editor");
        if (plat::CWnd* field = editor ? editor->GetDlgItem(CChannelEditorDlg::kBandName) : nullptr)
            shown = field->GetWindowText();
    });
    // The band list, its one band chosen; the channel editor on it.
    ASSERT_EQ(Run("wait 1500\nkey shift+F1\nkey F7\nkey RETURN\nkey F8\nkey F22\nkey ESCAPE\n"
                  "quit\n"),
              0);
    EXPECT_EQ(checked, 1);
    const std::string text = plat::to_utf8(shown);
    EXPECT_TRUE(text.starts_with("Größe")) << text;
    EXPECT_TRUE(text.ends_with("-Kanal")) << text;
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// The frequency page's list key names the chosen band whole: its title and
// every word of the band's name on lines that fit the key, nothing cut.
// The band is row `downs` of the band list; `after` are the keys that
// follow its choice.
void BandsTextFit::ExpectWholeListKey(int downs, const std::string& after) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    std::string key, whole;
    Probe(21, [&] {
        auto* screen = dynamic_cast<CMeasurementBase*>(Current());
        ASSERT_NE(screen, nullptr);
        screen->ShowSoftKeys(0, -1);
        CheckKeys(screen->soft_key_menu(), "frequency page");
        key = Utf8(SoftKeyText(*screen, 6));
        const ISetupBand* band = screen->GetSetup() ? screen->GetSetup()->GetBand() : nullptr;
        ASSERT_NE(band, nullptr);
        // The key's pattern is its title, a line break and the name.
        const core::Text pattern = LoadResString(64135);
        whole = Utf8(pattern.substr(0, pattern.find(u'\n')) + u" " + band->GetName());
    });
    std::string script = "wait 1500\nkey shift+F1\nkey F7\n";
    for (int i = 0; i < downs; ++i) script += "key DOWN\n";
    script += "key RETURN\nwait 300\n" + after + "wait 300\nkey F21\nquit\n";
    ASSERT_EQ(Run(script), 0);
    std::replace(key.begin(), key.end(), '\n', ' ');
    EXPECT_EQ(key, whole);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

TEST_P(BandsTextFit, TheListKeyNamesTheWholeBand) {
    ExpectWholeListKey(12, "");
}

TEST_P(BandsTextFit, TheListKeyNamesTheWholeBandWithAChannel) {
    ExpectWholeListKey(2, "key shift+F1\nkey F8\nkey F1\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, BandsTextFit, ::testing::Values(9, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 9 ? "English" : "Mandarin");
                         });

}  // namespace
