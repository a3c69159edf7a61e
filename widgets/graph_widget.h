#pragma once
// The measurement display of every instrument screen: the graticule with its
// level labels, up to four traces that grow from left to right while a sweep
// arrives, six markers with their table, the waterfall and the labels around
// the plot. The measurement worker writes trace data under the graph's lock
// and draws sweeps and waterfall rows (DrawTrace, AddWaterfallLine); the
// user-interface thread draws markers and scales. Lock order: the screen's
// lock, the graph's lock, a surface's lock. The graph never calls screen
// code while it holds its lock.
//
// Drawing goes through an off-screen plot image that holds the background
// with the labels; a new piece of trace first restores its stripe from it.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "core/value_forms.h"
#include "files/value_record.h"
#include "widgets/graph_data.h"
#include "widgets/letters_over.h"
#include "widgets/marker_widget.h"
#include "widgets/rolling_image.h"
#include "widgets/screen_widget.h"
#include "widgets/text_label.h"

// The scale object SetScale takes.
class IGraphScale {
  public:
    virtual ~IGraphScale() = default;
    virtual uint32_t GetUnit() const = 0;
    virtual double GetFirst() const = 0;
    virtual double GetSecond() const = 0;
    virtual double GetStep() const = 0;
};

// The print object the graph owns; PrintScreen hands it the owner window.
class IScreenPrint {
  public:
    virtual ~IScreenPrint() = default;
    virtual int Print(plat::Window* window, int argument) = 0;
};

class CGraphWidget : public CScreenWidget {
  public:
    static constexpr int kLayouts = 3;
    static constexpr int kPanelLayout = 1;
    static constexpr int kScreenLayout = 2;
    static constexpr int kMarkers = 6;
    static constexpr int kLevelLabels = 10;
    static constexpr int kTimeMarks = 5;
    static constexpr int kRampSize = 256;
    static constexpr size_t kTrailerSize = 1792;
    // Table positions: upper right, lower right, lower left, upper left, hidden.
    static constexpr int kTableHidden = 4;
    static constexpr int kTableLineStep = 18;  // the marker table's rows

    struct Layout {
        int left = 0, top = 0, right = 0, bottom = 0;
        int PlotBottom() const { return bottom - 4; }
        int Height() const { return bottom - top; }
        int Width() const { return right - left; }
        int DivisionHeight() const { return Height() / 10; }
    };

    // The lock held while the caller writes trace data.
    class DataLock {
      public:
        explicit DataLock(CGraphWidget& g) : lock_(g.mutex_), data_(g.data_) {}
        GraphData* operator->() { return &data_; }
        GraphData& operator*() { return data_; }

      private:
        std::unique_lock<std::recursive_mutex> lock_;
        GraphData& data_;
    };

    explicit CGraphWidget(int layout, int unused = 0);
    // The title, the level labels and, on the full screen, the corner and
    // bottom labels.
    void CollectTexts(DrawnTexts& out) const override;
    ~CGraphWidget() override;

    void Init() override;
    // Creates labels, buffers and images; coordinates are per layout. False
    // when a buffer or bitmap is missing.
    bool CreateGraph(plat::Window* owner, const std::array<int, kLayouts>& left,
                     const std::array<int, kLayouts>& top, const std::array<int, kLayouts>& right,
                     const std::array<int, kLayouts>& bottom, ColorSchemeIndex color_index,
                     int pt10, CColorScheme* scheme);

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    DataLock LockData() { return DataLock(*this); }

    // --- layout and scale -------------------------------------------------
    int SetLayout(int index);
    int GetLayout() const;
    const Layout& GetLayoutRect(int index) const { return layouts_[Clamp(index)]; }
    int GetPlotTop() const;
    int GetPlotBottom() const;
    void SetScale(const IGraphScale* scale);
    void SetScaleFrom(const IGraphScale* scale) { SetScale(scale); }
    void SetReferenceLevel(double reference, uint32_t unit, double per_division);
    static double LevelOffset(double reference, double per_division, uint32_t unit);
    void SetAxisLabels(double first, double second, double step, uint32_t unit);
    void SetPerMetre(int flag);
    core::Text GetLevelLabel(int i) const;
    void SetAxisText(int i, const core::Text& text);
    core::Text GetTitleText() const;
    void SetTitleText(const core::Text& text);
    void SetUpperRightText(const core::Text& text, int y, bool avoid_overlap);
    void SetLowerRightText(const core::Text& text, int y, bool avoid_overlap);
    // The label of the upper (or lower) limit line in the current layout.
    core::Text GetRightText(bool upper) const;
    void SetMarkerLineText(int i, const core::Text& text);
    void SetBottomLabel(int i);
    // The x axis kinds: frequency (hertz), time (milliseconds), distance
    // (millimetres).
    static constexpr int kFrequencyAxis = 0, kTimeAxis = 1, kDistanceAxis = 2;
    core::Text GetBottomLabel(int i) const;
    void SetFullRedraw(bool flag);
    bool IsDisplayReady() const;
    void ClearDisplayReady();

    // --- value to pixel -----------------------------------------------------
    // The pixels values take on one layout: a copy of its edges, made under
    // the graph's lock, that a caller placing many points reads without it.
    class PixelScale {
      public:
        int X(double value, double start, double span) const;
        int Y(double value, double top_value, double bottom_value) const;
        // The columns of the layout's plot, 0 up to its right edge.
        int Columns() const { return right_; }

      private:
        friend class CGraphWidget;
        int right_ = 0, top_ = 0, plotBottom_ = 0;
        bool halved_ = false;  // a waterfall below: the plot takes the upper half
    };
    // What a sweep block needs of the graph, taken under one lock: the
    // layout and x-axis kind in force and the pixel scale of that layout.
    struct SweepView {
        int layout = 0;
        int xAxisKind = 0;
        PixelScale scale;
    };
    PixelScale GetPixelScale() const;
    SweepView GetSweepView() const;
    int ValueToX(double value, double start, double span) const;
    int ValueToX2(double value, double start, double span) const {
        return ValueToX(value, start, span);
    }
    int ValueToX3(double value, double start, double span) const {
        return ValueToX(value, start, span);
    }
    int ValueToY(double value, double top_value, double bottom_value) const;

    // --- drawing ------------------------------------------------------------
    // Composes the background, level labels and titles off screen and shows
    // them (after the waterfall).
    void DrawGraticule();
    // Returns the pending-change flag and clears it; draws the graticule
    // when `draw` is set.
    int RedrawBackground(bool draw, int argument);
    // Draws the points first..last of the sweep segment by segment.
    int DrawTrace();
    // Draws every point received so far again, on a background drawn anew.
    int RedrawWholeTrace();
    int EmptyHook() { return 0; }

    // --- markers --------------------------------------------------------------
    void SetMarkerRecords(std::span<CValueRecord* const> records, double start, double step);
    void CreateMarkers(CValueRecord* record, int i, double start, double step);
    void SetCurrentMarker(int i);
    int NextMarker();
    void ToggleCurrentMarker();
    void TurnOnMarker(int i);
    int GetMarkerState(int i) const;
    void MoveCurrentMarkerToIndex(int index);
    void MoveCurrentMarkerToIndex2(int index) { MoveCurrentMarkerToIndex(index); }
    void MoveCurrentMarkerToIndex3(int index) { MoveCurrentMarkerToIndex(index); }
    void ToggleDelta();
    bool GetCurrentDelta(int& delta, int& delta_index) const;
    int ToggleCurrentType();
    int SetAllTypes0();
    int SetAllTypes1();
    core::Text GetMarkerLabel(int i) const;
    void SetMarkerLabel(const core::Text& text, int i);
    core::Text GetMarkerSecondText(int i) const;
    void SetMarkerSecondText(const core::Text& text, int i);
    int ToggleCurrentMarkerOption();
    void SetMarkerTablePosition(int position);
    int GetMarkerTablePosition() const;
    void PlaceMarkerTable();
    void AllMarkersOff();
    int PlaceAllMarkers(bool from_list_a);
    int GetCurrentMarker(int& i) const;
    bool GetMarkerInfo(int i, int& state, int& type, int& delta, int& option) const;
    void MoveCurrentMarkerBy(bool right, int n);
    int GetMarkerPixelIndex(int i) const;
    // The point marker i is going to: that of its pending request when the
    // point is known, else the one it stands on.
    int GetMarkerTargetIndex(int i) const;
    int GetMarkerValues(int i, double& amplitude, uint64_t& position) const;
    // The values marker i will have once its pending move is carried out
    // (the point's level and position); its present ones without a move.
    int GetPendingMarkerValues(int i, double& amplitude, uint64_t& position) const;
    int MoveCurrentMarkerToValue(uint64_t value);
    int SetMarkerPosition(int i, uint64_t value);
    // Nearest point of the position array to `target` from `index` on.
    int FindFrequencyIndex(uint64_t target, int& index) const;
    int FindTimeIndex(uint64_t target, int& index) const {
        return FindFrequencyIndex(target, index);
    }
    int FindDistanceIndex(uint64_t target, int& index) const {
        return FindFrequencyIndex(target, index);
    }
    double GetDeltaAmplitude(int i) const;
    // A new axis kind re-places every marker that is on at its point, so
    // that it reads its position on the new axis once that point arrives.
    void SetXAxisKind(int kind);
    int GetXAxisKind() const;
    // Marker distances in metres (true) or feet.
    void SetDistanceInMetres(bool metres);
    core::Text GetCurrentMarkerText() const;
    // The same in its parts (an empty level before a point was read).
    MarkerTextParts GetCurrentMarkerParts() const;
    // Whether marker i stands off the sweep's points (before its first, or
    // after its last once the whole sweep has come): it has no point of the
    // trace, no flag and no level there, only its position.
    bool MarkerOutsideSweep(int i) const;
    void SetMarkerFcValues(std::span<const std::pair<uint64_t, double>> values);
    void RescaleMarkers(int old_points, int new_points);
    void HideMarkerTable();
    void StepActiveMarker(bool up, int n);
    void SetLevelUnit(uint32_t unit);
    // The marker table's line i as last set.
    core::Text GetMarkerLineText(int i) const;
    plat::Rect GetMarkerLineRect(int i) const;
    // The columns the markers that are on stand at, sorted, each once: the
    // point a marker marks shows through the table's letters there.
    std::vector<int> MarkerColumns() const;
    const CMarkerWidget* GetMarker(int i) const;
    GraphEdges Edges() const;

    // --- waterfall ------------------------------------------------------------
    void SetWaterfallMode(int mode);
    int GetWaterfallMode() const;
    int AddWaterfallLine();
    void DrawWaterfall();
    int RestoreWaterfall();
    void ClearWaterfall();
    bool SaveWaterfall(std::span<const uint32_t, 9> values);
    int RecallWaterfall(const core::Text& path);
    bool SaveScreenImage();
    int PrintScreen(int argument);
    void SetPrinter(std::unique_ptr<IScreenPrint> printer);
    void SetWaterfallTimeStamp(bool flag);
    bool GetWaterfallTimeStamp() const;
    // The waterfall's time source, local seconds (tests set their own).
    void SetTimeSource(std::function<int64_t()> now);
    static COLORREF RampColor(int level);
    static core::Text ElapsedTimeText(uint32_t seconds);
    std::array<uint32_t, kTimeMarks> GetTimeMarks() const;
    // The waterfall image as shown (row 0 newest), a copy.
    plat::Bitmap GetWaterfallImage() const;
    uint32_t GetRowStamp(int row) const;
    int GetRowIndex() const;
    // The path of the picture last saved.
    core::Text GetLastPicturePath() const;

  private:
    using Guard = std::lock_guard<std::recursive_mutex>;
    // The part of a table line its text covers, aligned as it is drawn.
    static plat::Rect TableTextRect(plat::Dc& dc, const CTextLabel& line, bool left_aligned);
    void FitTableLine(plat::Dc& dc, CTextLabel& line, bool left_aligned) const;
    void KeepRightLabelsClearOfTable();
    static int Clamp(int layout) { return layout < 0 || layout >= kLayouts ? 0 : layout; }
    const Layout& Cur() const { return layouts_[Clamp(layout_)]; }
    // The pixel scale of the layout in force (under the graph mutex).
    PixelScale ScaleInForce() const;
    void MakeLabels();
    // The graticule picture for the layout and colours in use, made at its
    // first drawing after a change of either (under the graph mutex).
    const plat::Bitmap& Background();
    // The waterfall image, made with the picture of an empty waterfall at
    // its first use (under the graph mutex): a screen that never shows a
    // waterfall never pays for one.
    RollingImage& Waterfall() const;
    // Whether CreateGraph has made the graph's surfaces.
    bool Created() const { return static_cast<bool>(plotImage_); }
    // Paints the waterfall with the picture of an empty one.
    void PaintWaterfallClear() const;
    // The graticule bitmap, the labels' fill and their text colour follow
    // a scheme change at the next drawing of the graticule.
    void TakeSchemeColours() override;
    void ComposeBackground(plat::Dc& dc, int divisor);
    // The thick line right of the panel's plot, between the graph and the
    // soft keys: from column x of `dc`, over its rows top..bottom (exclusive).
    static void FillSeparator(plat::Dc& dc, int x, int top, int bottom);
    // The level labels drawn, by their index, with the box each is drawn in.
    // The level labels from `first` (in the scale's unit) up by `step`, each
    // in the digits its place holds.
    void FillLevelLabels(double first, double step);
    // The first of a value's forms that fits `width` pixels in the font.
    const core::Text& Fitting(const core::ValueForms& forms, int width) const;
    std::vector<std::pair<size_t, plat::Rect>> LevelLabelPlaces() const;
    // Bottom label i's value (start, centre, stop) in the x axis's unit; under mutex_.
    core::Text AxisText(int i) const;
    void DrawLegend(plat::Dc& dc);
    // Trace drawing.
    struct Segment {
        int from, to;   // points of the segment to draw
        int32_t state;  // its limit state code
    };
    // The traces a segment draws, in the order they are drawn.
    enum Trace { kReferenceTrace, kStored1Trace, kStored2Trace, kLiveTrace, kTraces };
    const std::vector<plat::Point>& TracePoints(Trace trace) const;
    // The points of each trace shown (under the graph mutex).
    std::vector<const std::vector<plat::Point>*> ShownTracePoints() const;
    // Where a segment's lines are drawn again in one column (a marker's
    // line), with whether each trace's points run left to right there.
    struct ColumnCut {
        int x = 0;
        std::array<bool, kTraces> ordered{};
    };
    // The first point of the lines that draw the points from `from` on.
    int LineStart(int from) const;
    // The leftmost column of the shown traces' points from..to, inside the
    // layout.
    int LinesLeftEdge(int from, int to) const;
    // The lines of the points from..to in the pens of `state`; with `cut`,
    // only their pixels in its column are drawn, again.
    void DrawSegmentLines(plat::Dc& dc, int from, int to, int32_t state,
                          const ColumnCut* cut = nullptr);
    void DrawSegments(plat::Dc& dc, std::span<const Segment> segments);
    void DrawTraceLabels(plat::Dc& dc);
    // Brings the scale's texts (level labels, title and, on the whole
    // screen, the bottom labels) back over what the stripe from `x1` to `x2`
    // shows, so that they read whole over the traces and flags.
    void DrawScaleTextsOver(plat::Dc& dc, int x1, int x2);
    // The segments' traces drawn again in the column of each line marker
    // in x1..x2, and the whole sweep's over each piece of a line drawn
    // away from them: a marker's line marks the trace, it hides none of it.
    void DrawTracesOverMarkerLines(plat::Dc& dc, std::span<const Segment> segments, int x1, int x2);
    // The segments' lines drawn again within `clip`, in its column x.
    void DrawTracesInColumn(plat::Dc& dc, std::span<const Segment> segments, int x,
                            const plat::Rect& clip);
    // The pieces of segments that draw the points `from` up to `to` (each
    // kept inside the first `limit` points), back to back, into `out`.
    void CollectSegments(int from, int to, int limit, std::vector<Segment>& out) const;
    // The column of a line marker's line.
    int MarkerLineX(const CMarkerWidget& w) const;
    // The column a marker is drawn at: a line's or a flag's, on its point.
    int DrawnMarkerX(const CValueRecord& r, const CMarkerWidget& w) const;
    // The flags of the markers read in the stripe that reach into a scale
    // text's box, drawn again over it: a flag there is never hidden.
    void DrawFlagsOverScaleTexts(plat::Dc& dc, int x1, int x2);
    // Calls `fn` with each scale text shown (in its label and with its
    // format), the same ones DrawScaleTextsOver brings back.
    void ForEachScaleText(const std::function<void(CTextLabel&, uint32_t)>& fn);
    // The boxes the scale texts are laid out in (and a pixel around), of
    // every scale text shown: marker lines stop short of them.
    std::vector<plat::Rect> ScaleTextBoxes();
    // Over the columns x1..x2 of `label`: its letters as the graticule drew
    // them, put back over the traces there; a trace keeps every pixel
    // between the letters, so that a level under a text is seen where it
    // is; the letters themselves read whole, over a trace running along a
    // stroke too.
    void DrawTextOver(plat::Dc& dc, CTextLabel& label, uint32_t format, int x1, int x2);
    // The letters of the plot image over a scale text's box, found at the
    // box's first drawing over a trace and kept while the image holds them.
    const TextLetters& ScaleLetters(const plat::Rect& box);
    // The plot image (or the background picture) renewed over `image_rect`
    // (in the image's pixels): the scale texts' letters found there go.
    void PlotImageRenewed(const plat::Rect& image_rect);
    // Over `part` of the screen, which shows `ground` (the off-screen image
    // as it was when the traces there were drawn over it, its pixel (0, 0)
    // at the screen point `ground_at`) with the traces, flags and lines
    // drawn since: the off-screen image as it is now comes back, its letters
    // (where it differs from the background picture) over what was drawn,
    // the rest only where nothing was. A trace keeps every pixel between the
    // letters, and the letters take every pixel of theirs, even where a
    // trace runs along a stroke; but each of the points `marked` (the
    // markers' own) keeps what was drawn there: a marker never loses the
    // point it marks.
    void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const plat::Bitmap& ground,
                        plat::Point ground_at, const std::vector<plat::Point>& marked);
    void DrawSpanBar(plat::Dc& dc, int x1, int x2);
    void DrawProgressBar(plat::Dc& dc, int x);
    void GetPlotExtent(int& height, int& top, int& bottom) const;
    void ClampCounters();
    // Markers.
    CValueRecord* Record(int i) const;
    int CurrentIndex() const;
    void CountMarkersOn();
    void TurnOn(int i);
    void StoreMarkerPosition(int i, uint64_t position);
    uint64_t RecordPosition(const CValueRecord& r) const;
    // The point a marker's pending request asks for (kept inside the sweep;
    // -1 for a position not reached yet) and whether it has arrived.
    struct RequestedPoint {
        bool pending = false;
        bool arrived = false;
        int index = -1;
    };
    RequestedPoint PendingRequest(int i) const;
    // Whether the point of `position` is among the points received.
    bool PositionArrived(uint64_t position) const;
    // Whether marker i's point (requested, else that of its position) has
    // yet to arrive.
    bool MarkerWaits(int i) const;
    int LastPoint() const;
    // The points that hold readings of the sweep's axis: the received ones,
    // or all when the points past the front do (GraphData::pastFrontOnAxis).
    int ValidPoints() const;
    int ApplyMarkerRequests(int i, bool& changed);
    bool UpdateMarker(int i, int x_from, int x_to);
    void MeasureMarker(int i, bool found, bool changed);
    // A delta marker's reference level and position from its reference
    // marker's point; the reference's own position when that marker's
    // point is not on the points received.
    void MeasureDeltaReference(int i);
    void DrawMarkerLines(plat::Dc& dc, int i, int x_from, int x_to);
    // Places line marker i's number box clear of the title's text and of
    // the boxes of the line markers before it, and where it can, clear of
    // the traces shown.
    void PlaceNumberBox(int i);
    // The rows the shown traces' lines take in the columns left..right - 1:
    // a box for each join of two points that reaches into them.
    std::vector<plat::Rect> TraceBoxes(int left, int right) const;
    // Where the marker table's lines shown have their texts; none while the
    // table is hidden.
    std::vector<plat::Rect> TableLineBoxes() const;
    // The points the markers that are on mark on the shown trace.
    std::vector<plat::Point> MarkedPoints() const;
    void DrawMarkerTableText(plat::Dc& dc, int x_from, int x_to);
    void RestoreMarkerTable(plat::Dc& dc);
    // Puts the background back under the table texts no line shows any more
    // (their marker off, or the table hidden), or under all of them with
    // `every`: in the off-screen image, from which the stripes drawn next
    // take it, and on `screen` when given.
    void EraseTableTexts(plat::Dc* screen, bool every);
    int ClampIndex(int index) const;
    MarkerTextStyle TextStyle() const;
    // TextStyle for marker i: without a level when it, or the marker its
    // delta is taken against, stands off the sweep.
    MarkerTextStyle MarkerStyle(int i) const;
    // Whether marker i's level is held at a bound of the shown levels.
    bool LevelAtBound(int i) const;
    // Waterfall.
    void AddWaterfallRow(plat::Dc& dc);
    void CopyWaterfall(plat::Dc& dc);
    void ComputeTimeMarks();
    void DrawTimeMarks(plat::Dc& dc);
    int PlacementTop() const;
    int PlacementHeight() const;
    int RowCount() const { return layouts_[kPanelLayout].Height(); }

    mutable std::recursive_mutex mutex_;
    int layout_ = kPanelLayout;               // under mutex_
    std::array<Layout, kLayouts> layouts_{};  // under mutex_
    int pt10_ = 0;

    // Scale and texts.
    std::array<core::Text, kLevelLabels> levelLabels_;
    double scaleFirst_ = 0, scaleSecond_ = 0, scaleStep_ = 0;
    double referenceLevel_ = 0;
    uint32_t unit_ = 0;
    int perMetre_ = 0;
    bool fullRedraw_ = false;
    bool displayReady_ = false;
    int pendingChange_ = 0;

    std::array<CTextLabel, kLayouts> title_;
    CTextLabel levelBox_;
    std::array<CTextLabel, kLayouts> upperRight_;
    std::array<CTextLabel, kLayouts> lowerRight_;
    std::array<std::array<CTextLabel, kMarkers>, kLayouts> markerLines_;
    // Where each table line's text was drawn last (empty: nowhere since the
    // table's box was restored).
    std::array<std::array<plat::Rect, kMarkers>, kLayouts> tableTexts_{};
    CTextLabel topRight_;
    std::array<CTextLabel, 3> bottomLabels_;
    CTextLabel floating_;
    plat::Brush labelBrush_{};

    GraphData data_;
    // The pieces of segments one DrawTrace draws (under the graph mutex),
    // kept to spare an allocation per block.
    std::vector<Segment> segments_;
    // The pieces (one column wide) of the marker lines one DrawTrace draws
    // away from its stripe (under the graph mutex).
    std::vector<plat::Rect> linePiecesAway_;
    int xAxisKind_ = 0;  // under mutex_
    bool distanceInMetres_ = true;
    int waterfallMode_ = 0;  // under mutex_

    plat::Bitmap background_;  // made by Background()
    // The scale texts' letters by the box each was found over (under mutex_).
    std::vector<std::pair<plat::Rect, TextLetters>> scaleLetters_;
    plat::Bitmap plotImage_;
    mutable RollingImage waterfall_;  // made by Waterfall()

    // Markers.
    std::array<std::unique_ptr<CMarkerWidget>, kMarkers> markers_;
    std::array<bool, kMarkers> measured_{};
    // Read from a trace since the marker was placed (or the x axis changed):
    // until then it has no reading to show.
    std::array<bool, kMarkers> read_{};
    int tablePosition_ = 0;
    int tableDrawnPosition_ = -1;
    bool tableShown_ = false;
    int markersOn_ = 0;
    bool markerMoved_ = false;
    bool anyMarkerOn_ = false;
    bool currentSeen_ = false;
    int tableTop_ = 0;
    int tableLeft_ = 0;
    int tableRight_ = 0;
    int markerLineMargin_ = 0;

    // Waterfall.
    std::vector<uint32_t> rowStamps_;
    int rowIndex_ = 0;
    int rowsSoFar_ = 0;
    uint32_t firstStamp_ = 0;
    std::array<uint32_t, kTimeMarks> marks_{};
    bool showStamps_ = false;
    std::array<uint8_t, kTrailerSize> trailer_{};
    std::function<int64_t()> now_;
    core::Text lastPicture_;

    std::unique_ptr<IScreenPrint> printer_;
};
