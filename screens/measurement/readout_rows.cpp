// The readout rows under the graph: frequencies, bandwidths, settings, the
// status row (frequency list, channel, active marker, limit test) and the
// result row of the spectrum analyzer's measurement functions.
#include <cmath>

#include "core/frequency_range.h"
#include "core/params.h"
#include "core/res_string.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "files/lists/antenna.h"
#include "files/meas_setup.h"
#include "files/setup_services.h"
#include "instrument/device_item.h"
#include "instrument/specan_measurements.h"
#include "screens/measurement/readout_texts.h"
#include "screens/measurement_base.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"

namespace {
using readout_texts::kBlankLabel;
// Rows and the labels of their fields.
constexpr int kFrequencyRow = 0;
constexpr int kBandwidthRow = 1;
constexpr int kSettingsRow = 2;
constexpr int kStatusRow = 3;
// Column of the status row that holds the active marker readout; columns 0, 1 and 3 hold the list
// name, the channel and the limit result.
constexpr int kActiveMarkerColumn = 2;
constexpr int kResultRow = 4;
constexpr uint32_t kIdStart = 229, kIdSpan = 215, kIdCentre = 214, kIdStop = 230;
constexpr uint32_t kIdRbw = 815, kIdVbw = 816;
constexpr uint32_t kIdOffset = 219, kIdAttenuation = 961, kIdDetection = 1125, kIdTrigger = 789;
constexpr uint32_t kIdFrequencyList = 664, kIdChannel = 209;
constexpr uint32_t kIdMeasurement = 1354;
constexpr uint32_t kIdOccupiedBw = 1003, kIdIntegratedPercent = 1355, kIdDbcLevel = 1356,
                   kIdChannelPower = 1357, kIdDensity = 1358, kIdIntegrationBw = 1359,
                   kIdAcpr = 955, kIdAcprColon = 1344, kIdDemod = 1362, kIdDemodType = 1363,
                   kIdDemodTime = 1364, kIdCarrierRatio = 1348, kIdCarrier = 1360,
                   kIdInterference = 1361, kIdFieldStrength = 520, kIdAntenna = 1349,
                   kIdAntennaGain = 1350, kIdPercent = 1077, kIdDbc = 851;
// Measurement ids.
constexpr int32_t kGeneral = 20, kOccupied = 21, kChannel = 22, kAdjacent = 23, kDemodulation = 26,
                  kCarrierInterference = 27, kTimeDomain = 28, kFieldStrength = 29;
// Channel value that, like 0, means no channel. ShowChannelNumber compares the channel as
// unsigned, so -1 matches it.
constexpr uint32_t kNoChannel = 0xFFFFFFFF;
// Antenna ranges are divided by this and truncated, so 30500000 Hz shows as 30 MHz.
constexpr uint64_t kHertzPerMegahertz = 1000000;
// Result-row frequencies use this many decimals, unlike Frequency, which keeps FrequencyForms'
// default.
constexpr int kResultDecimals = 3;

// Returns forms of a frequency rather than one text; SetField's ValueForms overload hands them to
// the panel.
core::ValueForms Frequency(uint64_t hz) {
    return FrequencyForms(hz, true);
}
core::ValueForms Frequency3(uint64_t hz) {
    return FrequencyForms(hz, true, kResultDecimals);
}
// Label for the result row's first column: the measurement's name followed by a colon.
core::Text MeasurementName(uint32_t id) {
    return LoadResString(id) + u":";
}
}  // namespace

// Every field write goes through the readout panel; without one the call has no effect, so these
// updates may run before the panel exists.
void CMeasurementBase::SetField(uint32_t label, const core::Text& text, int row, int column,
                                plat::COLORREF colour) {
    if (readout_panel_) readout_panel_->SetCellText(label, text, row, column, colour);
}

void CMeasurementBase::SetField(uint32_t label, const core::ValueForms& value, int row, int column,
                                plat::COLORREF colour) {
    if (readout_panel_) readout_panel_->SetCellText(label, value, row, column, colour);
}

// Takes the label as text instead of an id, for labels built at run time such as the ACPR Dn and
// Up columns.
void CMeasurementBase::SetFieldText(const core::Text& label, const core::Text& text, int row,
                                    int column) {
    if (readout_panel_) readout_panel_->SetCellTexts(label, text, row, column);
}

// Only the frequency list name is refreshed here; the channel needs UpdateListAndChannel.
void CMeasurementBase::UpdateStatusRows() {
    ShowFrequencyListName();
}

// Returns with the row untouched when there is no setup or range. The time-domain measurement
// shows zero span: start 0 s, span 0 Hz, the centre, and in the stop column the zero-span time
// printed as seconds.
void CMeasurementBase::UpdateFrequencyReadout() {
    if (!setup_) return;
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    if (!range) return;
    if (MeasurementId() == kTimeDomain) {
        SetField(kIdStart, u"0 s", kFrequencyRow, 0, 0);
        SetField(kIdSpan, u"0 Hz", kFrequencyRow, 1, 0);
        SetField(kIdCentre, Frequency(range->GetCentre()), kFrequencyRow, 2, 0);
        SetField(kIdStop,
                 FormatMsAsSeconds(static_cast<uint64_t>(setup_->GetZeroSpanTime()), false, true),
                 kFrequencyRow, 3, 0);
        return;
    }
    // Otherwise the panel formats the four frequencies together, in the row's order start, span,
    // centre, stop, which differs from the soft keys' start, stop, centre, span.
    if (readout_panel_)
        readout_panel_->ShowFrequencyCells(
            kFrequencyRow, {kIdStart, kIdSpan, kIdCentre, kIdStop},
            {range->GetStart(), range->GetSpan(), range->GetCentre(), range->GetStop()});
}

// Column 0 holds RBW and column 1 VBW, each label followed by the suffix readout_texts gives for
// its mode.
void CMeasurementBase::UpdateBandwidthReadout() {
    const CChoiceBlock* bw = setup_ ? setup_->GetBandwidthSettings() : nullptr;
    if (!bw) return;
    SetField(kIdRbw, bw->GetRbwLabel() + readout_texts::BandwidthModeSuffix(bw->GetRbwMode()),
             kBandwidthRow, 0, 0);
    SetField(kIdVbw, bw->GetVbwLabel() + readout_texts::BandwidthModeSuffix(bw->GetVbwMode()),
             kBandwidthRow, 1, 0);
}

// Columns 0 to 3: amplitude offset in dB, attenuation, detector name and trigger source name.
void CMeasurementBase::UpdateSettingsReadout() {
    if (!setup_) return;
    SetField(kIdOffset, LevelForms(setup_->GetAmplitudeOffset(), UNIT_DB, true, true), kSettingsRow,
             0, 0);
    SetField(
        kIdAttenuation,
        readout_texts::AttenuationText(setup_->GetAttenuationLevel(), setup_->GetAttenuationMode()),
        kSettingsRow, 1, 0);
    SetField(kIdDetection, DetectorName(static_cast<uint32_t>(setup_->GetDetectionMode()), true),
             kSettingsRow, 2, 0);
    SetField(kIdTrigger,
             LoadResString(readout_texts::TriggerSourceNameId(setup_->GetTriggerMode())),
             kSettingsRow, 3, 0);
}

void CMeasurementBase::UpdateListAndChannel() {
    ShowFrequencyListName();
    ShowChannelNumber();
}

// Without a band the cell gets the blank label, both as its id and as its text.
void CMeasurementBase::ShowFrequencyListName() {
    const ISetupBand* band = setup_ ? setup_->GetBand() : nullptr;
    if (band)
        SetField(kIdFrequencyList, band->GetName(), kStatusRow, 0, 0);
    else
        SetField(kBlankLabel, LoadResString(kBlankLabel), kStatusRow, 0, 0);
}

void CMeasurementBase::ShowChannelNumber() {
    const int32_t channel = setup_ ? setup_->GetChannelNumber() : 0;
    // Shown only with a band and a channel that is neither 0 nor kNoChannel; e.g. a channel of -1
    // casts to 0xFFFFFFFF and leaves the cell empty.
    if (setup_ && setup_->GetBand() && channel != 0 && static_cast<uint32_t>(channel) != kNoChannel)
        SetField(kIdChannel, core::FormatText("%d", channel), kStatusRow, 1, 0);
    else
        SetField(kBlankLabel, u"", kStatusRow, 1, 0);
}

void CMeasurementBase::ShowActiveMarker() {
    // With the marker off or no graph panel, the cell is blanked.
    if (IsMarkerOn() && graphPanel) {
        // Shortened to the width its cell has for it, in the cell's font.
        const CTextWidget* cell =
            readout_panel_ ? readout_panel_->GetCell(kStatusRow, kActiveMarkerColumn) : nullptr;
        const MarkerTextParts readout = graphPanel->GetCurrentMarkerParts();
        // With the cell known, the text is cut to what FitsWithoutLabel accepts; without it
        // ActiveMarkerText gets no fit test.
        SetField(
            kBlankLabel,
            cell ? readout_texts::ActiveMarkerText(
                       readout, [cell](const core::Text& t) { return cell->FitsWithoutLabel(t); })
                 : readout_texts::ActiveMarkerText(readout),
            kStatusRow, kActiveMarkerColumn, 0);
    } else
        SetField(kBlankLabel, LoadResString(kBlankLabel), kStatusRow, kActiveMarkerColumn, 0);
}

void CMeasurementBase::ShowLimitTestResult() {
    bool upper = false, lower = false, failed = false;
    {
        // The three flags are read together under the object's lock and used after it is released,
        // so the label and verdict come from one consistent reading.
        ScopedLock guard(*this);
        upper = m_UpperLimitOn;
        lower = m_LowerLimitOn;
        // The verdict the sweeps committed so far: the running flags are
        // cleared at each sweep's start, before its points are tested.
        failed = m_LimitAlarmShown;
    }
    const readout_texts::LimitField field = readout_texts::LimitTestField(upper, lower, failed);
    // A blank verdict shows the blank string loaded from the table in place of the field's own
    // text.
    SetField(field.label, field.label == kBlankLabel ? LoadResString(kBlankLabel) : field.text,
             kStatusRow, 3, field.colour);
}

// Refreshes every row except the frequency row and the result row, which have their own update
// calls.
void CMeasurementBase::UpdateAllReadouts() {
    UpdateBandwidthReadout();
    UpdateSettingsReadout();
    UpdateListAndChannel();
    ShowActiveMarker();
    ShowLimitTestResult();
}

void CMeasurementBase::RefreshActiveMarker() {
    ShowActiveMarker();
}

// Shows the result row of whichever measurement is current, not only channel power; `full` becomes
// ShowMeasurementResult's detail flag.
void CMeasurementBase::DrawChannelPower(bool full) {
    ShowMeasurementResult(full);
}

// The running measurement's id wins over the setup's stored id; with neither the id is 0, which
// matches no case in ShowMeasurementResult.
int32_t CMeasurementBase::MeasurementId() const {
    if (currentMeasurement) return static_cast<int32_t>(currentMeasurement->GetId());
    return setup_ ? setup_->GetMeasurementId() : 0;
}

// Writes the blank label into every column of the result row.
void CMeasurementBase::BlankResultRow() {
    for (int c = 0; c < CReadoutPanel::kColumns; ++c)
        SetField(kBlankLabel, LoadResString(kBlankLabel), kResultRow, c, 0);
}

// Picks the result row's contents by measurement id. Columns a case leaves unwritten keep what was
// there, and ids without a case leave the row and the marker labels as they are.
void CMeasurementBase::ShowMeasurementResult(bool detail) {
    if (!setup_) return;
    const int32_t id = MeasurementId();
    const auto unit = static_cast<uint32_t>(setup_->GetMeasureUnit());
    const double offset = setup_->GetAmplitudeOffset();
    switch (id) {
        case kGeneral:
        case kTimeDomain:
            // Nothing to show: the row is blanked and the markers' function labels are cleared.
            BlankResultRow();
            LabelMarkers({});
            return;
        case kOccupied: {
            uint64_t bandwidth = 0;
            // The bandwidth stays 0 unless the running measurement is the occupied-bandwidth one.
            if (auto* m = dynamic_cast<COccupiedBwMeasurement*>(currentMeasurement))
                bandwidth = m->GetBandwidth();
            SetField(kIdMeasurement, MeasurementName(kIdOccupiedBw), kResultRow, 0, 0);
            // Threshold mode 0 shows the integrated percentage; any other mode shows the dBc
            // level.
            if (setup_->GetThresholdMode() == 0)
                SetField(kIdIntegratedPercent,
                         core::FormatText("% 6.3f", setup_->GetThresholdPercentValue()) +
                             LoadResString(kIdPercent),
                         kResultRow, 1, 0);
            else
                SetField(kIdDbcLevel,
                         core::FormatText("% 6.3f", setup_->GetThresholdDb()) + u" " +
                             LoadResString(kIdDbc),
                         kResultRow, 1, 0);
            SetField(kIdOccupiedBw, Frequency3(bandwidth), kResultRow, 2, 0);
            // The function has no fourth value: what another function left
            // there goes.
            SetField(kBlankLabel, LoadResString(kBlankLabel), kResultRow, 3, 0);
            // Both band-edge markers read BW; PlaceMarkerPair gets markers 0 and 1 with the
            // bandwidth and offset 0.
            LabelMarkers({u"BW", u"BW"});
            PlaceMarkerPair(0, 1, static_cast<int64_t>(bandwidth), 0);
            return;
        }
        case kChannel:
        case kAdjacent:
            ShowChannelPowerRow(id == kAdjacent, unit, offset);
            return;
        case kDemodulation: {
            LabelMarkers({});
            // The setup's modulation type is corrected and written back when the correction
            // changes it, so this display call can modify the setup.
            const int32_t type = readout_texts::CorrectDemodType(setup_->GetModulationType());
            if (type != setup_->GetModulationType()) setup_->SetModulationType(type);
            SetField(kIdMeasurement, MeasurementName(kIdDemod), kResultRow, 0, 0);
            SetField(kIdDemodType, readout_texts::DemodTypeName(type), kResultRow, 1, 0);
            SetField(kIdDemod, Frequency3(setup_->GetSidebandFrequency()), kResultRow, 2, 0);
            SetField(kIdDemodTime,
                     FormatMsAsSeconds(static_cast<uint64_t>(setup_->GetPlayTime()), false, true),
                     kResultRow, 3, 0);
            return;
        }
        case kCarrierInterference:
            LabelMarkers({});
            SetField(kIdMeasurement, MeasurementName(kIdCarrierRatio), kResultRow, 0, 0);
            // Only the name is written unless `detail` is set; otherwise columns 1 to 3 keep their
            // earlier contents.
            if (detail) ShowCarrierInterferenceRow(unit);
            return;
        case kFieldStrength: {
            LabelMarkers({});
            // The antenna that stands for none has no range of its own.
            const CAntenna* chosen = setup_->GetAntenna();
            // An antenna marked as none is treated like no antenna: name None, empty range and 0
            // dB gain.
            const CAntenna* antenna = chosen && !chosen->IsNone() ? chosen : nullptr;
            SetField(kIdMeasurement, MeasurementName(kIdFieldStrength), kResultRow, 0, 0);
            SetField(kIdAntenna, antenna ? antenna->GetName() : core::Text(u"None"), kResultRow, 1,
                     0);
            // Range and gain come from index 0 of the antenna's tables, in whole megahertz and
            // whole decibels; e.g. 30000000 to 1000000000 Hz shows 30-1000 MHz.
            SetField(kIdAntenna,
                     antenna ? core::FormatText(
                                   "%d-%d MHz",
                                   static_cast<int>(antenna->GetStart(0) / kHertzPerMegahertz),
                                   static_cast<int>(antenna->GetStop(0) / kHertzPerMegahertz))
                             : core::Text(),
                     kResultRow, 2, 0);
            SetField(kIdAntennaGain,
                     antenna ? core::FormatText("%d dB", static_cast<int>(antenna->GetGain(0)))
                             : core::Text(u"0 dB"),
                     kResultRow, 3, 0);
            return;
        }
        default:
            return;
    }
}

void CMeasurementBase::ShowChannelPowerRow(bool adjacent, uint32_t unit, double offset) {
    const uint64_t width = setup_->GetChannelWidth();
    // Power stays the readout's not-measured value unless the running measurement is a
    // channel-power one with a result.
    double power = readout_texts::kNotMeasuredPower;
    float lowerRatio = 0, upperRatio = 0;
    if (auto* m = dynamic_cast<CChannelPowerMeasurement*>(currentMeasurement))
        power = m->GetLastPower();
    // Ratios stay 0 unless the running measurement is an ACPR one.
    if (auto* m = dynamic_cast<CAcprMeasurement*>(currentMeasurement))
        m->GetRatios(lowerRatio, upperRatio);
    // The measurement's own not-measured value is replaced by the readout's, so the text functions
    // see one value for that case.
    if (power == kNotMeasured) power = readout_texts::kNotMeasuredPower;
    if (!adjacent) {
        SetField(kIdMeasurement, MeasurementName(kIdChannelPower), kResultRow, 0, 0);
        SetField(kIdIntegrationBw, Frequency3(width), kResultRow, 1, 0);
        SetField(kIdChannelPower, readout_texts::ChannelPowerText(power, offset, unit), kResultRow,
                 2, 0);
        SetField(kIdDensity, readout_texts::PowerDensityText(power, offset, width, unit),
                 kResultRow, 3, 0);
        // Channel power labels the two channel-edge markers; they are placed as a pair with the
        // channel width at offset 0.
        LabelMarkers({u"ChanStart", u"ChanStop"});
        PlaceMarkerPair(0, 1, static_cast<int64_t>(width), 0);
        return;
    }
    SetField(kIdMeasurement, MeasurementName(kIdAcpr), kResultRow, 0, 0);
    SetField(kIdChannelPower, readout_texts::ChannelPowerText(power, offset, unit), kResultRow, 1,
             0);
    const core::Text acpr = LoadResString(kIdAcprColon);
    // The ratio columns' labels are built here as Dn or Up before the table's ACPR name.
    SetFieldText(u"Dn " + acpr, readout_texts::AdjacentRatioText(lowerRatio), kResultRow, 2);
    SetFieldText(u"Up " + acpr, readout_texts::AdjacentRatioText(upperRatio), kResultRow, 3);
    // Six markers: the channel pair at offset 0, then the lower adjacent pair at minus the centre
    // distance and the upper pair at plus it, both with the adjacent width.
    LabelMarkers({u"ChanStart", u"ChanStop", u"LowStart", u"LowStop", u"HighStart", u"HighStop"});
    const auto distance = static_cast<int64_t>(setup_->GetCenterDistance());
    const auto adjacentWidth = static_cast<int64_t>(setup_->GetAdjChannelWidth());
    PlaceMarkerPair(0, 1, static_cast<int64_t>(width), 0);
    PlaceMarkerPair(2, 3, adjacentWidth, -distance);
    PlaceMarkerPair(4, 5, adjacentWidth, distance);
}

void CMeasurementBase::ShowCarrierInterferenceRow(uint32_t unit) {
    // The carrier-to-interference values are the spectrum analyzer screen's
    // (CarrierLevels); the base has none to show.
    double carrier = readout_texts::kNoCarrierLevel, interference = carrier, ratio = carrier;
    // Each value left unchanged by CarrierLevels reaches the texts as kNoCarrierLevel.
    CarrierLevels(carrier, interference, ratio);
    SetField(kIdCarrier, readout_texts::CarrierLevelText(carrier, unit), kResultRow, 1, 0);
    SetField(kIdInterference, readout_texts::CarrierLevelText(interference, unit), kResultRow, 2,
             0);
    SetField(kIdCarrierRatio, readout_texts::CarrierRatioText(ratio), kResultRow, 3, 0);
}

void CMeasurementBase::LabelMarkers(std::initializer_list<const char16_t*> labels) {
    // Without a graph nothing is labelled and functionLabels_ keeps its old entries.
    if (!graphPanel || !graphPanel->GetGraph()) return;
    size_t i = 0;
    // Labels go to markers 0, 1, ... in list order; only as many as functionLabels_ holds are
    // remembered.
    for (const char16_t* label : labels) {
        graphPanel->SetMarkerLabel(static_cast<int>(i), label);
        if (i < functionLabels_.size()) functionLabels_[i] = label;
        ++i;
    }
    // Remaining remembered slots are cleared, and a marker's label is emptied only if it still
    // reads what this function set, so a label changed elsewhere is kept. E.g. after the six ACPR
    // labels, BW and BW relabel markers 0 and 1 and empty 2 to 5.
    for (; i < functionLabels_.size(); ++i) {
        core::Text& set = functionLabels_[i];
        const int marker = static_cast<int>(i);
        if (!set.empty() && graphPanel->GetMarkerLabel(marker) == set)
            graphPanel->SetMarkerLabel(marker, u"");
        set.clear();
    }
}
