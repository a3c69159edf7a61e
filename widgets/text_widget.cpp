#include "widgets/text_widget.h"

#include <algorithm>

#include "core/res_string.h"
#include "platform/gfx/bitmap.h"
#include "widgets/text_fit.h"
#include "widgets/text_shorten.h"
#include "widgets/widget_services.h"

namespace {
constexpr double kHalf = 0.5;
constexpr double kNarrow = 0.35;
constexpr uint32_t kItemFormat =
    plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;

// How far the marks above capitals (the ring of Å, the dots of Ä) reach
// above the top of the font's line, in pixels: a font's ascent may leave
// them out.
int MarksAboveLine(const plat::Font& font) {
    static constexpr char16_t kTallest[] = u"ÅÄÖÜ";
    const plat::Size size = font.text_extent(kTallest);
    if (size.cx <= 0 || size.cy <= 0) return 0;
    const COLORREF white = plat::RGB(255, 255, 255);
    plat::Bitmap surface = plat::Bitmap::create(size.cx, 2 * size.cy, white);
    plat::Dc dc(surface);
    dc.select_font(font);
    dc.set_bk_mode(plat::TRANSPARENT);
    dc.set_text_color(plat::RGB(0, 0, 0));
    plat::Rect line{0, size.cy, size.cx, 2 * size.cy};
    dc.draw_text(
        kTallest, line,
        plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_NOCLIP);
    // The rows are read under one hold of the surface's lock, not a lock a
    // pixel.
    const auto held = surface.lock();
    for (int y = 0; y < size.cy; ++y) {
        const uint32_t* row = surface.row(y);
        if (std::any_of(row, row + size.cx, [white](uint32_t bits) { return bits != white; }))
            return size.cy - y;
    }
    return 0;
}
}  // namespace

CTextWidget::CTextWidget(int split_code) : splitCode_(split_code) {}

CTextWidget::CTextWidget(uint32_t label_id, int style1, int style2)
    : labelId_(label_id), measured_(true), style1_(style1), style2_(style2) {}

CTextWidget::~CTextWidget() = default;

int CTextWidget::Create(plat::Window* owner, int left, int top, int right, int bottom,
                        ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) {
    CScreenWidget::Create(owner, left, top, right, bottom, color_index, pt10, scheme);
    plat::FontSpec spec = font_.spec();
    spec.weight = plat::FW_BOLD;
    bold_ = plat::Font::create(spec);
    int split = 0;
    core::Text label;
    if (measured_) {
        label = LoadResString(labelId_);
        split = left + bold_.text_extent(label).cx + 2;
    } else {
        const double factor = (splitCode_ == kSplitNarrow) ? kNarrow : kHalf;
        split = left + static_cast<int>((right - left) * factor) - 2;
    }
    split_ = split;
    label_ = std::make_unique<CTextLabel>(plat::Rect{left, top, split, bottom});
    value_ = std::make_unique<CTextLabel>(plat::Rect{split, top, right, bottom});
    label_->SetText(label);
    for (CTextLabel* item : {label_.get(), value_.get()}) {
        item->textColor = SchemeColor(ci::kHighlightText);
        item->brush = &brush_;
        item->opaque = false;
    }
    label_->font = &bold_;
    value_->font = &font_;
    marksAbove_ = std::max(MarksAboveLine(font_), MarksAboveLine(bold_));
    fitFonts_.clear();
    if (fitsValue_)
        for (int smaller : {5, 10, 15, 20})
            fitFonts_.push_back(plat::Font::create_point(pt10 - smaller, WidgetFontFace()));
    return 1;
}

int CTextWidget::SetTexts(const core::Text& label, const core::Text& value) {
    return SetTexts(label, core::ValueForms(value));
}

int CTextWidget::SetTexts(const core::Text& label, const core::ValueForms& value) {
    bool changed = false;
    if (label_ && !measured_ && label != label_->Text()) {
        label_->SetText(label);
        // A label longer than its share takes the room it needs from the
        // value, which starts after it.
        FitLabelRect();
        changed = true;
    }
    // The text of the value shown, given alone, keeps that value's forms.
    const bool same_text = value.All().size() == 1 && value_ && value.Longest() == value_->Text();
    if (value_ && value != valueForms_ && !same_text) {
        valueForms_ = value;
        value_->SetText(value.Longest());
        changed = true;
    }
    return changed ? 1 : 0;
}

void CTextWidget::FitLabelRect() {
    if (!label_ || measured_) return;
    const int least = fitsValue_ || narrowLabel_ ? label_->rect.left : split_;
    label_->rect.right = std::clamp(label_->rect.left + bold_.text_extent(label_->Text()).cx + 2,
                                    least, rect_.right);
}

bool CTextWidget::SetNarrowLabel(bool on) {
    if (on == narrowLabel_) return false;
    narrowLabel_ = on;
    FitLabelRect();
    return true;
}

void CTextWidget::Widen(int right) {
    if (right <= rect_.right) return;
    rect_.right = right;
    if (value_) value_->rect.right = right;
}

void CTextWidget::SetText(core::Text text) {
    SetTexts(u"", text);
}

int CTextWidget::SetLabelIdAndValue(uint32_t id, const core::Text& value) {
    return SetTexts(LoadResString(id), value);
}

int CTextWidget::SetTextsById(uint32_t label_id, uint32_t value_id) {
    return SetTexts(LoadResString(label_id), LoadResString(value_id));
}

int CTextWidget::SetLabelIdValueColor(uint32_t id, const core::Text& value, COLORREF color) {
    return SetLabelIdValueColor(id, core::ValueForms(value), color);
}

int CTextWidget::SetLabelIdValueColor(uint32_t id, const core::ValueForms& value, COLORREF color) {
    if (value_) {
        // A colour change alone shows on the next redraw of the value;
        // colour 0 is black, in every scheme.
        value_->textColor = color;
        value_->font = color != 0 ? &bold_ : &font_;
        valueColorSet_ = true;
    }
    return SetTexts(LoadResString(id), value);
}

void CTextWidget::SetLabelId(uint32_t id) {
    labelId_ = id;
    if (label_) label_->SetText(LoadResString(id));
}

void CTextWidget::TakeSchemeColours() {
    CScreenWidget::TakeSchemeColours();
    if (label_) label_->textColor = SchemeColor(ci::kHighlightText);
    if (value_ && !valueColorSet_) value_->textColor = SchemeColor(ci::kHighlightText);
}

void CTextWidget::Paint(plat::Dc& dc, Part part) {
    FollowScheme();
    dc.fill_rect(rect_, brush_);
    if (!label_ || !value_) return;
    // The items never paint outside the widget.
    const plat::Rect old_clip = dc.clip();
    dc.intersect_clip(rect_);
    // Each item stays inside its own rectangle, its line placed in it with
    // the marks above capitals.
    const auto draw = [&](CTextLabel item) {
        const plat::Rect widget_clip = dc.clip();
        dc.intersect_clip(item.rect);
        item.rect = LineBox(item.rect, item.font ? *item.font : font_);
        item.Draw(dc, kItemFormat | plat::DT_NOCLIP);
        dc.set_clip(widget_clip);
    };
    if (part != Part::kValue) draw(*label_);
    if (part != Part::kLabel) {
        value_->rect.left = ValueLeft();
        // Drawn fitted; the value keeps its own text and font.
        const ValueLook look = FittedValue();
        CTextLabel fitted = *value_;
        fitted.SetText(look.text);
        fitted.font = look.font;
        draw(fitted);
    }
    dc.set_clip(old_clip);
}

void CTextWidget::CollectTexts(DrawnTexts& out) const {
    if (!label_ || !value_) return;
    const ValueLook look = FittedValue();
    out.push_back({"label", label_->Text(), bold_, LineBox(label_->rect, bold_), kItemFormat});
    const plat::Rect value_box{ValueLeft(), rect_.top, rect_.right, rect_.bottom};
    out.push_back(
        {"value", look.text, *look.font, LineBox(value_box, *look.font), kItemFormat, false});
}

plat::Rect CTextWidget::LineBox(const plat::Rect& item, const plat::Font& font) const {
    // The line with the marks above it, centred in the item's height as far
    // as that holds it; without the room the marks come first.
    const int line = font.text_extent(u"A").cy;
    const int spare = item.height() - line;
    if (marksAbove_ <= 0 || spare < 0) return item;
    const int top = std::clamp(marksAbove_ + (spare - marksAbove_) / 2, 0, spare);
    return {item.left, item.top + top, item.right, item.top + top + line};
}

CTextWidget::ValueLook CTextWidget::FittedValue() const {
    const plat::Font* font = value_->font ? value_->font : &font_;
    const core::Text& text = value_->Text();
    const int room = rect_.right - ValueLeft();
    if (!fitsValue_) {
        const core::Text& form = valueForms_.FirstFitting(
            [&](const core::Text& t) { return font->text_extent(t).cx <= room; });
        return {font, ShortenToFit(form, *font, room)};
    }
    if (font->text_extent(text).cx <= room) return {font, text};
    for (const plat::Font& smaller : fitFonts_) {
        font = &smaller;
        if (font->text_extent(text).cx <= room) return {font, text};
    }
    return {font, ShortenInMiddle(*font, text, room)};
}

bool CTextWidget::FitsWithoutLabel(const core::Text& value) const {
    if (!label_ || !value_) return true;  // not created: nothing to measure against
    const plat::Font& font = value_->font ? *value_->font : font_;
    return font.text_extent(value).cx <= rect_.right - label_->rect.left;
}

bool CTextWidget::FitsBesideLabel(const core::Text& value) const {
    if (!label_ || !value_) return true;
    const plat::Font& font = value_->font ? *value_->font : font_;
    return font.text_extent(value).cx <= rect_.right - ValueLeft();
}

int CTextWidget::ValueLeft() const {
    // A blank label leaves its room to the value: a value without a label
    // (the active marker, a note) gets the whole width of the cell.
    const core::Text& label = label_->Text();
    const bool blank =
        std::all_of(label.begin(), label.end(), [](char16_t c) { return c == u' '; });
    return blank ? label_->rect.left : label_->rect.right + 2;
}

void CTextWidget::Draw(plat::Dc& dc) {
    Paint(dc, Part::kBoth);
}

void CTextWidget::RedrawAll() {
    WithOwnerDc([&](plat::Dc& dc) { Paint(dc, Part::kBoth); });
}

void CTextWidget::RedrawLabel() {
    WithOwnerDc([&](plat::Dc& dc) { Paint(dc, Part::kLabel); });
}

void CTextWidget::RedrawValue() {
    WithOwnerDc([&](plat::Dc& dc) { Paint(dc, Part::kValue); });
}

int CTextWidget::Redraw() {
    RedrawAll();
    return 0;
}
