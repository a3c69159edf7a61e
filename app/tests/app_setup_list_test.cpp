// The setup manager's list in the program itself, by its keys, as the user
// sees it: a setup file that cannot be read is named in a box over the
// list, once; the highlighted row stays wholly in sight however far the
// arrows take it; and a box over the on-screen character panel shows its
// buttons. Screens are read from the program's screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/setup_manager_run.h"
#include "app/tests/system_screens_support.h"
#include "platform/framework/edit.h"
#include "platform/framework/sip_panel.h"
#include "platform/framework/system_services.h"

namespace {

using setup_manager::SetupManagerProgram;
namespace fs = std::filesystem;

constexpr uint32_t kLeftOut = 64600, kInvalidName = 64252, kReplaceSetup = 1340;

class SetupListProgram : public SetupManagerProgram {
  protected:
    SetupListProgram() : SetupManagerProgram("setup-list") {}

    // The message box that holds the keyboard: its window and its buttons'
    // screen rectangles (user-interface thread).
    struct BoxLook {
        plat::Rect box;
        std::vector<plat::Rect> buttons;
    };
    BoxLook OpenBox() {
        BoxLook look;
        run.OnUi([&] {
            CMessageDlg* dlg = FocusedDialog<CMessageDlg>();
            if (!dlg) return;
            look.box = dlg->GetWindowRect();
            for (int id : {CMessageDlg::kYes, CMessageDlg::kNo, CMessageDlg::kOk})
                if (plat::CWnd* b = dlg->GetDlgItem(id); b && b->IsWindowVisible())
                    look.buttons.push_back(b->GetWindowRect());
        });
        return look;
    }
};

// A setup file cut short is left out of the list, and a box over the list
// names it as the list opens; the next listing (after a quick save) leaves
// it out again without a second box.
TEST_F(SetupListProgram, ACutShortSetupIsNamedOnceInABoxOverTheList) {
    const std::string whole = SpectrumSetup();
    Write(Setups() / "Cut.tws", whole.substr(0, whole.size() / 2));
    Write(Setups() / "Whole.tws", whole);
    run.Type("key F20\n");
    ASSERT_TRUE(BoxOpen(1));
    const core::Text said = core::FormatText(Text(kLeftOut).c_str(), "My Setups\\Cut.tws", 1);
    EXPECT_EQ(BoxTexts().back(), plat::to_utf8(said));
    const BoxLook look = OpenBox();
    ASSERT_FALSE(look.box.empty());
    // The box's text in its own font, black on its face, is on the screen
    // inside the box.
    plat::Font font;
    run.OnUi([&] {
        if (CMessageDlg* dlg = FocusedDialog<CMessageDlg>())
            if (plat::CWnd* text = dlg->GetDlgItem(CMessageDlg::kText)) font = text->GetFont();
    });
    const specan_screen::Screen shot = Sync();
    const plat::Rect inner = look.box.inflate(-4, -4);
    const COLORREF face = [&] {
        const specan_screen::Rgb p = shot.At(inner.right - 2, inner.bottom - 2);
        return plat::RGB(p.r, p.g, p.b);
    }();
    EXPECT_TRUE(
        system_screens::Shows(shot, system_screens::Render(u"Cut.tws", font, 0, face), look.box));
    run.Type("key RETURN\n");
    Sync();
    ASSERT_EQ(Highlighted(), "Factory SA");
    run.Type("key F1\n");  // quick save: the list is read again
    Sync();
    run.Type("key DOWN\n");
    Sync();
    EXPECT_EQ(Boxes().size(), 1u);
    // The arrows still move the list's highlight after the box.
    EXPECT_EQ(Highlighted(), "Factory VNA");
}

// With 50 setups the arrows walk the list down and round again; after every
// step the highlighted row is drawn whole inside the part of the list the
// screen shows.
TEST_F(SetupListProgram, TheHighlightedRowStaysWhollyInSight) {
    for (int i = 1; i <= 50; ++i)
        Write(Setups() / ("Site " + std::to_string(100 + i).substr(1) + ".tws"), SpectrumSetup());
    run.Type("key F20\n");
    Sync();
    int rows = 0, line = 0;
    plat::Rect shown;
    run.OnUi([&] {
        CSetupSelectDlg* dlg = Manager() ? Manager()->GetSelectDialog() : nullptr;
        if (!dlg) return;
        rows = dlg->List().GetItemCount();
        line = dlg->List().GetItemRect(0).height();
        shown = dlg->List().GetWindowRect().intersect(dlg->GetWindowRect());
    });
    ASSERT_EQ(rows, 52);  // the two factory setups and the 50
    ASSERT_GT(line, 4);
    const int x = shown.left + 3;
    for (int step = 1; step <= rows + 8; ++step) {
        run.Type("key DOWN\n");
        const specan_screen::Screen shot = Sync();
        int lit = 0;
        for (int y = shown.top; y < shown.bottom; ++y)
            lit += shot.At(x, y) == system_screens::ToRgb(plat::kSelectionBack);
        // The selection band is a row less its grid line.
        EXPECT_EQ(lit, line - 1) << "after " << step << " DOWN";
        int marked = -1;
        run.OnUi([&] {
            if (CSetupSelectDlg* dlg = Manager() ? Manager()->GetSelectDialog() : nullptr)
                marked = dlg->GetCurrentRow();
        });
        EXPECT_EQ(marked, step % rows) << "after " << step << " DOWN";
    }
}

// Label and Save: the question before an existing setup is replaced, and
// with the character panel up a refused name's box, show their buttons on
// the screen and clear of the panel.
TEST_F(SetupListProgram, BoxesOfLabelAndSaveShowTheirButtons) {
    Write(Setups() / "General SA.tws", SpectrumSetup());
    const auto panel_up = [&] {
        return product_test::Eventually([&] { return plat::sip_panel_state().shown; });
    };
    const auto check = [&](size_t n, uint32_t text) {
        ASSERT_TRUE(BoxOpen(n));
        EXPECT_EQ(BoxTexts().back(), Text(text));
        const BoxLook look = OpenBox();
        plat::SipInfo info;
        plat::sip_get_info(&info);
        ASSERT_FALSE(look.buttons.empty());
        const plat::Rect screen{0, 0, 800, 600};
        for (const plat::Rect& b : look.buttons) {
            EXPECT_TRUE(screen.intersect(b) == b);
            if (info.flags & 1u) {
                EXPECT_TRUE(b.intersect(info.input_panel).empty());
            }
        }
        Sync();
    };
    run.Type("key F20\nkey F2\n");  // label and save: the dialog and its panel
    ASSERT_TRUE(panel_up());
    run.Type("key F1\n");  // save under the proposed "General SA"
    ASSERT_NO_FATAL_FAILURE(check(1, kReplaceSetup));
    run.Type("key RIGHT\nkey RETURN\n");  // No
    Sync();
    EXPECT_EQ(Bytes(Setups() / "General SA.tws"), SpectrumSetup());

    run.Type("key F2\n");
    ASSERT_TRUE(panel_up());
    run.Type("key F7\nkey F1\n");  // clear the name, save
    ASSERT_NO_FATAL_FAILURE(check(2, kInvalidName));
    EXPECT_TRUE(plat::sip_panel_state().shown);
    run.Type("key RETURN\nkey F8\n");  // OK, and leave the dialog
    Sync();
}

}  // namespace
