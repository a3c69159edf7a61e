#pragma once
// A label and a value side by side in one rectangle: the label in a bold
// font on the left, the value in the normal font after it. In split mode the
// label takes a fixed share of the width, or the room a longer label
// needs; in measured mode the label is a
// fixed string id exactly as wide as its text.
#include <memory>
#include <vector>

#include "core/value_forms.h"
#include "widgets/screen_widget.h"
#include "widgets/text_label.h"

class CTextWidget : public CScreenWidget {
  public:
    // Split codes: 0 and 2 split at half the width, 1 at 35 %.
    static constexpr int kSplitHalf = 0;
    static constexpr int kSplitNarrow = 1;
    static constexpr int kSplitHalfToo = 2;

    // Split mode.
    explicit CTextWidget(int split_code);
    // Measured mode with the label's string id.
    CTextWidget(uint32_t label_id, int style1, int style2);
    ~CTextWidget() override;

    void Draw(plat::Dc& dc) override;
    void CollectTexts(DrawnTexts& out) const override;
    int Redraw() override;
    void SetText(core::Text text) override;
    int Create(plat::Window* owner, int left, int top, int right, int bottom,
               ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) override;

    // 1 when a text changed; none of these redraws.
    int SetTexts(const core::Text& label, const core::Text& value);
    // A value given in its forms: the cell shows the first that fits.
    int SetTexts(const core::Text& label, const core::ValueForms& value);
    int SetLabelIdAndValue(uint32_t id, const core::Text& value);
    int SetTextsById(uint32_t label_id, uint32_t value_id);
    // A non-zero colour shows the value in that colour and the bold font;
    // 0 in black and the normal font.
    int SetLabelIdValueColor(uint32_t id, const core::Text& value, COLORREF color);
    int SetLabelIdValueColor(uint32_t id, const core::ValueForms& value, COLORREF color);
    int SetTextOnly(const core::Text& value) { return SetTexts(u"", value); }
    void RedrawAll();
    // A value too wide for its room is drawn in a smaller font, at most two
    // points smaller, and only when even that is too wide does it lose
    // characters from its middle for an ellipsis; the label is then only
    // as wide as its text. Set before Create.
    void SetFitsValue(bool on) { fitsValue_ = on; }
    // With `on` the label is only as wide as its text and the value takes
    // the rest of the share the label had; off, the label keeps its share.
    // True when that changed.
    bool SetNarrowLabel(bool on);
    // Widens the widget to `right`; the label keeps its place and the
    // value takes the room gained.
    void Widen(int right);
    void RedrawLabel();
    void RedrawValue();
    void SetLabelId(uint32_t id);
    // Whether `value`, shown without a label, fits the cell's whole width
    // in the value's font (true before the cell is created).
    bool FitsWithoutLabel(const core::Text& value) const;
    // Whether `value` fits the room the cell's label leaves it, in the
    // value's font (true before the cell is created).
    bool FitsBesideLabel(const core::Text& value) const;

    core::Text GetLabel() const { return label_ ? label_->Text() : core::Text(); }
    core::Text GetValue() const { return value_ ? value_->Text() : core::Text(); }
    const CTextLabel* LabelItem() const { return label_.get(); }
    const CTextLabel* ValueItem() const { return value_.get(); }
    bool IsMeasured() const { return measured_; }

  protected:
    void TakeSchemeColours() override;

  private:
    enum class Part { kBoth, kLabel, kValue };
    void Paint(plat::Dc& dc, Part part);
    // Where the value starts (label and value present).
    int ValueLeft() const;
    // The label's rectangle for its text: its share, or its text's width alone.
    void FitLabelRect();
    // The font and text the value is drawn with: the first of its forms
    // that fits the room right of the label (a name ends in an ellipsis),
    // or in a smaller font first where the widget may take one.
    struct ValueLook {
        const plat::Font* font;
        core::Text text;
    };
    ValueLook FittedValue() const;
    // Where a line of text in `font` stands in an item's rectangle: centred
    // with the marks above capitals, which the font's line may leave out.
    plat::Rect LineBox(const plat::Rect& item, const plat::Font& font) const;

    std::unique_ptr<CTextLabel> label_;
    std::unique_ptr<CTextLabel> value_;  // holds the value's longest form
    core::ValueForms valueForms_;
    plat::Font bold_;
    uint32_t labelId_ = 0;
    bool measured_ = false;
    bool valueColorSet_ = false;  // the value keeps the colour it was given
    int splitCode_ = kSplitNarrow;
    bool fitsValue_ = false;
    bool narrowLabel_ = false;
    // The smaller fonts a fitted value may take, largest first.
    std::vector<plat::Font> fitFonts_;
    int split_ = 0;       // where the label's share of the width ends
    int marksAbove_ = 0;  // how far marks above capitals reach above a line
    int style1_ = 38;
    int style2_ = 0;
};
