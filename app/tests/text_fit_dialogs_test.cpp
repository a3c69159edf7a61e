// Texts of key pages and dialogs shown whole with the values a user meets,
// in English and in Mandarin: the waterfall page's keys, the frequency page
// with the longest frequencies, the title bar's setup label; and, in the
// running program, the setup manager's list, the setup details and the
// print dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/tests/app_test_support.h"
#include "app/tests/text_overlap.h"
#include "core/frequency_range.h"
#include "core/res_string.h"
#include "language/tests/language_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "screens/measurement/page_labels.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/tests/screen_services_stub.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_box.h"
#include "widgets/soft_key_menu.h"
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
                    if (!choice.empty() && caption.find(choice) != core::Text::npos)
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

}  // namespace
