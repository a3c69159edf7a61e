// CSpecAnMode: the carrier-to-interference menu (25) with its two measuring
// steps, and the result fields the trace and setup files read and write: the
// live C/I values and the block of stored results a recalled file brings,
// which the result row shows while the screen shows a recall.
#include <cmath>

#include "core/frequency_range.h"
#include "core/res_string.h"
#include "core/units.h"
#include "files/lists/antenna.h"
#include "files/sa_meas_setup.h"
#include "instrument/device_item.h"
#include "instrument/specan_measurements.h"
#include "screens/measurement/readout_texts.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/specan_settings.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

using namespace specan;

namespace {
// The menu number that FinishFunctionKey reshows after each key of this page.
constexpr int kMenuCarrier = 25;
// Resource ids of the page's name and of the captions of its keys 1 to 3.
constexpr uint32_t kCarrierName = 1348, kMarkerToPeak = 274, kMeasureCarrierLabel = 64235,
                   kMeasureInterferenceLabel = 64236;
// Soft-key positions on menu 25. Key 0 (the function's On/Off) and key 7 are handled by
// BeginFunctionKey.
constexpr int kKeyPeak = 1, kKeyCarrier = 2, kKeyInterference = 3;
// The same sentinel that the live C/I fields and the C/I members of StoredResults start with.
constexpr double kNotMeasuredRatio = -1000.0;  // a C/I value not measured
// The result row and the labels of its fields (as the base's result row).
constexpr int kResultRow = 4;
// Resource ids of the result row's captions and fields. kIdCarrierRatio has the same value as
// kCarrierName, so the page name and the ratio field share one string.
constexpr uint32_t kIdMeasurement = 1354, kIdOccupiedBw = 1003, kIdChannelPower = 1357,
                   kIdAcpr = 955, kIdAcprColon = 1344, kIdCarrier = 1360, kIdInterference = 1361,
                   kIdCarrierRatio = 1348, kIdFieldStrength = 520, kIdAntenna = 1349,
                   kIdAntennaGain = 1350;
// Divisor for the field strength readout: 1500000000 Hz shows as 1500 (integer division
// truncates).
constexpr uint64_t kHertzPerMegahertz = 1000000;
// The antenna that stands for none.

double Ratio(double v) {
    // Maps NaN and infinities to the not-measured sentinel, so a file holding them reads back as
    // "not measured".
    return std::isfinite(v) ? v : kNotMeasuredRatio;
}
double Power(double v) {
    // The same guard for the channel and adjacent powers, whose empty value is kNoPower.
    return std::isfinite(v) ? v : kNoPower;
}
core::Text Name(uint32_t id) {
    // A caption with a colon appended, used in column 0 of the result row.
    return LoadResString(id) + u":";
}
}  // namespace

// ------------------------------------------------------------ menu 25

int CSpecAnMode::ShowCarrierInterferenceMenu(int) {
    // Without a soft-key menu there is nothing to label, and it answers 0.
    if (!soft_key_menu_) return 0;
    ShowFunctionKeys(kCarrierName, kCarrierInterference);
    soft_key_menu_->SetKeyCaptionById(kMarkerToPeak, kKeyPeak, false, false);
    soft_key_menu_->SetKeyCaptionById(kMeasureCarrierLabel, kKeyCarrier, false, false);
    soft_key_menu_->SetKeyCaptionById(kMeasureInterferenceLabel, kKeyInterference, false, false);
    return 1;
}

int CSpecAnMode::OnCarrierInterferenceMenuKey(int key) {
    // Runs before BeginFunctionKey switches the function on. Switching C/I on therefore starts
    // from cleared values with the carrier step next; switching it off keeps them.
    if (key == 0 && CurrentType() != kCarrierInterference) {
        m_CarrierPower = m_InterferencePower = m_PowerDifference = kNotMeasuredRatio;
        m_WaitingForCarrier = true;
    }
    // True for key 0, key 7 and Escape, which BeginFunctionKey has fully handled.
    if (BeginFunctionKey(key, kCarrierInterference)) return 1;
    // The measuring keys act only while C/I is the current function; otherwise the page is just
    // shown again.
    const bool current = CurrentType() == kCarrierInterference;
    if (current) {
        switch (key) {
            case kKeyPeak:
                MarkerToPeak();
                m_KeySelected = true;
                break;
            case kKeyCarrier:
                MeasureCarrier();
                m_KeySelected = true;
                break;
            case kKeyInterference:
                MeasureInterference();
                m_KeySelected = true;
                break;
            default:
                break;
        }
    }
    // Every key that reaches here, acting or not, reshows the page with the key remembered and
    // then resets the hold state.
    FinishFunctionKey(kMenuCarrier, key);
    ResetHoldState();
    return 1;
}

bool CSpecAnMode::CarrierValue(uint32_t arrow, int steps) {
    // A marker move while a carrier is awaited (before one is read, or after an interference
    // reading) clears all three values. After a carrier reading the values survive, so the marker
    // can move on to the interfering signal.
    if (m_WaitingForCarrier) {
        m_CarrierPower = m_InterferencePower = m_PowerDifference = kNotMeasuredRatio;
        RefreshReadouts();
    }
    // A non-zero arrow code means an arrow key; 0 means a knob turn of `steps`.
    return arrow ? OnMarkerArrow(arrow) : OnMarkerKnob(steps);
}

// The level the marker reads, in dBm whatever unit the screen shows.
static bool MarkerLevelDbm(CGraphPanel* graph, uint32_t unit, int& marker, double& dbm,
                           uint64_t& hertz) {
    // Fails with no graph, no current marker, or no values for it. `marker` and `hertz` are filled
    // as outputs.
    double level = 0;
    if (!graph || !graph->GetCurrentMarker(marker) || !graph->GetMarkerValues(marker, level, hertz))
        return false;
    dbm = ConvertPowerUnit(level, UNIT_DBM, unit);
    // A non-finite converted level counts as no reading.
    return std::isfinite(dbm);
}

int CSpecAnMode::MeasureCarrier() {
    // Needs a marker and a frequency range; on failure nothing changes and it answers 0.
    if (!IsMarkerOn() || !sa_setup_->GetFrequencyRange()) return 0;
    int marker = 0;
    double dbm = 0;
    uint64_t hertz = 0;
    if (!MarkerLevelDbm(graphPanel, static_cast<uint32_t>(sa_setup_->GetMeasureUnit()), marker, dbm,
                        hertz))
        return 0;
    m_CarrierPower = dbm;
    // The marker and its frequency are kept so MeasureInterference can test whether its reading
    // matches them.
    carrier_marker_ = marker;
    carrier_hz_ = hertz;
    // The next step is the interference.
    m_WaitingForCarrier = false;
    RefreshReadouts();
    return 1;
}

int CSpecAnMode::MeasureInterference() {
    // Only a missing frequency range answers 0. Without a usable marker reading it still answers
    // 1, and the sequence still returns to the carrier step.
    if (!sa_setup_->GetFrequencyRange()) return 0;
    int marker = 0;
    double dbm = 0;
    uint64_t hertz = 0;
    if (IsMarkerOn() &&
        MarkerLevelDbm(graphPanel, static_cast<uint32_t>(sa_setup_->GetMeasureUnit()), marker, dbm,
                       hertz)) {
        m_InterferencePower = dbm;
        interference_marker_ = marker;
        interference_hz_ = hertz;
        // The difference is formed only when the interference reading comes from the same marker
        // at the same frequency as the stored carrier, and a carrier is pending. For example,
        // carrier -20 dBm and interference -50 dBm give 30 dB; otherwise the old difference stays.
        if (marker == carrier_marker_ && hertz == carrier_hz_ && !m_WaitingForCarrier) {
            m_PowerDifference = m_CarrierPower - m_InterferencePower;
        }
        RefreshReadouts();
    }
    // Reset whether or not a reading was taken, so each interference reading needs a fresh carrier
    // reading.
    m_WaitingForCarrier = true;
    return 1;
}

int CSpecAnMode::ResetCarrierInterference() {
    // Acts only while C/I is current. The three values are left as they are; only the step goes
    // back to the carrier.
    if (CurrentType() != kCarrierInterference) return 0;
    // The carrier and the interference are read at a marker: one is on.
    EstablishMarker();
    m_WaitingForCarrier = true;
    redrawState = 2;
    return 1;
}

void CSpecAnMode::CarrierLevels(double& carrier, double& interference, double& ratio) {
    // Copies of the live values, with -1000 where nothing was measured.
    carrier = m_CarrierPower;
    interference = m_InterferencePower;
    ratio = m_PowerDifference;
}

// ------------------------------------------------------------ result fields

void CSpecAnMode::SetCarrierPower(double value) {
    // The live setters store non-finite input as -1000.
    m_CarrierPower = Ratio(value);
}
void CSpecAnMode::SetInterferencePower(double value) {
    m_InterferencePower = Ratio(value);
}
void CSpecAnMode::SetPowerDifference(double value) {
    m_PowerDifference = Ratio(value);
}
// Each stored setter answers the block so that calls can be chained. Frequencies are stored
// unchanged.
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredOccupiedBw(uint64_t hertz) {
    m_StoredResults.occupiedBandwidth = hertz;
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredChannelPower(double value) {
    m_StoredResults.channelPower = Power(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredAcpUpperPower(double value) {
    m_StoredResults.acpUpperPower = Power(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredAcpLowerPower(double value) {
    m_StoredResults.acpLowerPower = Power(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredCarrierPower(double value) {
    m_StoredResults.carrierPower = Ratio(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredInterferencePower(double value) {
    m_StoredResults.interferencePower = Ratio(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetStoredPowerDifference(double value) {
    m_StoredResults.powerDifference = Ratio(value);
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetFieldStrengthStart(uint64_t hertz) {
    m_StoredResults.fieldStrengthStart = hertz;
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetFieldStrengthStop(uint64_t hertz) {
    m_StoredResults.fieldStrengthStop = hertz;
    return &m_StoredResults;
}
CSpecAnMode::StoredResults* CSpecAnMode::SetFieldStrengthGain(double value) {
    // A non-finite gain is stored as 0 dB.
    m_StoredResults.fieldStrengthGain = std::isfinite(value) ? value : 0.0;
    return &m_StoredResults;
}

void CSpecAnMode::ReceiveSaValues(const SaTraceValues& v) {
    // Only the fields the file carries are written. Absent ones keep whatever the block held
    // before, so an earlier recall's values can remain.
    if (v.occupied_bandwidth) SetStoredOccupiedBw(*v.occupied_bandwidth);
    if (v.channel_power) SetStoredChannelPower(*v.channel_power);
    if (v.acp_high_power) SetStoredAcpUpperPower(*v.acp_high_power);
    if (v.acp_low_power) SetStoredAcpLowerPower(*v.acp_low_power);
    // The C/I values go into both the live fields and the stored block, so the C/I readouts show
    // them whichever set is displayed.
    if (v.c2i_carrier) {
        SetCarrierPower(*v.c2i_carrier);
        SetStoredCarrierPower(*v.c2i_carrier);
    }
    if (v.c2i_interference) {
        SetInterferencePower(*v.c2i_interference);
        SetStoredInterferencePower(*v.c2i_interference);
    }
    if (v.c2i_difference) {
        SetPowerDifference(*v.c2i_difference);
        SetStoredPowerDifference(*v.c2i_difference);
    }
    if (v.fs_start) SetFieldStrengthStart(*v.fs_start);
    if (v.fs_stop) SetFieldStrengthStop(*v.fs_stop);
    if (v.fs_gain) SetFieldStrengthGain(*v.fs_gain);
}

// What the result row shows: the recalled block while a recalled trace is
// held alone, else the current measurement's last results. The C/I values
// are the live ones (a recall fills them too), and the field strength is
// the setup's antenna.
SaTraceValues CSpecAnMode::GetSaValues() const {
    SaTraceValues v;
    if (ShowsRecalledResults()) {
        const StoredResults& s = m_StoredResults;
        // The stored 64-bit bandwidth is narrowed to the 32-bit file field.
        v.occupied_bandwidth = static_cast<uint32_t>(s.occupiedBandwidth);
        v.channel_power = s.channelPower;
        v.acp_high_power = s.acpUpperPower;
        v.acp_low_power = s.acpLowerPower;
    } else {
        // Fields of functions that are not current are written as empty: 0 Hz, or kNoPower. Only
        // the current measurement's class, found by dynamic_cast, fills its own fields.
        v.occupied_bandwidth = 0;
        v.channel_power = v.acp_high_power = v.acp_low_power = kNoPower;
        // A power not measured yet is written as the row shows it, "N/A".
        auto measured = [](double power) { return power == kNotMeasured ? kNoPower : power; };
        if (const auto* m = dynamic_cast<const COccupiedBwMeasurement*>(currentMeasurement))
            v.occupied_bandwidth = static_cast<uint32_t>(m->GetBandwidth());
        if (const auto* m = dynamic_cast<const CChannelPowerMeasurement*>(currentMeasurement))
            v.channel_power = measured(m->GetLastPower());
        if (const auto* m = dynamic_cast<const CAcprMeasurement*>(currentMeasurement)) {
            // Starting from kNotMeasured means values the call leaves untouched are written as
            // "N/A".
            double lower = kNotMeasured, upper = kNotMeasured;
            m->GetAdjacentPowers(lower, upper);
            v.acp_low_power = measured(lower);
            v.acp_high_power = measured(upper);
        }
    }
    // The C/I values are always the live ones, whether or not a recall is shown.
    v.c2i_carrier = m_CarrierPower;
    v.c2i_interference = m_InterferencePower;
    v.c2i_difference = m_PowerDifference;
    // With no setup, no antenna, or the none antenna, the field strength fields stay unset.
    // Otherwise the antenna's range and gain at index 0 are written, with start and stop narrowed
    // to 32 bits.
    const CAntenna* antenna = sa_setup_ ? sa_setup_->GetAntenna() : nullptr;
    if (antenna && !antenna->IsNone()) {
        v.fs_antenna = antenna->GetName();
        v.fs_start = static_cast<uint32_t>(antenna->GetStart(0));
        v.fs_stop = static_cast<uint32_t>(antenna->GetStop(0));
        v.fs_gain = antenna->GetGain(0);
    }
    return v;
}

bool CSpecAnMode::ShowsRecalledResults() const {
    // All three must hold: a recall, the hold on, and live data off.
    return m_Recalled && m_Hold && !m_Live;
}

// While a recalled trace is held alone (hold on, live data off), the result
// row shows the stored block; else the live results. Once the hold is let
// go, a later hold is of a live trace: the recall is over.
void CSpecAnMode::ShowMeasurementResult(bool detail) {
    // This comes before the test: once the hold is released the recall ends for good, and later
    // holds show live results.
    if (!m_Hold) m_Recalled = false;
    if (!m_Recalled || m_Live) {
        CMeasurementBase::ShowMeasurementResult(detail);
        return;
    }
    const StoredResults& s = m_StoredResults;
    // The reading unit and the amplitude offset format the power fields.
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    const double offset = sa_setup_->GetAmplitudeOffset();
    // Functions with no stored fields here, such as time domain or demodulation, fall to the
    // base's row.
    switch (CurrentType()) {
        case kOccupiedBandwidth:
            SetField(kIdMeasurement, Name(kIdOccupiedBw), kResultRow, 0, 0);
            SetField(kIdOccupiedBw, FormatValue(s.occupiedBandwidth, 0, false, true, true, 3),
                     kResultRow, 2, 0);
            break;
        case kChannelPower:
            SetField(kIdMeasurement, Name(kIdChannelPower), kResultRow, 0, 0);
            SetField(kIdChannelPower, readout_texts::ChannelPowerText(s.channelPower, offset, unit),
                     kResultRow, 2, 0);
            break;
        case kAdjacentChannelPower: {
            SetField(kIdMeasurement, Name(kIdAcpr), kResultRow, 0, 0);
            // The channel power goes in column 1; the two adjacent ratios go in columns 2 and 3.
            SetField(kIdChannelPower, readout_texts::ChannelPowerText(s.channelPower, offset, unit),
                     kResultRow, 1, 0);
            const core::Text acpr = LoadResString(kIdAcprColon);
            auto ratio = [&](double power) {
                // A ratio needs both powers above kNoPower. For example, channel -10 dBm and upper
                // -55 dBm read as -45 dB.
                return power <= kNoPower || s.channelPower <= kNoPower
                           ? core::Text(u"N/A")
                           : readout_texts::AdjacentRatioText(
                                 static_cast<float>(power - s.channelPower));
            };
            SetFieldText(u"Dn " + acpr, ratio(s.acpLowerPower), kResultRow, 2);
            SetFieldText(u"Up " + acpr, ratio(s.acpUpperPower), kResultRow, 3);
            break;
        }
        case kCarrierInterference:
            SetField(kIdMeasurement, Name(kIdCarrierRatio), kResultRow, 0, 0);
            SetField(kIdCarrier, readout_texts::CarrierLevelText(s.carrierPower, unit), kResultRow,
                     1, 0);
            SetField(kIdInterference, readout_texts::CarrierLevelText(s.interferencePower, unit),
                     kResultRow, 2, 0);
            SetField(kIdCarrierRatio, readout_texts::CarrierRatioText(s.powerDifference),
                     kResultRow, 3, 0);
            break;
        case kSignalStrength:
            SetField(kIdMeasurement, Name(kIdFieldStrength), kResultRow, 0, 0);
            // For example, 700000000 to 2700000000 Hz reads "700-2700 MHz". Column 1 is not
            // written for this function.
            SetField(kIdAntenna,
                     core::FormatText("%d-%d MHz",
                                      static_cast<int>(s.fieldStrengthStart / kHertzPerMegahertz),
                                      static_cast<int>(s.fieldStrengthStop / kHertzPerMegahertz)),
                     kResultRow, 2, 0);
            // The gain is truncated toward zero, so 5.7 dB shows as "5 dB".
            SetField(kIdAntennaGain,
                     core::FormatText("%d dB", static_cast<int>(s.fieldStrengthGain)), kResultRow,
                     3, 0);
            break;
        default:
            CMeasurementBase::ShowMeasurementResult(detail);
            break;
    }
}
