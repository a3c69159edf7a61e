// CVnaMode: network analyzer trace files. A save writes the record's points
// beside the screen's calibration, cable loss, gain and DC bias; a recall
// takes a file's setup and points, holds the points as the recalled trace
// and keeps the values the file brought for the readouts, and for a save of
// the recalled trace, which writes them again.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/app_commands.h"
#include "core/frequency_range.h"
#include "core/sorted_item_list.h"
#include "files/formats/analyzer_trace_file.h"
#include "files/formats/setup_file.h"
#include "files/formats/trace_file.h"
#include "files/setup_entry.h"
#include "files/vna_meas_setup.h"
#include "instrument/device_port.h"
#include "instrument/dsp_interface.h"
#include "instrument/measurement.h"
#include "screens/screen_services.h"
#include "screens/vna/vna_mode.h"

using namespace vna;

namespace {

constexpr uint32_t kNoTraceSelected = 64263;
// The questions before a trace of another setup is recalled, by what
// differs: the frequency range, the measurement, or both.
constexpr uint32_t kOtherRangeQuestion = 64266;
constexpr uint32_t kOtherMeasurementQuestion = 65041;
constexpr uint32_t kOtherMeasurementAndRangeQuestion = 65042;
// The calibration type's bits: one-port, two-port and isolation terms.
constexpr int32_t kCalOnePortBit = 1, kCalTwoPortBit = 2, kCalIsolationBit = 4;

// The question a file's setup asks when it measures another kind or range
// than the screen's, naming what differs; none when neither does.
std::optional<uint32_t> OtherSetupQuestion(const CMeasSetup& file, const CVNAMeasSetup& live,
                                           int type) {
    const bool kind = file.GetMeasurementId() != type;
    const CFrequencyRange* a = file.GetFrequencyRange();
    const CFrequencyRange* b = live.GetFrequencyRange();
    const bool range =
        !a || !b ? a != b : a->GetStart() != b->GetStart() || a->GetStop() != b->GetStop();
    if (kind && range) return kOtherMeasurementAndRangeQuestion;
    if (kind) return kOtherMeasurementQuestion;
    if (range) return kOtherRangeQuestion;
    return std::nullopt;
}

// Keeps the link from delivering to the screen's measurement while a file's
// values go into the setup and the trace buffers; at its end the link
// delivers to the measurement the screen then has.
class DeliveryPause {
  public:
    DeliveryPause(CDevicePort* link, CMeasurement* listener, CMeasurement* const& current)
        : link_(link), current_(current) {
        if (link_ && listener) link_->RemoveListener(listener);
    }
    ~DeliveryPause() {
        if (link_ && current_) link_->SetListener(current_);
    }
    DeliveryPause(const DeliveryPause&) = delete;
    DeliveryPause& operator=(const DeliveryPause&) = delete;

  private:
    CDevicePort* link_;
    CMeasurement* const& current_;
};

}  // namespace

// ------------------------------------------------------------ saving

bool CVnaMode::SaveTraceFile(const core::Text& path, CMeasSetup* setup,
                             const ITraceSource* source) {
    auto* vna = dynamic_cast<CVNAMeasSetup*>(setup);
    if (!vna) return false;
    saving_source_ = source;
    saving_recalled_ = IsRecalledSetup(setup);
    CVNATraceFile file(vna, path, 0, this);
    const bool saved = file.Save();
    saving_source_ = nullptr;
    saving_recalled_ = false;
    return saved;
}

core::Text CVnaMode::GetTracePath() const {
    return saving_source_ ? saving_source_->GetTracePath() : core::Text();
}

std::optional<TraceHeaderTexts> CVnaMode::GetHeaderTexts() const {
    return saving_source_ ? saving_source_->GetHeaderTexts() : std::nullopt;
}

const TracePoint* CVnaMode::GetPoint(uint32_t i) const {
    return saving_source_ ? saving_source_->GetPoint(i) : nullptr;
}

const TracePoint* CVnaMode::GetDtfPoint(uint32_t i) const {
    return saving_source_ ? saving_source_->GetDtfPoint(i) : nullptr;
}

// The live values: the calibration the sweep runs with, the DC bias and its
// last current; the gain and the cable loss are the setup's own. A recalled
// trace saved again keeps the values its file brought.
VnaTraceValues CVnaMode::GetVnaValues() const {
    if (saving_recalled_) return recalled_values_;
    VnaTraceValues v;
    int32_t cal = 0;
    if (vna_setup_->IsCalValid(false)) {
        if (vna_setup_->HasOnePortCal()) cal |= kCalOnePortBit;
        if (vna_setup_->HasTwoPortCal()) cal |= kCalTwoPortBit;
        if (vna_setup_->HasIsolationCal()) cal |= kCalIsolationBit;
    }
    v.calibration_type = cal;
    // The board reports no ADC saturation in its records.
    v.adc_saturated = false;
    v.two_port_bias = dc_bias_on_;
    v.two_port_bias_current = dc_bias_on_ ? vna_setup_->GetTwoPortBAmps() : 0.0;
    return v;
}

// ------------------------------------------------------------ recall

void CVnaMode::ReceiveVnaValues(const VnaTraceValues& values) {
    recalled_values_ = values;
    SetRecalledCalibType(values.calibration_type.value_or(0));
    SetRecalledAdcSatGain(values.adc_saturated.value_or(false));
    SetRecalledAvgGain(values.two_port_avg_gain.value_or(0.0f));
    SetRecalledBiasCurrent(values.two_port_bias_current.value_or(0.0));
    SetRecalledBiasOn(values.two_port_bias.value_or(false));
    SetRecalledCableLoss(values.cable_loss.value_or(0.0f));
    // Trace files carry no bias voltage: a recalled trace shows "+12V".
    SetRecalledBiasVoltage(0);
}

void CVnaMode::LoadRecalledTrace(const float* entries, int count) {
    if (!entries) return;
    CMeasurementBase::LoadRecalledTrace(entries, count);
    recalled_present_ = true;
}

bool CVnaMode::IsRecalledTraceShown() const {
    return recalled_present_ && !m_Live;
}

bool CVnaMode::OnKeyCode(int code) {
    if (code > 1) return CMeasurementBase::OnKeyCode(code);
    if (!m_FileManager) {
        HoldForRecallKey(code);
        return false;
    }
    ISetupEntry* entry = SelectedTraceEntry();
    const CSortedItem* listed = entry ? entry->GetListItem() : nullptr;
    return RecallTraceFile(code, listed ? listed->GetFilePath() : core::Text());
}

bool CVnaMode::RecallTraceFile(int code, const core::Text& path) {
    if (path.empty()) {
        Messages().Ask(kNoTraceSelected, 0, false);
        return false;
    }
    auto* s = services();
    ISetupEnvironment* environment = s ? s->GetSetupEnvironment() : nullptr;
    core::Text reason;
    const std::unique_ptr<CMeasSetup> file = LoadTraceSetup(path, environment, &reason);
    if (!file || file->GetMeasurementClass() != kModeId) {
        Messages().Ask(CTraceFile::kInvalidFormatId, 0, false);
        return false;
    }
    if (const auto question = OtherSetupQuestion(*file, *vna_setup_, CurrentType());
        question && !Messages().Ask(*question, 0, true))
        return false;

    StopMeasurement();
    const DeliveryPause pause(dspLink, currentMeasurement, currentMeasurement);
    auto buffer = std::make_unique<TracePoint[]>(kTraceBufferPoints);
    CVNATraceFile reader(vna_setup_.get(), path);
    reader.SetReceiver(this);
    bool read = reader.ReadTraceSilently(path, buffer.get(), &reason);
    const bool read_whole = read;
    // A file of this form refused for its point count is named with it, as
    // an old-format file is.
    core::Text refusal = reader.GetPointCountRefusal();
    if (!read && refusal.empty()) {
        CTraceFile legacy(vna_setup_.get(), 0, 0, 1);
        legacy.SetQuiet(true);
        read = legacy.ReadWithProgress(path, buffer.get());
        refusal = legacy.GetRefusal();
    }
    if (!read) {
        if (refusal.empty())
            Messages().Ask(CTraceFile::kInvalidFormatId, 0, false);
        else
            Messages().Tell(refusal);
        return false;
    }
    if (currentMeasurement) {
        LoadRecalledTrace(reinterpret_cast<const float*>(buffer.get()),
                          vna_setup_->GetDataPoints());
        NameRecalledTrace(path);
        // A distance-to-fault file holds the sweep as measured beside its
        // trace (an old-format file does not): a save of the recall writes
        // it again.
        if (const std::vector<TracePoint>& sweep = reader.GetSweepPoints();
            read_whole && !sweep.empty())
            KeepRecalledSweep(sweep.data(), sweep.size());
    }
    // The application makes the screen current again with the file's
    // measurement; the activation that follows shows the recalled trace
    // once more.
    if (CMeasurement* m = MeasurementOfType(vna_setup_->GetMeasurementId())) {
        SetCurrentMeasurement(m, vna_setup_.get());
        type_ = CurrentType();
        if (PostCommandObject<kCmdSwitchNoStart>(main_frame(), this))
            recall_shown_at_activation_ = code;
    }
    ShowRecalledValues(code);
    return true;
}

void CVnaMode::ShowRecalledValues(int code) {
    if (recalled_present_) ShowRecalledTrace(code);
    ShowTitle();
    PushScaleToGraph();
    UpdateSweepReadout(true);
    if (CurrentType() == kGain) ShowAverageGain(vna_setup_->GetTwoPortAvgGain());
    if (CurrentType() == kCableLoss) ShowCableLoss(vna_setup_->GetCableLoss());
}

void CVnaMode::ShowRecallAfterActivation() {
    const int code = std::exchange(recall_shown_at_activation_, -1);
    if (code >= 0) ShowRecalledValues(code);
}
