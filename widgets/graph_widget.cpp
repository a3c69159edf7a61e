// The graph: layouts, scale and labels, the graticule and the traces.
#include "widgets/graph_widget.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/res_string.h"
#include "core/units.h"
#include "core/value_forms.h"
#include "platform/gfx/artwork.h"
#include "platform/kernel/clock.h"
#include "platform/window/paint.h"
#include "widgets/letters_over.h"
#include "widgets/text_shorten.h"

namespace {

constexpr int kBackgroundPanel = 210;
constexpr int kBackgroundScreen = 214;
constexpr ColorSchemeIndex kLabelText = 31;
constexpr ColorSchemeIndex kPlotColor = 18;
constexpr ColorSchemeIndex kGridColor = 16;
constexpr ColorSchemeIndex kSpanBarColor = 1;
constexpr COLORREF kProgressColor = plat::RGB(0, 200, 0);
constexpr COLORREF kRed = plat::RGB(255, 0, 0);
constexpr COLORREF kSeparatorColour = plat::RGB(0, 0, 0);
constexpr int kSeparatorWidth = 2;
constexpr int kTitleGap = 20;
constexpr int kMarkerLineMargin = 60;
constexpr uint32_t kTopRightText = 981;
constexpr uint32_t kReferenceText = 982;
constexpr uint32_t kBottomText = 61254;
constexpr uint32_t kBottomIds[3] = {229, 214, 230};
constexpr uint32_t kDefaultUnit = 6;
constexpr const char16_t* kInitialLevels[10] = {u"-80.0", u"-70.0", u"-60.0", u"-50.0", u"-40.0",
                                                u"-30.0", u"-20.0", u"-10.0", u"0.0",   u"+10.0"};
constexpr uint32_t kCentreFormat = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE;
constexpr uint32_t kLeftFormat = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE;
// The limit labels keep to the graph's right edge.
constexpr uint32_t kRightFormat = plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE;

bool LinearUnit(uint32_t unit) {
    return (unit >= 1 && unit <= 7) || (unit >= 11 && unit <= 17);
}

}  // namespace

CGraphWidget::CGraphWidget(int layout, int) {
    Init();
    layout_ = layout;
}

CGraphWidget::~CGraphWidget() = default;

void CGraphWidget::Init() {
    CScreenWidget::Init();
    layout_ = kPanelLayout;
    for (int k = 0; k < kLevelLabels; ++k) levelLabels_[static_cast<size_t>(k)] = kInitialLevels[k];
    now_ = [] { return plat::local_epoch_seconds(); };
    printer_.reset();  // no print object until printing exists
}

void CGraphWidget::SetPrinter(std::unique_ptr<IScreenPrint> printer) {
    Guard g(mutex_);
    printer_ = std::move(printer);
}

bool CGraphWidget::CreateGraph(plat::Window* owner, const std::array<int, kLayouts>& left,
                               const std::array<int, kLayouts>& top,
                               const std::array<int, kLayouts>& right,
                               const std::array<int, kLayouts>& bottom,
                               ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) {
    Guard g(mutex_);
    CScreenWidget::Create(owner, left[kPanelLayout], top[kPanelLayout], right[kPanelLayout],
                          bottom[kPanelLayout], color_index, pt10, scheme);
    pt10_ = pt10;
    for (int l = kPanelLayout; l < kLayouts; ++l)
        layouts_[static_cast<size_t>(l)] = {left[l], top[l], right[l], bottom[l]};
    displayReady_ = false;
    background_ = {};
    labelBrush_ = brush_;
    MakeLabels();
    markerLineMargin_ = kMarkerLineMargin;
    const Layout& p = layouts_[kPanelLayout];
    // The plot surface starts black, its memory taken as it is drawn on; the
    // waterfall and the graticule are made at their first use.
    plotImage_ =
        plat::Bitmap::create(layouts_[kScreenLayout].Width(), layouts_[kScreenLayout].Height());
    waterfall_ = {};
    rowStamps_.assign(static_cast<size_t>(std::max(RowCount(), 1)), 0);
    rowIndex_ = rowsSoFar_ = 0;
    firstStamp_ = 0;
    marks_ = {};
    trailer_ = {};
    return p.Width() > 0 && p.Height() > 0 && plotImage_ &&
           data_.positions.size() == static_cast<size_t>(kGraphPoints);
}

const plat::Bitmap& CGraphWidget::Background() {
    if (!background_) {
        // Letters found against the picture before are found again.
        scaleLetters_.clear();
        const int id = layout_ == kScreenLayout ? kBackgroundScreen : kBackgroundPanel;
        background_ = plat::load_bitmap(id, SchemeColor(kPlotColor), SchemeColor(kGridColor));
    }
    return background_;
}

void CGraphWidget::TakeSchemeColours() {
    CScreenWidget::TakeSchemeColours();
    if (!Created()) return;  // not created yet: CreateGraph sets the labels up
    background_ = {};
    labelBrush_ = brush_;
    const COLORREF text = SchemeColor(kLabelText);
    for (auto& layout : markerLines_)
        for (CTextLabel& m : layout) m.textColor = text;
    for (auto* labels : {&title_, &upperRight_, &lowerRight_, &bottomLabels_})
        for (CTextLabel& l : *labels) l.textColor = text;
    levelBox_.textColor = topRight_.textColor = text;
}

void CGraphWidget::MakeLabels() {
    auto setup = [&](CTextLabel& l, const plat::Rect& r) {
        l.rect = r;
        l.font = &font_;
        l.textColor = SchemeColor(kLabelText);
        l.brush = &labelBrush_;
    };
    for (int li = kPanelLayout; li < kLayouts; ++li) {
        const Layout& L = layouts_[static_cast<size_t>(li)];
        const size_t i = static_cast<size_t>(li);
        setup(title_[i], {L.left + 3, L.top + 5, L.left + 153, L.top + 20});
        if (li == kPanelLayout) {
            setup(upperRight_[i], {L.right - 120, L.top + 4, L.right - 3, L.top + 24});
            setup(lowerRight_[i], {L.right - 120, L.bottom - 24, L.right - 3, L.bottom - 4});
        } else {
            setup(upperRight_[i], {L.right - 125, L.top + 20, L.right - 5, L.top + 40});
            setup(lowerRight_[i], {L.right - 125, L.bottom - 25, L.right - 5, L.bottom - 5});
        }
        for (int k = 0; k < kMarkers; ++k) {
            CTextLabel& m = markerLines_[i][static_cast<size_t>(k)];
            // Drawn over the graticule without a fill: its letters alone
            // differ from the background picture, and only they go over the
            // traces.
            setup(m, {L.right - 240, L.top + 30 + 18 * k, L.right - 10, L.top + 54 + 18 * k});
        }
    }
    const Layout& P = layouts_[kPanelLayout];
    const Layout& S = layouts_[kScreenLayout];
    setup(levelBox_, {P.left + 5, P.bottom - 21, P.left + 64, P.bottom - 1});
    setup(topRight_, {S.right - 138, S.top + 4, S.right - 3, S.top + 18});
    topRight_.SetTextId(kTopRightText);
    for (int k = 0; k < 3; ++k) {
        CTextLabel& b = bottomLabels_[static_cast<size_t>(k)];
        setup(b, {S.left + 100 + 200 * k, S.bottom - 17, S.left + 250 + 200 * k, S.bottom - 2});
        b.SetTextId(kBottomText);
    }
    setup(floating_, {0, 0, 20, 20});
    floating_.opaque = true;
    floating_.backgroundMode = plat::OPAQUE;
    floating_.textColor = kRed;
}

void CGraphWidget::CollectTexts(DrawnTexts& out) const {
    Guard g(mutex_);
    const size_t li = static_cast<size_t>(Clamp(layout_));
    const CTextLabel& title = title_[li];
    out.push_back({"title", title.Text(), font_, title.rect, kLeftFormat});
    for (const auto& [k, place] : LevelLabelPlaces())
        out.push_back(
            {"level label " + std::to_string(k + 1), levelLabels_[k], font_, place, kLeftFormat});
    // The limit labels and the marker table, as far as they are shown.
    for (const auto& [name, label, shown] :
         {std::tuple{"upper right", &upperRight_[li], data_.stored1Shown},
          std::tuple{"lower right", &lowerRight_[li], data_.stored2Shown}})
        if (shown && !label->Text().empty())
            out.push_back({name, label->Text(), font_, label->rect, kRightFormat, false});
    if (tableShown_)
        for (int i = 0; i < kMarkers; ++i) {
            const CTextLabel& line = markerLines_[li][static_cast<size_t>(i)];
            const CValueRecord* r = Record(i);
            if (!r || r->GetState() == 0 || line.Text().empty()) continue;
            const bool left_aligned = tablePosition_ == 2 || tablePosition_ == 3;
            out.push_back({"marker line " + std::to_string(i + 1), line.Text(), font_, line.rect,
                           (left_aligned ? plat::DT_LEFT : plat::DT_RIGHT) | plat::DT_VCENTER |
                               plat::DT_SINGLELINE,
                           false});
        }
    // The number boxes of the line markers, each with its digit.
    for (int i = 0; i < kMarkers; ++i) {
        const CValueRecord* r = Record(i);
        const CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
        if (!r || !w || r->GetState() == 0 || r->GetType() == 0 || w->GetLabelRect().empty())
            continue;
        out.push_back({"marker number " + std::to_string(i + 1),
                       std::u16string(1, static_cast<char16_t>(u'1' + r->GetId())), w->GetFont(),
                       w->GetLabelRect(), kCentreFormat | plat::DT_NOPREFIX, false});
    }
    if (layout_ == kScreenLayout) {
        out.push_back({"top right", topRight_.Text(), font_, topRight_.rect, kCentreFormat});
        for (const CTextLabel& b : bottomLabels_)
            out.push_back({"bottom label", b.Text(), font_, b.rect, kCentreFormat});
    }
}

// --- layout and scale ---------------------------------------------------------

int CGraphWidget::SetLayout(int index) {
    Guard g(mutex_);
    layout_ = Clamp(index);
    displayReady_ = false;
    background_ = {};
    // The marker table stands where this layout puts it: its lines, and the
    // marker lines that keep clear of them, go by this layout's edges.
    PlaceMarkerTable();
    return 1;
}

int CGraphWidget::GetLayout() const {
    Guard g(mutex_);
    return layout_;
}

int CGraphWidget::GetPlotTop() const {
    Guard g(mutex_);
    return Cur().top;
}

int CGraphWidget::GetPlotBottom() const {
    Guard g(mutex_);
    return Cur().PlotBottom();
}

void CGraphWidget::SetScale(const IGraphScale* scale) {
    Guard g(mutex_);
    displayReady_ = false;
    if (!scale) {
        scaleFirst_ = scaleSecond_ = scaleStep_ = 0;
        referenceLevel_ = 0;
        for (auto& t : title_) t.SetText(u"");
        return;
    }
    if (scale->GetUnit() != unit_) read_.fill(false);  // readings of the old unit
    unit_ = scale->GetUnit();
    SetAxisLabels(scale->GetFirst(), scale->GetSecond(), scale->GetStep(), unit_);
    for (auto& t : title_) t.SetText(UnitName(unit_));
}

void CGraphWidget::SetAxisLabels(double first, double second, double step, uint32_t unit) {
    Guard g(mutex_);
    scaleFirst_ = first;
    scaleSecond_ = second;
    scaleStep_ = step;
    FillLevelLabels(ConvertPowerUnit(first, unit, kDefaultUnit), step);
}

void CGraphWidget::FillLevelLabels(double first, double step) {
    std::array<double, kLevelLabels> levels{};
    double v = first;
    for (size_t k = 0; k < levels.size(); ++k) {
        levels[k] = v;
        levelLabels_[k] = FormatLevel(v, unit_, false, false, true, false);
        v += step;
    }
    // A level with more digits than its place (megawatts in kW) shows with
    // fewer, rounded once from the level.
    for (const auto& [k, place] : LevelLabelPlaces())
        levelLabels_[k] = Fitting(LevelForms(levels[k], unit_, false, false), place.width());
}

const core::Text& CGraphWidget::Fitting(const core::ValueForms& forms, int width) const {
    if (width <= 0) return forms.Longest();  // not laid out yet
    return forms.FirstFitting(
        [&](const core::Text& t) { return font_.text_extent(t).cx <= width; });
}

double CGraphWidget::LevelOffset(double reference, double per_division, uint32_t unit) {
    if (LinearUnit(unit)) return 0;
    const double x = ConvertPowerUnit(reference, unit, kDefaultUnit);
    return ConvertPowerUnit(x - 10 * per_division, kDefaultUnit, unit);
}

void CGraphWidget::SetReferenceLevel(double reference, uint32_t unit, double per_division) {
    Guard g(mutex_);
    displayReady_ = false;
    referenceLevel_ = reference;
    if (unit != unit_) read_.fill(false);  // readings of the old unit
    unit_ = unit;
    const double x = ConvertPowerUnit(reference, unit, kDefaultUnit);
    const double bottom = LevelOffset(reference, per_division, unit);
    const double step = LinearUnit(unit) ? (x - bottom) * 0.1 : per_division;
    SetAxisLabels(bottom, reference, step, unit);
    // The labels count down from the reference in its own unit: a bottom
    // below the conversion's floor of -300 dBm still reads its own level.
    if (!LinearUnit(unit)) FillLevelLabels(x - 10 * per_division, step);
    // The level rounded once, to the digits the title has room for.
    const core::Text after = (perMetre_ == 1 ? u"/m " : u" ") + LoadResString(kReferenceText);
    const core::ValueForms title = LevelForms(x, unit, true, true).Around(u"", after);
    for (auto& l : title_) l.SetText(Fitting(title, l.rect.width()));
}

void CGraphWidget::SetPerMetre(int flag) {
    Guard g(mutex_);
    perMetre_ = flag;
}

core::Text CGraphWidget::GetLevelLabel(int i) const {
    Guard g(mutex_);
    return i >= 0 && i < kLevelLabels ? levelLabels_[static_cast<size_t>(i)] : core::Text();
}

void CGraphWidget::SetAxisText(int i, const core::Text& text) {
    Guard g(mutex_);
    if (i >= 0 && i < kLevelLabels) levelLabels_[static_cast<size_t>(i)] = text;
}

core::Text CGraphWidget::GetTitleText() const {
    Guard g(mutex_);
    return title_[static_cast<size_t>(Clamp(layout_))].Text();
}

void CGraphWidget::SetTitleText(const core::Text& text) {
    Guard g(mutex_);
    for (auto& l : title_) l.SetText(text);
}

namespace {
// Moves a right-hand label to y within top + 4 .. plot bottom - 44, and 21
// pixels above `other` when asked to avoid it.
void PlaceRightLabel(CTextLabel& l, const CTextLabel& other, const CGraphWidget::Layout& L, int y,
                     bool avoid) {
    constexpr int kMinGap = 20;
    constexpr int kAbove = 21;
    int top = std::clamp(y, L.top + 4, std::max(L.top + 4, L.PlotBottom() - 44));
    if (avoid && other.rect.top - top < kMinGap && other.rect.top >= top) {
        top = other.rect.top - kAbove;
        // No room above the other label inside the plot: below it.
        if (top < L.top) top = other.rect.top + kAbove;
    }
    const int h = l.rect.height();
    l.rect.top = top;
    l.rect.bottom = top + h;
}
}  // namespace

void CGraphWidget::SetUpperRightText(const core::Text& text, int y, bool avoid) {
    Guard g(mutex_);
    const size_t i = static_cast<size_t>(Clamp(layout_));
    upperRight_[i].SetText(text);
    PlaceRightLabel(upperRight_[i], lowerRight_[i], Cur(), y, avoid);
    KeepRightLabelsClearOfTable();
}

void CGraphWidget::SetLowerRightText(const core::Text& text, int y, bool avoid) {
    Guard g(mutex_);
    const size_t i = static_cast<size_t>(Clamp(layout_));
    lowerRight_[i].SetText(text);
    PlaceRightLabel(lowerRight_[i], upperRight_[i], Cur(), y, avoid);
    KeepRightLabelsClearOfTable();
}

// The marker table on the right is drawn over the labels there: a label in
// the table's rows moves below the table, or above it where the plot has no
// room below.
void CGraphWidget::KeepRightLabelsClearOfTable() {
    if (!tableShown_ || markersOn_ == 0 || (tablePosition_ != 0 && tablePosition_ != 1)) return;
    constexpr int kGap = 2;
    const Layout& L = Cur();
    const int table_top = tableTop_;
    const int table_bottom = tableTop_ + markersOn_ * kTableLineStep;
    const size_t i = static_cast<size_t>(Clamp(layout_));
    for (CTextLabel* l : {&upperRight_[i], &lowerRight_[i]}) {
        if (l->Text().empty() || l->rect.bottom <= table_top || l->rect.top >= table_bottom)
            continue;
        const int h = l->rect.height();
        l->rect.top =
            table_bottom + kGap + h <= L.PlotBottom() ? table_bottom + kGap : table_top - kGap - h;
        l->rect.bottom = l->rect.top + h;
    }
}

core::Text CGraphWidget::GetRightText(bool upper) const {
    Guard g(mutex_);
    const size_t i = static_cast<size_t>(Clamp(layout_));
    return upper ? upperRight_[i].GetText() : lowerRight_[i].GetText();
}

void CGraphWidget::SetMarkerLineText(int i, const core::Text& text) {
    Guard g(mutex_);
    if (i >= 0 && i < kMarkers)
        markerLines_[static_cast<size_t>(Clamp(layout_))][static_cast<size_t>(i)].SetText(text);
}

core::Text CGraphWidget::GetMarkerLineText(int i) const {
    Guard g(mutex_);
    if (i < 0 || i >= kMarkers) return {};
    return markerLines_[static_cast<size_t>(Clamp(layout_))][static_cast<size_t>(i)].Text();
}

plat::Rect CGraphWidget::GetMarkerLineRect(int i) const {
    Guard g(mutex_);
    if (i < 0 || i >= kMarkers) return {};
    return markerLines_[static_cast<size_t>(Clamp(layout_))][static_cast<size_t>(i)].rect;
}

void CGraphWidget::SetBottomLabel(int i) {
    Guard g(mutex_);
    if (layout_ != kScreenLayout || i < 0 || i > 2) return;
    bottomLabels_[static_cast<size_t>(i)].SetText(LoadResString(kBottomIds[i]) + u" " +
                                                  AxisText(i));
}

// The start, centre or stop of the x axis in force, in its own unit: the
// distance axis keeps its ends in millimetres and reads as the readout row
// reads it, the time axis in milliseconds. Frequencies read with one
// resolution, the finest that shows each whole, so that close values are
// told apart as the readout row tells them.
core::Text CGraphWidget::AxisText(int i) const {
    const uint64_t v[3] = {data_.startFrequency, data_.centerFrequency, data_.stopFrequency};
    const size_t k = static_cast<size_t>(i);
    if (xAxisKind_ == kDistanceAxis) {
        const double mm = i == 1 ? (double(v[0]) + double(v[2])) * 0.5 : double(v[k]);
        return FormatDistance(mm, distanceInMetres_, false, true);
    }
    // The time axis reads as the readout row: from "0 s" at the trigger to
    // the sweep time, on the centre frequency.
    if (xAxisKind_ == kTimeAxis)
        return i == 0   ? core::Text(u"0 s")
               : i == 1 ? FrequencyForms(v[1], true).Longest()
                        : FormatMsAsSeconds(v[k], false, true);
    return FrequencyRowForms(v, true).front()[k];
}

core::Text CGraphWidget::GetBottomLabel(int i) const {
    Guard g(mutex_);
    return i >= 0 && i < 3 ? bottomLabels_[static_cast<size_t>(i)].Text() : core::Text();
}

void CGraphWidget::SetFullRedraw(bool flag) {
    Guard g(mutex_);
    fullRedraw_ = flag;
}

bool CGraphWidget::IsDisplayReady() const {
    Guard g(mutex_);
    return displayReady_;
}

void CGraphWidget::ClearDisplayReady() {
    Guard g(mutex_);
    displayReady_ = false;
}

// --- value to pixel -------------------------------------------------------------

CGraphWidget::PixelScale CGraphWidget::ScaleInForce() const {
    PixelScale scale;
    scale.right_ = Cur().right;
    scale.top_ = Cur().top;
    scale.plotBottom_ = Cur().PlotBottom();
    scale.halved_ = waterfallMode_ > 0;
    return scale;
}

CGraphWidget::PixelScale CGraphWidget::GetPixelScale() const {
    Guard g(mutex_);
    return ScaleInForce();
}

CGraphWidget::SweepView CGraphWidget::GetSweepView() const {
    Guard g(mutex_);
    return {layout_, xAxisKind_, ScaleInForce()};
}

int CGraphWidget::ValueToX(double value, double start, double span) const {
    return GetPixelScale().X(value, start, span);
}

int CGraphWidget::ValueToY(double value, double top_value, double bottom_value) const {
    return GetPixelScale().Y(value, top_value, bottom_value);
}

int CGraphWidget::PixelScale::X(double value, double start, double span) const {
    // The axis runs from the frame's left line, column 0, to its right line,
    // the plot's last column, where the graticule puts the axis's ends.
    const int w = right_ - 1;
    if (!(span > 0)) return 0;
    const double x = (value - start) / span * w + 0.5;
    if (!(x >= 0)) return 0;  // NaN too
    return x >= w ? w : static_cast<int>(x);
}

int CGraphWidget::PixelScale::Y(double value, double top_value, double bottom_value) const {
    const int t = top_;
    const int b = plotBottom_;
    int y = b - 1;
    if (std::isnan(value) || !(top_value > bottom_value)) return y;
    if (value >= top_value) {
        y = t;
    } else {
        const double v = (b - 1 - t) * (top_value - value) / (top_value - bottom_value) + t + 0.5;
        y = v >= b - 1 ? b - 1 : std::max(t, static_cast<int>(v));
    }
    if (halved_) y = t + (y - t) / 2;
    return y;
}

// --- graticule ------------------------------------------------------------------

void CGraphWidget::DrawLegend(plat::Dc& dc) {
    constexpr int kLegendRows = 210;
    constexpr int kLegendWidth = 20;
    for (int i = 0; i < kLegendRows; ++i) dc.fill_rect({0, i, kLegendWidth, i + 1}, RampColor(i));
    const int src_h = RowCount() / 2;
    const int dst_h = Cur().Height() / 2;
    if (src_h != dst_h)
        dc.stretch_blt({0, 0, kLegendWidth, dst_h}, dc, {0, 0, kLegendWidth, src_h});
}

void CGraphWidget::ComposeBackground(plat::Dc& dc, int d) {
    FollowScheme();
    const Layout& L = Cur();
    scaleLetters_.clear();
    dc.bit_blt(0, 0, L.Width(), L.Height() / d + 1, Background(), 0, 0);
    // Right of the panel's plot, the thick line between the graph and the
    // soft keys: a stripe reaching the right edge takes it along.
    if (layout_ == kPanelLayout) FillSeparator(dc, L.Width(), 0, L.Height() / d + 1);
    const int shift = waterfallMode_ == 2 ? 20 : 0;
    if (waterfallMode_ == 2) DrawLegend(dc);
    dc.set_origin({-L.left, -L.top});
    const size_t li = static_cast<size_t>(Clamp(layout_));
    CTextLabel& title = title_[li];
    title.rect.left = L.left + 3 + shift;
    title.rect.right = L.left + 153 + shift;
    for (const auto& [k, place] : LevelLabelPlaces()) {
        levelBox_.rect = place;
        levelBox_.SetText(levelLabels_[k]);
        levelBox_.Draw(dc, kLeftFormat);
    }
    title.Draw(dc, kLeftFormat);
    if (layout_ == kScreenLayout) {
        for (int i = 0; i < 3; ++i) {
            SetBottomLabel(i);
            CTextLabel& b = bottomLabels_[static_cast<size_t>(i)];
            b.rect.top = L.top + L.Height() / d - 21;
            b.rect.bottom = L.top + L.Height() / d - 1;
            b.Draw(dc, kCentreFormat);
        }
        topRight_.Draw(dc, kCentreFormat);
    }
    dc.set_origin({0, 0});
}

void CGraphWidget::FillSeparator(plat::Dc& dc, int x, int top, int bottom) {
    dc.fill_rect({x, top, x + kSeparatorWidth, bottom}, plat::Brush::solid(kSeparatorColour));
}

std::vector<std::pair<size_t, plat::Rect>> CGraphWidget::LevelLabelPlaces() const {
    // Level labels up the divisions, every d-th one beside a waterfall.
    const Layout& L = Cur();
    const int d = waterfallMode_ == 2 ? 2 : 1;
    const int shift = waterfallMode_ == 2 ? 20 : 0;
    plat::Rect r{L.left + 5 + shift, L.top + L.Height() / d - 21, L.left + 64 + shift,
                 L.top + L.Height() / d - 1};
    const int div = L.DivisionHeight() == 0 ? 1 : L.DivisionHeight();
    std::vector<std::pair<size_t, plat::Rect>> places;
    for (int k = 0; k < kLevelLabels && r.top >= L.top; k += d) {
        places.emplace_back(static_cast<size_t>(k), r);
        r = r.offset(0, -div);
    }
    return places;
}

void CGraphWidget::DrawGraticule() {
    DrawWaterfall();
    Guard g(mutex_);
    if (waterfallMode_ == 1 || waterfallMode_ == 3 || !owner_ || !plotImage_) return;
    const int d = waterfallMode_ == 2 ? 2 : 1;
    plat::Dc mem(plotImage_);
    ComposeBackground(mem, d);
    const Layout& L = Cur();
    plat::WindowDc wdc(owner_);
    wdc->bit_blt(L.left, L.top, L.Width(), L.Height() / d + 1, plotImage_, 0, 0);
    tableDrawnPosition_ = -1;
    displayReady_ = true;
}

int CGraphWidget::RedrawBackground(bool draw, int) {
    {
        Guard g(mutex_);
        tableShown_ = false;
    }
    if (draw) DrawGraticule();
    // The table comes back on the new background (a scale or unit change
    // must not leave the markers without their lines); hidden stays hidden.
    PlaceMarkerTable();
    Guard g(mutex_);
    const int r = pendingChange_;
    pendingChange_ = 0;
    return r;
}

// --- traces -----------------------------------------------------------------------

void CGraphWidget::GetPlotExtent(int& height, int& top, int& bottom) const {
    const Layout& L = Cur();
    height = std::min(L.Height() - 4, L.PlotBottom() - L.top + 1);
    top = L.top;
    bottom = L.PlotBottom();
    if (waterfallMode_ > 0) {
        height /= 2;
        bottom = top + (bottom - top) / 2;
    }
}

void CGraphWidget::ClampCounters() {
    GraphData& d = data_;
    d.total = std::clamp(d.total, 0, kGraphPoints);
    d.received = std::clamp(d.received, 0, d.total);
    if (d.first < 0 || d.first > d.received - 1) d.first = 0;
    if (d.last < 0 || d.last > d.received) d.last = d.received;
    d.segmentCount = std::clamp(d.segmentCount, 0, kGraphPoints - 1);
}

void CGraphWidget::DrawSpanBar(plat::Dc& dc, int x1, int x2) {
    const int y = Cur().PlotBottom() + 2;
    dc.select_pen(plat::Pen::solid(3, SchemeColor(kSpanBarColor)));
    dc.move_to({x1, y});
    dc.line_to({x2, y});
}

void CGraphWidget::DrawProgressBar(plat::Dc& dc, int x) {
    const GraphData& d = data_;
    const int last = std::min(d.last, d.received - 1);
    if (last <= d.first || last < 0) return;
    const int y = Cur().PlotBottom() + 2;
    dc.select_pen(plat::Pen::solid(3, kProgressColor));
    dc.move_to({x, y});
    dc.line_to({d.livePoints[static_cast<size_t>(last)].x, y});
}

void CGraphWidget::DrawTraceLabels(plat::Dc& dc) {
    const size_t li = static_cast<size_t>(Clamp(layout_));
    for (auto [shown, label] : {std::pair{data_.stored1Shown, &upperRight_[li]},
                                std::pair{data_.stored2Shown, &lowerRight_[li]}}) {
        if (!shown) continue;
        const COLORREF old = label->textColor;
        label->textColor = kRed;
        label->Draw(dc, kRightFormat);
        label->textColor = old;
    }
}

// The new points from..to: their stripe of the background comes back once,
// then each segment's lines in its own pens over it.
void CGraphWidget::DrawSegments(plat::Dc& dc, std::span<const Segment> segments) {
    const GraphData& d = data_;
    const Layout& L = Cur();
    int height = 0, top = 0, bottom = 0;
    GetPlotExtent(height, top, bottom);
    linePiecesAway_.clear();
    const int from = segments.front().from, to = segments.back().to;
    const int x1 = std::clamp(d.livePoints[static_cast<size_t>(from)].x, L.left, L.right);
    int x2 = std::clamp(d.livePoints[static_cast<size_t>(to)].x, L.left, L.right);
    // The sweep's last point takes the stripe to the right edge. A stripe
    // short of it leaves the last column to the sweep before, until the new
    // last point comes (a sweep's last block may be lost to the next one).
    if (x2 >= L.right - 4 && to >= d.total - 1) x2 = L.right + 1;
    // Above a waterfall the stripe reaches down to it: the rows under the
    // halved plot come back as the graticule drew them, so no line drawn
    // there (a sweep's points placed for the layout before) stays.
    const int rows = waterfallMode_ == 2 ? PlacementTop() - top : height + 1;
    dc.bit_blt(x1, top, x2 - x1 + 1, rows, plotImage_, x1 - L.left, top - L.top);
    // The table box goes back under the traces, so that no trace is wiped.
    if (tableDrawnPosition_ != tablePosition_) RestoreMarkerTable(dc);
    for (const Segment& s : segments) DrawSegmentLines(dc, s.from, s.to, s.state);
    if (x2 >= L.right - 8) DrawTraceLabels(dc);
    DrawMarkerTableText(dc, x1, x2);
    DrawTracesOverMarkerLines(dc, segments, x1, x2);
    // The lines join the points before the stripe: left of it they cross
    // columns whose texts were put back over the traces before, so the
    // texts come back from the lines' first column on.
    DrawScaleTextsOver(dc, std::min(x1, LinesLeftEdge(LineStart(from), from)), x2);
    DrawFlagsOverScaleTexts(dc, x1, x2);
}

int CGraphWidget::LinesLeftEdge(int from, int to) const {
    const Layout& L = Cur();
    int left = L.right;
    for (const std::vector<plat::Point>* pts : ShownTracePoints())
        for (int k = from; k <= to; ++k) left = std::min(left, (*pts)[static_cast<size_t>(k)].x);
    return std::max(left, L.left);
}

int CGraphWidget::MarkerLineX(const CMarkerWidget& w) const {
    // On its point's column, as the axis puts it: a marker on the first or
    // last point stands on the frame's line there, as one on a grid line
    // stands on that line.
    const Layout& L = Cur();
    return std::clamp(w.x, L.left, std::max(L.left, L.right - 1));
}

int CGraphWidget::DrawnMarkerX(const CValueRecord& r, const CMarkerWidget& w) const {
    return r.GetType() == 0 ? w.x : MarkerLineX(w);
}

void CGraphWidget::ForEachScaleText(const std::function<void(CTextLabel&, uint32_t)>& fn) {
    for (const auto& [k, place] : LevelLabelPlaces()) {
        levelBox_.rect = place;
        levelBox_.SetText(levelLabels_[k]);
        fn(levelBox_, kLeftFormat);
    }
    fn(title_[static_cast<size_t>(Clamp(layout_))], kLeftFormat);
    if (layout_ == kScreenLayout) {
        for (CTextLabel& b : bottomLabels_) fn(b, kCentreFormat);
        fn(topRight_, kCentreFormat);
    }
}

void CGraphWidget::DrawScaleTextsOver(plat::Dc& dc, int x1, int x2) {
    ForEachScaleText(
        [&](CTextLabel& label, uint32_t format) { DrawTextOver(dc, label, format, x1, x2); });
}

// Where a single-line text lies in its label's box as drawn with `format`,
// and a pixel around it: the part of the plot a trace must leave clear.
static plat::Rect LaidOutBox(const CTextLabel& label, const plat::Font& font, uint32_t format) {
    const plat::Size ext = (label.font ? *label.font : font).text_extent(label.Text());
    const plat::Rect& r = label.rect;
    int left = r.left;
    if (format & plat::DT_CENTER)
        left = r.left + (r.width() - ext.cx) / 2;
    else if (format & plat::DT_RIGHT)
        left = r.right - ext.cx;
    int top = r.top;
    if (format & plat::DT_VCENTER)
        top = r.top + (r.height() - ext.cy) / 2;
    else if (format & plat::DT_BOTTOM)
        top = r.bottom - ext.cy;
    return plat::Rect{left, top, left + ext.cx, top + ext.cy}.inflate(1, 1);
}

// The part of the plot `label`'s text keeps clear; empty for no text.
static plat::Rect KeptClear(const CTextLabel& label, const plat::Font& font, uint32_t format,
                            const CGraphWidget::Layout& L) {
    if (label.Text().empty()) return {};
    return LaidOutBox(label, font, format).intersect({L.left, L.top, L.right, L.bottom});
}

void CGraphWidget::DrawFlagsOverScaleTexts(plat::Dc& dc, int x1, int x2) {
    const std::vector<plat::Rect> boxes = ScaleTextBoxes();
    for (int i = 0; i < kMarkers; ++i) {
        const CValueRecord* r = Record(i);
        const CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
        if (!r || !w || r->GetState() == 0 || r->GetType() != 0 || !read_[static_cast<size_t>(i)])
            continue;
        int left = 0, top = 0;
        CMarkerWidget::Flag flag = CMarkerWidget::kStandard;
        w->ComputePlacement(Edges(), left, top, flag);
        const plat::Rect at{left, top, left + CMarkerWidget::kFlagSize,
                            top + CMarkerWidget::kFlagSize};
        if (at.right <= x1 || at.left > x2) continue;
        if (std::any_of(boxes.begin(), boxes.end(),
                        [&](const plat::Rect& b) { return !b.intersect(at).empty(); }))
            w->DrawIcon(dc, left, top, flag);
    }
}

std::vector<plat::Rect> CGraphWidget::ScaleTextBoxes() {
    std::vector<plat::Rect> boxes;
    ForEachScaleText([&](CTextLabel& label, uint32_t format) {
        const plat::Rect box = KeptClear(label, font_, format, Cur());
        if (!box.empty()) boxes.push_back(box);
    });
    return boxes;
}

void CGraphWidget::DrawTextOver(plat::Dc& dc, CTextLabel& label, uint32_t format, int x1, int x2) {
    const plat::Rect box = KeptClear(label, font_, format, Cur());
    const int from = std::max(box.left, x1), to = std::min(box.right - 1, x2);
    if (from > to || box.empty()) return;
    // A scale text reads whole: its letters hide the trace even where a
    // trace runs along a stroke, and the trace shows again beside them.
    ScaleLetters(box).PutOver(dc, {from, box.top, to + 1, box.bottom}, plotImage_,
                              {Cur().left, Cur().top}, true);
}

const TextLetters& CGraphWidget::ScaleLetters(const plat::Rect& box) {
    constexpr size_t kMostKept = 32;  // the scale texts of a layout, and room to spare
    const plat::Point at{Cur().left, Cur().top};
    for (const auto& [found_over, letters] : scaleLetters_)
        if (found_over == box && letters.At() == at && letters.SameImage(plotImage_))
            return letters;
    if (scaleLetters_.size() >= kMostKept) scaleLetters_.clear();
    return scaleLetters_.emplace_back(box, TextLetters(plotImage_, Background(), at, box)).second;
}

void CGraphWidget::PlotImageRenewed(const plat::Rect& image_rect) {
    std::erase_if(scaleLetters_, [&](const auto& entry) {
        const TextLetters& letters = entry.second;
        const plat::Point at = letters.At();
        return !letters.Box().offset(-at.x, -at.y).intersect(image_rect).empty();
    });
}

void CGraphWidget::PutLettersOver(plat::Dc& dc, const plat::Rect& part, const plat::Bitmap& ground,
                                  plat::Point ground_at, const std::vector<plat::Point>& marked) {
    const Layout& L = Cur();
    // The marked points the screen shows drawn over the ground, as it shows
    // them before the letters come.
    std::vector<std::pair<plat::Point, COLORREF>> points;
    for (const plat::Point& p : marked) {
        const plat::Point g{p.x - ground_at.x, p.y - ground_at.y};
        if (!part.contains(p) || !ground.bounds().contains(g)) continue;
        const COLORREF shown = dc.get_pixel(p);
        if (shown != plat::CLR_INVALID && shown != ground.pixel(g.x, g.y))
            points.push_back({p, shown});
    }
    ::PutLettersOver(dc, part, {plotImage_, Background(), {L.left, L.top}, ground, ground_at},
                     true);
    for (const auto& [p, shown] : points) dc.set_pixel(p, shown);
}

int CGraphWidget::DrawTrace() {
    Guard g(mutex_);
    if (!owner_ || !plotImage_) return 0;
    ClampCounters();
    GraphData& d = data_;
    if (d.received <= 0) return 1;
    EraseTableTexts(nullptr, false);
    plat::WindowDc wdc(owner_);
    plat::Dc& dc = wdc.dc();
    const int start_x = d.livePoints[static_cast<size_t>(d.first)].x;
    if (d.first == 0) DrawSpanBar(dc, start_x, Cur().Width());
    // Segment s spans its two ends, each kept inside the points received; a
    // list that runs backwards ends the drawing. Only the part of each
    // segment from the first point to draw on is drawn, all segments of the
    // call back to back: the pieces join into one stripe.
    segments_.clear();
    CollectSegments(d.first, d.last, d.received, segments_);
    if (!segments_.empty()) DrawSegments(dc, segments_);
    DrawProgressBar(dc, Cur().left);
    return 1;
}

void CGraphWidget::CollectSegments(int from, int to, int limit, std::vector<Segment>& out) const {
    const GraphData& d = data_;
    // The drawing joins the new points to the one before them: a block of a
    // single point (a sweep's last, on the plot's last column) is drawn too.
    int drawn = std::max(from - 1, 0);
    const int count = d.segmentCount > 0 ? d.segmentCount : 1;
    for (int s = 0; s < count && drawn < to - 1; ++s) {
        const int a =
            d.segmentCount > 0 ? std::clamp(d.segmentEnds[static_cast<size_t>(s)], 0, limit) : 0;
        const int e = d.segmentCount > 0
                          ? std::clamp(d.segmentEnds[static_cast<size_t>(s) + 1], 0, limit)
                          : limit;
        if (e < a) break;
        const int first = std::max(a, drawn);
        const int last = std::min({e, to, limit - 1});
        if (last <= first) continue;
        const int32_t state =
            d.segmentCount > 0 ? d.stateCodes[static_cast<size_t>(s)] : kSegmentNone;
        out.push_back({first, last, state});
        drawn = last;
    }
}

int CGraphWidget::RedrawWholeTrace() {
    {
        Guard g(mutex_);
        if (waterfallMode_ == 1 || waterfallMode_ == 3) return 0;
        ClampCounters();
        data_.first = 0;
        data_.last = data_.received;
    }
    return DrawTrace();
}

GraphData::GraphData()
    : positions(kGraphPoints),
      liveLevels(kGraphPoints),
      referenceLevels(kGraphPoints),
      livePoints(kGraphPoints),
      referencePoints(kGraphPoints),
      stored1Points(kGraphPoints),
      stored2Points(kGraphPoints),
      segmentEnds(kGraphPoints),
      stateCodes(kGraphPoints),
      columnLevels(kGraphPoints),
      indexA(kGraphPoints),
      indexB(kGraphPoints) {}
