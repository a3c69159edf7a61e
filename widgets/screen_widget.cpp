/*
 * Implements the base widget and the group of up to eight children. Init clears a widget, and
 * Create then gives it owner, scheme, colour entry, rectangle and font. Draw first takes the
 * scheme's colours again if the scheme's generation has changed, then fills the rectangle. Redraw
 * paints through a context of the owner window, so it paints nothing while the widget is hidden or
 * has no owner. The group passes hit tests, updates, drawing, selection and highlights to its
 * children through ForEachChild. It also spreads its hidden state to every child that is a widget.
 */
#include "widgets/screen_widget.h"

#include <algorithm>

#include "widgets/widget_services.h"

CScreenWidget::CScreenWidget() {
    Init();
}

CScreenWidget::~CScreenWidget() = default;

bool CScreenWidget::HitTest(plat::Point p) const {
    return rect_.contains(p);
}

int CScreenWidget::GetId(plat::Point) const {
    return -1;
}

void CScreenWidget::Draw(plat::Dc& dc) {
    // Checking the scheme first keeps the brush current when the scheme changed between paints.
    FollowScheme();
    dc.fill_rect(rect_, brush_);
}

int CScreenWidget::Redraw() {
    WithOwnerDc([&](plat::Dc& dc) { Draw(dc); });
    // Answers 1 even when nothing was painted because the widget is hidden or has no owner.
    return 1;
}

void CScreenWidget::SetValue(int, int) {}
void CScreenWidget::SetRowText(core::Text, int) {}
void CScreenWidget::SetTexts(const uint32_t*, int) {}
void CScreenWidget::SetText(core::Text) {}
void CScreenWidget::Update() {}

// The constructor calls this, and there the base version runs even for derived classes.
// schemeGeneration_ and hidden_ are left as they are.
void CScreenWidget::Init() {
    owner_ = nullptr;
    rect_ = {};
    colorIndex_ = 0;
    brush_ = plat::Brush::null();
    font_ = plat::Font();
    scheme_ = nullptr;
}

int CScreenWidget::Create(plat::Window* owner, int left, int top, int right, int bottom,
                          ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) {
    owner_ = owner;
    // scheme_ must be set before the brush is made, because SchemeColor and NoteSchemeTaken both
    // read it.
    scheme_ = scheme;
    colorIndex_ = color_index;
    brush_ = plat::Brush::solid(SchemeColor(color_index));
    // Recording the generation together with the new brush stops the next FollowScheme from
    // rebuilding the brush needlessly.
    NoteSchemeTaken();
    rect_ = {left, top, right, bottom};
    font_ = plat::Font::create_point(pt10, WidgetFontFace());
    return 1;
}

COLORREF CScreenWidget::SchemeColor(ColorSchemeIndex index) const {
    return scheme_ ? scheme_->GetColor(index) : 0;
}

void CScreenWidget::TakeSchemeColours() {
    brush_ = plat::Brush::solid(SchemeColor(colorIndex_));
}

bool CScreenWidget::FollowScheme() {
    // Any generation that differs from the recorded one, not only a higher one, makes the widget
    // take the colours again.
    if (!scheme_ || scheme_->GetGeneration() == schemeGeneration_) return false;
    TakeSchemeColours();
    NoteSchemeTaken();
    return true;
}

void CScreenWidget::NoteSchemeTaken() {
    schemeGeneration_ = scheme_ ? scheme_->GetGeneration() : 0;
}

void CScreenWidget::DrawCentredText(plat::Dc& dc, const plat::Rect& r, const core::Text& text,
                                    COLORREF color, COLORREF fill) const {
    constexpr uint32_t kCentred =
        plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
    dc.fill_rect(r, fill);
    // With a transparent background, the fill made just above shows behind the glyphs.
    const int old_mode = dc.set_bk_mode(plat::TRANSPARENT);
    dc.set_text_color(color);
    const plat::Font old = dc.select_font(font_);
    // draw_text takes a rectangle it may change, so it is given a copy.
    plat::Rect t = r;
    dc.draw_text(text, t, kCentred);
    dc.select_font(old);
    dc.set_bk_mode(old_mode);
}

// --- CWidgetGroup ----------------------------------------------------------

CWidgetGroup::CWidgetGroup() = default;

CWidgetGroup::~CWidgetGroup() {
    for (auto& c : children_) c.reset();
}

IGroupChild* CWidgetGroup::GetChild(int i) const {
    // Both the count and the capacity are checked, so a count above eight can never index past the
    // array.
    if (i < 0 || i >= count_ || i >= kMaxChildren) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

// Any slot below eight is accepted, even one at or above the count. ForEachChild reaches such a
// child only after SetCount covers its slot.
void CWidgetGroup::SetChild(int i, std::unique_ptr<IGroupChild> child) {
    if (i < 0 || i >= kMaxChildren) return;
    children_[static_cast<size_t>(i)] = std::move(child);
    // Only a child that is also a widget takes the group's hidden state, so a child added to a
    // hidden group stays hidden.
    if (auto* w = dynamic_cast<CScreenWidget*>(children_[static_cast<size_t>(i)].get()))
        w->SetHidden(IsHidden());
}

void CWidgetGroup::SetHidden(bool hidden) {
    CScreenWidget::SetHidden(hidden);
    // Unlike ForEachChild, this walks all eight slots, so children above the count are hidden or
    // shown too.
    for (const auto& child : children_)
        if (auto* w = dynamic_cast<CScreenWidget*>(child.get())) w->SetHidden(hidden);
}

bool CWidgetGroup::HitTest(plat::Point p) const {
    bool hit = false;
    // The group's own rectangle is not tested: only the children are. Once one child hits, the
    // short-circuit skips testing the rest.
    ForEachChild([&](int, IGroupChild& c) { hit = hit || c.HitTest(p); });
    return hit;
}

int CWidgetGroup::GetId(plat::Point p) const {
    // When children overlap, the lowest index wins.
    for (int i = 0; i < count_; ++i)
        if (IGroupChild* c = GetChild(i); c && c->HitTest(p)) return c->GetChildId();
    return -1;
}

void CWidgetGroup::Update() {
    ForEachChild([](int, IGroupChild& c) {
        if (c.NeedsUpdate()) c.Update();
    });
}

void CWidgetGroup::Draw(plat::Dc& dc) {
    // The background is painted first so that the children paint on top of it.
    CScreenWidget::Draw(dc);
    ForEachChild([&](int, IGroupChild& c) { c.Draw(dc); });
}

void CWidgetGroup::CollectTexts(DrawnTexts& out) const {
    ForEachChild([&](int i, IGroupChild& c) {
        const auto* w = dynamic_cast<const CScreenWidget*>(&c);
        if (!w) return;
        const size_t first = out.size();
        w->CollectTexts(out);
        for (size_t k = first; k < out.size(); ++k)
            out[k].where = "box " + std::to_string(i + 1) + " " + out[k].where;
    });
}

void CWidgetGroup::SelectAndUpdate(int i) {
    Select(i);
    Update();
}

void CWidgetGroup::DeselectAllAndUpdate() {
    DeselectAll();
    Update();
}

void CWidgetGroup::Select(int i) {
    // An index outside the count leaves every selection as it is; it does not clear them.
    if (i < 0 || i >= count_) return;
    ForEachChild([&](int k, IGroupChild& c) {
        if (k == i) {
            // SetSelected is called only where the state actually changes.
            if (!c.IsSelected()) c.SetSelected(true);
        } else if (c.IsSelected()) {
            c.SetSelected(false);
        }
    });
}

void CWidgetGroup::DeselectAll() {
    ForEachChild([](int, IGroupChild& c) {
        if (c.IsSelected()) c.SetSelected(false);
    });
}

int CWidgetGroup::GetSelectedIndex() const {
    for (int i = 0; i < count_; ++i)
        if (IGroupChild* c = GetChild(i); c && c->IsSelected()) return i;
    return -1;
}

void CWidgetGroup::RedrawAll() {
    // Only the background is painted through the owner window here; the children are only
    // invalidated.
    CScreenWidget::Redraw();
    ForEachChild([](int, IGroupChild& c) { c.Invalidate(); });
}

void CWidgetGroup::SetChildState(int i, bool active, bool selected) {
    if (IGroupChild* c = GetChild(i)) {
        c->SetSelected(selected);
        c->SetActive(active);
    }
}

void CWidgetGroup::SetChildStateAlt(int i, bool active, bool selected) {
    SetChildState(i, active, selected);
}

int CWidgetGroup::GetHighlighted() const {
    for (int i = 0; i < count_; ++i)
        if (IGroupChild* c = GetChild(i); c && c->IsHighlighted()) return i;
    return -1;
}

void CWidgetGroup::ClearHighlights() {
    ForEachChild([](int, IGroupChild& c) { c.SetHighlight(false); });
}

void CWidgetGroup::SetCount(int n) {
    // For example, 12 becomes 8 and -1 becomes 0.
    count_ = std::clamp(n, 0, kMaxChildren);
}

void CWidgetGroup::Refresh() {
    RedrawAll();
}

void CWidgetGroup::ResetChildren() {
    // SetChildState calls SetSelected and SetActive on every child whether or not its state
    // changes.
    for (int i = 0; i < count_; ++i) SetChildState(i, false, false);
    ClearHighlights();
}
