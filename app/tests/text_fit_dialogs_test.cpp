// Texts of key pages and dialogs shown whole with the values a user meets,
// in English and in Mandarin: the waterfall page's keys, the frequency page
// with the longest frequencies, the title bar's setup label; and, in the
// running program, the setup manager's list, the setup details and the
// print dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/tests/app_test_support.h"
#include "app/tests/dialog_fit.h"
#include "app/tests/system_screens_support.h"
#include "core/frequency_range.h"
#include "core/res_string.h"
#include "dialogs/setup_select_dlg.h"
#include "dialogs/setup_sequence_dlg.h"
#include "dialogs/tw_print_dlg.h"
#include "language/tests/language_test_support.h"
#include "platform/framework/combo_box.h"
#include "platform/framework/list_box.h"
#include "platform/framework/list_ctrl.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "screens/measurement/page_labels.h"
#include "screens/measurement_base.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/tests/screen_services_stub.h"
#include "screens/system/setup_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/title_bar.h"
#include "widgets/widget_services.h"

namespace {

using text_overlap::Quoted;

// The language's face for the widgets.
class FaceServices : public IWidgetServices {
  public:
    std::u16string face = kDefaultWidgetFace;
    std::u16string GetFontFace2() const override { return face; }
    uint32_t GetTimeFormat() const override { return kTimeFormatTimeFirst; }
    int ShowMessage(const core::Text&, uint32_t) override { return kMessageOk; }
};

// The width a text's pixels take when drawn in its font: each line's ink,
// found in a picture of it, the widest line.
int InkWidth(const core::Text& text, const plat::Font& font) {
    constexpr int kMargin = 8;
    int widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == core::Text::npos) end = text.size();
        const core::Text line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const plat::Size size = font.text_extent(line);
        const COLORREF fill = plat::RGB(255, 255, 255);
        plat::Bitmap bmp = plat::Bitmap::create(size.cx + 2 * kMargin, size.cy + 2 * kMargin, fill);
        plat::Dc dc(bmp);
        dc.select_font(font);
        dc.set_bk_mode(plat::TRANSPARENT);
        dc.set_text_color(plat::RGB(0, 0, 0));
        plat::Rect r{kMargin, kMargin, kMargin + size.cx, kMargin + size.cy};
        dc.draw_text(line, r,
                     plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX |
                         plat::DT_NOCLIP);
        int left = bmp.width(), right = -1;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                if (bmp.pixel(x, y) != fill) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right >= left) widest = std::max(widest, right - left + 1);
    }
    return widest;
}

// Whether a key's caption names one of its choices again: a word of the
// caption (words part at blanks, line breaks and '/') is the choice, Latin
// capitals or not; an ideographic choice anywhere in a word.
bool NamesChoice(const core::Text& caption, const core::Text& choice) {
    const auto lower = [](core::Text t) {
        for (char16_t& c : t)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return t;
    };
    if (choice.empty()) return false;
    const core::Text wanted = lower(choice);
    const bool ideographic = wanted[0] >= u'\u2e80';
    const core::Text text = lower(caption);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(u" \n/", start);
        if (end == core::Text::npos) end = text.size();
        const core::Text word = text.substr(start, end - start);
        if (word == wanted || (ideographic && word.find(wanted) != core::Text::npos)) return true;
        start = end + 1;
    }
    return false;
}

class KeyTextFit : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(lang_test::LayOutImage(root_.path()));
        IWidgetServices::set_current(&widget_services_);
    }
    void TearDown() override {
        screen_.reset();
        IScreenServices::set_current(nullptr);
        IWidgetServices::set_current(nullptr);
        graph_.reset();
        binding_.Free();
    }

    void Bind(int32_t id) {
        screen_.reset();
        UiFonts fonts;
        ASSERT_TRUE(binding_.Load(id, false, fonts)) << "language " << id;
        widget_services_.face = fonts.large.face;
        language_ = id == kLanguageMandarin ? "Mandarin" : "English";
        graph_ = std::make_unique<CGraphPanel>(1, 0);
        graph_->Create(nullptr, 0, 30, 705, 455, 18, 90, scheme_.get());
        services_ = std::make_unique<StubScreenServices>(graph_.get());
        IScreenServices::set_current(services_.get());
        screen_ = std::make_unique<CSpecAnMode>(nullptr);
        screen_->OnCreate(nullptr, nullptr, 0, scheme_.get());
    }

    // Every soft key's texts: each drawn whole inside its box, its pixels
    // no wider than the box (a text wider is cut at the key's frame), and a
    // two-choice key's caption not naming its choices again.
    void LookAtKeys(const std::string& state) {
        CSoftKeyMenu* keys = screen_->soft_key_menu();
        ASSERT_NE(keys, nullptr);
        for (int k = 0; k < CSoftKeyMenu::kKeyCount; ++k) {
            CReadoutBox* key = keys->Key(k);
            ASSERT_NE(key, nullptr);
            DrawnTexts texts;
            key->CollectTexts(texts);
            const std::string where =
                language_ + ", " + state + ", soft key " + std::to_string(k + 1) + " ";
            for (const DrawnText& t : texts) {
                if (t.text.empty()) continue;
                ++measured_;
                const TextOverflow o = MeasureOverflow(t);
                const int ink = InkWidth(t.text, t.font);
                if (!o.Fits() || ink > t.box.width())
                    failures_.push_back(
                        where + t.where + " " + Quoted(t.text) + ": " + std::to_string(ink) +
                        " px of ink in " + std::to_string(t.box.width()) + " px" +
                        (o.height > 0 ? ", " + std::to_string(o.height) + " px too tall" : ""));
            }
            if (texts.size() == 3) {
                const core::Text& caption = texts[0].text;
                for (size_t c : {1u, 2u}) {
                    core::Text choice = texts[c].text;
                    std::erase(choice, u'/');
                    if (NamesChoice(caption, choice))
                        failures_.push_back(where + Quoted(caption) + " names its choice " +
                                            Quoted(choice) + " again");
                }
            }
        }
    }

    std::string Report() const {
        std::string out;
        for (const auto& f : failures_) out += f + "\n";
        return out;
    }

    app_test::DeviceRoot root_{"celvane-key-text-fit"};
    FaceServices widget_services_;
    std::unique_ptr<CColorScheme> scheme_ = CreateColorScheme(1);
    std::unique_ptr<CGraphPanel> graph_;
    std::unique_ptr<StubScreenServices> services_;
    std::unique_ptr<CSpecAnMode> screen_;
    LanguageBinding binding_;
    std::string language_;
    std::vector<std::string> failures_;
    int measured_ = 0;
};

// The waterfall page in each waterfall mode, with and without time stamps.
TEST_F(KeyTextFit, WaterfallKeysShowWholeInEnglishAndMandarin) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        Bind(language);
        for (int32_t mode : {0, 1, 2, 3})
            for (bool stamps : {false, true}) {
                page_labels::WaterfallPage(*screen_->soft_key_menu(), mode, stamps);
                LookAtKeys("waterfall mode " + std::to_string(mode) +
                           (stamps ? ", time stamps" : ""));
            }
    }
    EXPECT_GT(measured_, 100);
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts are not whole:\n" << Report();
}

// Every soft-key page of the spectrum analyzer as it first shows.
TEST_F(KeyTextFit, EveryPageShowsItsKeysWholeNamingEachChoiceOnce) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        Bind(language);
        for (int page = 0; page < CModeBase::kPageCount; ++page) {
            screen_->ShowSoftKeys(page, -1);
            LookAtKeys("page " + std::to_string(page));
        }
    }
    EXPECT_GT(measured_, 500);
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts are not whole:\n" << Report();
}

// The frequency page with seven-digit frequencies in every unit: start,
// stop, centre, span and step on the page, and each of the four in its
// edit state.
TEST_F(KeyTextFit, FrequencyKeysShowSevenDigitValuesWholeInEnglishAndMandarin) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        Bind(language);
        CMeasSetup* setup = screen_->GetSetup();
        ASSERT_NE(setup, nullptr);
        CFrequencyRange* range = setup->GetFrequencyRange();
        ASSERT_NE(range, nullptr);
        for (uint64_t hz : text_overlap::LongestFrequencies()) {
            range->SetCentre(hz, false);
            range->SetSpan(hz, false);
            range->SetStep(static_cast<int64_t>(hz));
            const std::string at = std::to_string(hz) + " Hz";
            for (int key = -1; key < 4; ++key) {
                page_labels::FrequencyPage(*screen_->soft_key_menu(), *setup, key, u"", true);
                LookAtKeys(at + (key < 0 ? std::string()
                                         : ", key " + std::to_string(key + 1) + " in edit"));
            }
        }
    }
    EXPECT_GT(measured_, 100);
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts are not whole:\n" << Report();
}

// The title bar names the setup in the language of the moment: in
// Mandarin its label is no English word.
TEST_F(KeyTextFit, TitleBarSetupLabelSpeaksTheLanguage) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        Bind(language);
        CFileLabelPanel* bar = screen_->file_label_panel();
        ASSERT_NE(bar, nullptr);
        bar->SetSetupName(u"Site 7");
        ASSERT_NE(bar->GetSetupWidget(), nullptr);
        const core::Text label = bar->GetSetupWidget()->GetLabel();
        ASSERT_FALSE(label.empty());
        const bool latin = std::any_of(label.begin(), label.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        EXPECT_EQ(latin, language == kLanguageEnglish) << language_ << ": " << Quoted(label);
    }
}

// The setup manager with setups whose names are long, in the running
// program: each cell of its list and the value of each row of a setup's
// details is drawn whole inside its column.
class SetupManagerTextFit : public system_screens::SystemScreens,
                            public ::testing::WithParamInterface<int> {
  protected:
    CSetupMode* Manager() { return dynamic_cast<CSetupMode*>(app.FindMode(kScreenSetup)); }

    // Every cell of the list against its column, as the list draws it.
    void LookAtList(CReportList& list) {
        plat::CHeaderCtrl* header = list.GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        const plat::Font font = list.GetFont();
        for (int row = 0; row < list.GetItemCount(); ++row)
            for (int c = 0; c < header->GetItemCount(); ++c) {
                const core::Text text = list.GetItemText(row, c);
                const int room = header->GetItemRect(c).width() - 2 * plat::CListCtrl::kTextInset;
                ++measured;
                if (font.text_extent(text).cx > room)
                    failures.push_back("list row " + std::to_string(row) + " column " +
                                       std::to_string(c) + " " + Quoted(text) + " in " +
                                       std::to_string(room) + " px");
            }
    }

    // The last column of each row (the value) against the row's width.
    void LookAtDetails(plat::CListBox& rows) {
        const plat::Font font = rows.GetFont();
        for (int i = 0; i < rows.GetCount(); ++i) {
            const core::Text text = rows.GetText(i);
            const size_t tab = text.rfind(u'\t');
            const core::Text value = tab == core::Text::npos ? text : text.substr(tab + 1);
            const int right = rows.ColumnStarts(text).back() + font.text_extent(value).cx;
            ++measured;
            if (right > rows.GetItemRect(i).width() - dialog_fit::kInnerMargin)
                failures.push_back("details row " + std::to_string(i) + " " + Quoted(text) +
                                   " ends at " + std::to_string(right) + " px");
        }
    }

    std::string Report() const {
        std::string out;
        for (const auto& f : failures) out += f + "\n";
        return out;
    }

    int measured = 0;
    std::vector<std::string> failures;
};

TEST_P(SetupManagerTextFit, LongSetupNamesShowWhole) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    const std::string setup = root.Read("FlashFX Disk/My Setups/Backup/Factory SA.tws");
    root.Write("FlashFX Disk/My Setups/Site 7 antenna feed north mast 2.tws", setup);
    // A setup saved after the list was first shown, for a long name: its
    // range to the hertz, 935.123457-961.876543 MHz.
    std::string survey = setup;
    for (const auto& [tag, hertz] : {std::pair{"start", "0935123457"},
                                     {"stop", "0961876543"},
                                     {"center", "0948500000"},
                                     {"span", "0026753086"}}) {
        const std::string line = std::string("<frequency ") + tag + " = ";
        const size_t at = survey.find(line);
        ASSERT_NE(at, std::string::npos) << tag;
        survey.replace(at + line.size(), 10, hertz);
    }
    Probe(24, [&] { root.Write("FlashFX Disk/My Setups/Survey.tws", survey); });
    // The user narrows the frequency column, the first time the list is
    // shown, to just the room of the range with three decimals at each end;
    // the list keeps the width when it closes.
    const core::Text kNarrowRange = u"935.123-961.877 MHz";
    Probe(23, [&] {
        CSetupSelectDlg* select = Manager() ? Manager()->GetSelectDialog() : nullptr;
        ASSERT_NE(select, nullptr) << "no setup list";
        CReportList& list = select->List();
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        item.cxy = list.GetFont().text_extent(kNarrowRange).cx + 2 * plat::CListCtrl::kTextInset;
        list.GetHeaderCtrl()->SetItem(1, item);
    });
    bool listed = false, detailed = false;
    core::Text range;
    bool range_shortened = false;
    Probe(21, [&] {
        CSetupSelectDlg* select = Manager() ? Manager()->GetSelectDialog() : nullptr;
        ASSERT_NE(select, nullptr) << "no setup list";
        listed = true;
        CReportList& list = select->List();
        LookAtList(list);
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 0) == u"Survey") range = list.GetItemText(row, 1);
        const int room =
            list.GetHeaderCtrl()->GetItemRect(1).width() - 2 * plat::CListCtrl::kTextInset;
        range_shortened = list.GetFont().text_extent(u"935.123457-961.876543 MHz").cx > room;
    });
    Probe(22, [&] {
        CSetupSequenceDlg* details = Manager() ? Manager()->GetSequenceDialog() : nullptr;
        ASSERT_NE(details, nullptr) << "no setup details";
        auto* rows =
            dynamic_cast<plat::CListBox*>(details->GetDlgItem(CSetupSequenceDlg::kLinesId));
        ASSERT_NE(rows, nullptr);
        detailed = true;
        LookAtDetails(*rows);
    });
    // The setup manager's list; the details of the first setup, then of
    // the next three.
    std::string script =
        "wait 1500\nkey F20\nwait 500\nkey F23\nkey ESCAPE\nwait 300\nkey F24\nkey F20\n"
        "wait 500\nkey F21\nkey F6\nwait 300\nkey F22\n";
    for (int row = 1; row < 4; ++row) script += "key F7\nwait 300\nkey F22\n";
    ASSERT_EQ(Run(script + "quit\n"), 0);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(detailed);
    // The column holds the range only with fewer decimals: each end is its
    // own value rounded once, to the three decimals the column has room
    // for at both ends.
    EXPECT_TRUE(range_shortened);
    EXPECT_EQ(plat::to_utf8(range), plat::to_utf8(kNarrowRange));
    EXPECT_GT(measured, 40);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts are cut:\n" << Report();
}

INSTANTIATE_TEST_SUITE_P(EnglishAndMandarin, SetupManagerTextFit,
                         ::testing::Values(kLanguageEnglish, kLanguageMandarin));

// The print dialog opened from the spectrum analyzer's picture keys, in the
// running program: it names the image's printer and its port, its closed
// combo boxes cover none of the other controls, and its texts fit.
class PrintDialogFit : public system_screens::SystemScreens,
                       public dialog_fit::DialogFit,
                       public ::testing::WithParamInterface<int> {};

TEST_P(PrintDialogFit, ShowsPrinterAndPortAndCoversNothing) {
    root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    root.Write("FlashFX Disk/System/mode.txt", "2");
    std::u16string printer, port;
    std::vector<std::string> covered;
    // The readout's hint row, before the print and after it is cancelled.
    constexpr int kHintRow = 5;
    const auto hint = [&] {
        CMeasurementBase* screen = dynamic_cast<CMeasurementBase*>(Current());
        return screen && screen->readout_panel() ? screen->readout_panel()->GetRowCaption(kHintRow)
                                                 : core::Text(u"no readout");
    };
    core::Text hint_before, hint_after;
    Probe(23, [&] { hint_before = hint(); });
    Probe(22, [&] { hint_after = hint(); });
    Probe(21, [&] {
        auto* dlg = dynamic_cast<CTWPrintDlg*>(dialog_fit::OpenDialog());
        ASSERT_NE(dlg, nullptr) << "no print dialog";
        Check(dlg, "print dialog");
        for (auto [id, text] : {std::pair{CTWPrintDlg::kPrinterCombo, &printer},
                                std::pair{CTWPrintDlg::kPortCombo, &port}}) {
            auto* combo = dynamic_cast<plat::CComboBox*>(dlg->GetDlgItem(id));
            ASSERT_NE(combo, nullptr) << id;
            EXPECT_FALSE(combo->GetDroppedState());
            if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), *text);
            const plat::Rect box = combo->GetWindowRect();
            for (plat::Window* w : dlg->children()) {
                auto* other = plat::CWnd::FromHandle(w);
                if (!other || other == combo || !w->is_visible()) continue;
                if (!box.intersect(other->GetWindowRect()).empty())
                    covered.push_back("combo " + std::to_string(id) + " covers control " +
                                      std::to_string(other->GetDlgCtrlID()));
            }
        }
    });
    // Menu key 6, the picture page, print; the check; Cancel.
    ASSERT_EQ(Run("wait 1500\nkey shift+F6\nkey F6\nkey F23\nkey F3\nwait 500\nkey F21\n"
                  "key ESCAPE\nkey F22\nwait 300\nquit\n"),
              0);
    EXPECT_EQ(checked, 1);
    // Nothing was printed: the hint that a copy goes to the printer is gone.
    EXPECT_EQ(plat::to_utf8(hint_after), plat::to_utf8(hint_before));
    EXPECT_NE(plat::to_utf8(hint_after), plat::to_utf8(LoadResString(64478)));
    EXPECT_EQ(plat::to_utf8(printer), "Pagejet Inkjet");
    EXPECT_EQ(plat::to_utf8(port), "LPT1:");
    std::string report;
    for (const std::string& c : covered) report += c + "\n";
    EXPECT_TRUE(covered.empty()) << report;
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

INSTANTIATE_TEST_SUITE_P(EnglishAndMandarin, PrintDialogFit,
                         ::testing::Values(kLanguageEnglish, kLanguageMandarin));

}  // namespace
