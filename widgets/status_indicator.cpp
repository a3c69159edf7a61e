/*
 * Draws a status icon on a filled background and, for some levels, a percentage text. SetValue
 * only stores state and level. Draw picks the fill colour, icon and icon position from the state
 * and prints the level in a text box kTextLeft pixels in from the left edge. Redraw paints through
 * a context that covers only the widget's rectangle.
 */
#include "widgets/status_indicator.h"

#include "core/text.h"
#include "platform/gfx/artwork.h"

namespace {
constexpr int kMaxLevel = 100;
}

CStatusIndicator::CStatusIndicator()
    : iconDefault_(plat::load_icon(kIconDefault)),
      iconState1_(plat::load_icon(kIconState1)),
      iconStates23_(plat::load_icon(kIconStates23)),
      iconState4_(plat::load_icon(kIconState4)),
      iconSpare_(plat::load_icon(kIconSpare)) {}

int CStatusIndicator::Create(plat::Window* owner, int left, int top, int right, int bottom,
                             ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) {
    CScreenWidget::Create(owner, left, top, right, bottom, color_index, pt10, scheme);
    // The text box keeps 2 pixels off the top, right and bottom edges.
    textRect_ = plat::Rect{left + kTextLeft, top + 2, right - 2, bottom - 2}.normalized();
    return 1;
}

void CStatusIndicator::SetValue(int state, int level) {
    // Nothing is checked or painted here; Draw and Redraw use the stored values.
    state_ = state;
    level_ = level;
}

COLORREF CStatusIndicator::FillColor() const {
    // States 1, 2 and 4 use the widget's own colour entry, and 3 uses the alarm entry. Any other
    // state, including 0 and negative ones, uses the fill entry.
    switch (state_) {
        case 1:
        case 2:
        case 4:
            return SchemeColor(colorIndex_);
        case 3:
            return SchemeColor(ci::kStatusAlarm);
        default:
            return SchemeColor(ci::kStatusFill);
    }
}

const plat::Icon& CStatusIndicator::CurrentIcon() const {
    switch (state_) {
        case 1:
            return iconState1_;
        case 2:
        // States 2 and 3 share one icon, so state 3 differs from 2 only in its fill.
        case 3:
            return iconStates23_;
        case 4:
            return iconState4_;
        default:
            return iconDefault_;
    }
}

int CStatusIndicator::IconLeft() const {
    return rect_.left + (state_ == 4 ? kState4Shift : 0);
}

bool CStatusIndicator::ShowsText() const {
    // Text shows only for levels 0..100, and not for state 1 at 100. So state 1 at level 100 shows
    // none, while state 2 at level 100 shows "100%".
    if (level_ < 0 || level_ > kMaxLevel) return false;
    return !(state_ == 1 && level_ == kMaxLevel);
}

void CStatusIndicator::Draw(plat::Dc& dc) {
    // Colours are read straight from the scheme on each draw instead of from the kept brush.
    dc.fill_rect(rect_, FillColor());
    dc.draw_icon(IconLeft(), rect_.top, CurrentIcon());
    if (!ShowsText()) return;
    // "%%" prints a literal percent sign, so level 42 gives "42%".
    const core::Text text = core::FormatText("%d%%", level_);
    dc.set_text_color(SchemeColor(ci::kHighlightText));
    const plat::Font old = dc.select_font(font_);
    plat::Rect r = textRect_;
    dc.draw_text(text, r, plat::DT_LEFT | plat::DT_TOP);
    dc.select_font(old);
}

int CStatusIndicator::Redraw() {
    WithOwnerDc([&](plat::Dc& dc) { Draw(dc); }, true);
    // Answers 0, unlike the base Redraw's 1.
    return 0;
}
