/*
 * Implements the network analyzer setup on top of the common setup. Load reads a setup file and
 * then, according to has_cal_file_, either loads its calibration or clears the data store.
 * Calibration terms written later are stamped with the current sweep from GetSweepCalInfo.
 * Amplitude levels and output power are kept in separate one-port and two-port fields, and each
 * call picks one by whether the measurement id is kTwoPortId. Distance-to-fault start and stop are
 * kept in metres, rounded as the setup file would write them. The Check and Validate methods push
 * them back into range whenever they, the velocity factor or the point count change.
 */
#include "files/vna_meas_setup.h"

#include <algorithm>
#include <cmath>

#include "core/res_string.h"
#include "core/units.h"

namespace {

// Each entry is twice the one before less one (12, then 2×12−1 = 23, then 2×23−1 = 45, and so on).
// The table must stay ascending, because FindStepIndex takes the first entry not below a count.
constexpr int32_t kPointTable[CVNAMeasSetup::kStepCount] = {12,  23,   45,   89,   177,  353,
                                                            705, 1409, 2817, 5633, 11265};

// Limits of the amplitude scale for one reflection unit: the highest top, the lowest bottom, the
// smallest step, and the step and span offered by default.
struct Scale {
    double top, bottom, min_step, default_step, default_span;
};
// By reflection unit 20..25.
constexpr Scale kScales[] = {
    {0, -100, 0.1, 1.0, 10.0}, {200, 1, 0.001, 0.1, 1.0}, {0, -100, 0.01, 1.0, 10.0},
    {1, 0, 0.001, 0.01, 0.1},  {100, 0, 0.1, 1.0, 10.0},  {100, 0, 0.1, 1.0, 10.0},
};
// Handed out for any unit outside the reflection range, so every limit reads −1 there.
constexpr Scale kNoScale = {-1, -1, -1, -1, -1};
// The two-port gain display ignores the unit table and uses these fixed limits.
constexpr double kTwoPortTop = 60.0, kTwoPortBottom = -140.0;
// Upper output power in both port modes; only the lower limit differs between them.
constexpr double kMaxPowerOutput = 10.0;
constexpr float kMinVp = 0.1f, kMaxVp = 1.0f;
constexpr float kMaxDtfLoss = 20.0f;
// Half the speed of light in metres per second, stored as a float. The signal travels to a fault
// and back, so only half of its path counts as distance.
constexpr float kHalfLightSpeed = 149896224.0f;

// Assumes the reflection units are numbered without gaps from UNIT_RETURN_LOSS to
// UNIT_REFL_PERCENT, one unit per row of kScales.
bool IsReflectionUnit(int32_t unit) {
    return unit >= int32_t{UNIT_RETURN_LOSS} && unit <= int32_t{UNIT_REFL_PERCENT};
}

// The row is the unit's offset from UNIT_RETURN_LOSS, so UNIT_RETURN_LOSS itself reads row 0 (top
// 0, bottom −100, min step 0.1).
const Scale& ScaleOf(int32_t unit) {
    return IsReflectionUnit(unit) ? kScales[unit - int32_t{UNIT_RETURN_LOSS}] : kNoScale;
}

}  // namespace

CVNAMeasSetup::CVNAMeasSetup(ISetupEnvironment* environment, CVNADataStore* store)
    : CMeasSetup(environment) {
    // ResetVnaDefaults sets store_ to null, so the store passed in must be assigned after it; the
    // other order would drop it.
    ResetVnaDefaults();
    store_ = store;
}

// Inside one change batch, puts back the default measurement class, id 1, frequency limits, manual
// bandwidth, units, levels and distance-to-fault values, and keeps no data store.
void CVNAMeasSetup::ResetVnaDefaults() {
    ChangeBatch batch(*this);
    SetMeasurementClass(kClassVna);
    SetMeasurementId(1);
    SetMeasurementNameId(872);
    ISetupEnvironment* environment = GetEnvironment();
    // Without an environment, the low frequency limit is taken as for an instrument without the
    // option.
    bool option = environment && environment->HasOption();
    GetFrequencyRange()->SetLimits(CFrequencyRange::GetLowLimit2(option),
                                   CFrequencyRange::kDefaultUpper, 100000);
    CChoiceBlock* bandwidth = GetBandwidthSettings();
    bandwidth->SetRbwMode(CChoiceBlock::kModeManual, true);
    bandwidth->SetVbwMode(CChoiceBlock::kModeManual, true);
    bandwidth->SetRbwIndex(6, true);
    MeasureUnitField() = UNIT_RETURN_LOSS;
    SetMeasureUnit(UNIT_DB);

    cable_loss_immunity_ = false;
    if_immunity_ = true;
    power_output_one_port_ = power_output_two_port_ = 0.0;
    minimum_level_ = -100.0;
    maximum_level_ = 0.0;
    gain_minimum_level_ = -140.0;
    gain_maximum_level_ = 60.0;
    dtf_vp_ = 0.89f;
    dtf_loss_ = 0.0f;
    dtf_loss_unit_ = UNIT_DB_PER_METRE;
    distance_unit_ = UNIT_METRE;
    calibrating_ = false;
    two_port_b_amps_ = 0.0;
    dtf_start_ = 0.1f;
    dtf_stop_ = 28.678f;
    dtf_smoothing_ = 0;
    dc_bias_type_ = 0;
    store_ = nullptr;
    cal_uploaded_ = false;
    has_cal_file_ = false;
    // No cable list: no cable type.
    SetCableType(environment ? environment->FindCableType(u"None") : nullptr);
}

// --- saving and loading

bool CVNAMeasSetup::Save() {
    return WriteThroughFile();
}

bool CVNAMeasSetup::QuickSave() {
    return QuickSaveNamed("General VNA");
}

bool CVNAMeasSetup::SaveBackup() {
    return SaveBackupNamed("Backup VNA");
}

// With read false, nothing is touched and false is returned; a failed base read also returns false
// before the store is touched. After a good read, the store either receives the setup's
// calibration or is emptied, so that terms from the previous setup do not stay behind. In both
// cases cal_uploaded_ starts false for the new setup.
bool CVNAMeasSetup::Load(const core::Text& path, bool read) {
    if (!read) return false;
    if (!CMeasSetup::Load(path)) return false;
    if (has_cal_file_) {
        LoadCalibration();
    } else if (store_) {
        store_->Clear();
    }
    cal_uploaded_ = false;
    return true;
}

// When no setup file can be made, or it fails to load the calibration, the setup stops claiming a
// calibration file and the store is emptied, so no partial terms remain.
void CVNAMeasSetup::LoadCalibration() {
    // A setup read for its properties only keeps knowing its calibration
    // file (so that deleting the setup deletes it too).
    if (!store_) return;
    std::unique_ptr<ISetupFile> file = CreateSetupFile();
    if (file && file->LoadCalibration()) return;
    has_cal_file_ = false;
    if (store_) store_->Clear();
}

// Example: the label "Site A/B" becomes "\FlashFX Disk\My Cals\Site A_B.cal". Any label holding
// two dots in a row, such as "v1..2", gets no path, not only labels that name a parent folder.
std::optional<core::Text> CVNAMeasSetup::CalFilePathFor(const core::Text& label) {
    if (label.empty() || label.find(u"..") != core::Text::npos) return std::nullopt;
    core::Text name = label;
    std::replace(name.begin(), name.end(), u'\\', u'_');
    std::replace(name.begin(), name.end(), u'/', u'_');
    return u"\\FlashFX Disk\\My Cals\\" + name + u".cal";
}

// A setup with no calibration file counts as deleted and returns true. A label that yields no path
// gives false without any attempt to delete.
bool CVNAMeasSetup::DeleteCalFile() {
    if (!has_cal_file_) return true;
    std::optional<core::Text> path = CalFilePathFor(GetSetupLabel());
    return path && DeleteFile(*path);
}

// --- names

core::Text CVNAMeasSetup::GetClassName() const {
    return LoadResString(445);
}
core::Text CVNAMeasSetup::GetMeasurementName() const {
    return GetVNAMeasurementName(GetMeasurementId());
}
core::Text CVNAMeasSetup::GetMeasurementDescription() const {
    return GetVNAMeasurementDescription(GetMeasurementId());
}

// Measurement ids 1 to 5 each have their own default name resource; any other id gets the shared
// fallback.
int32_t CVNAMeasSetup::GetDefaultNameId() const {
    switch (GetMeasurementId()) {
        case 1:
            return 627;
        case 2:
            return 628;
        case 3:
            return 629;
        case 4:
            return 632;
        case 5:
            return 633;
        default:
            return 401;
    }
}

// An analyzer-specific help id wins; a negative one means there is none, and the common setup
// answers instead.
int32_t CVNAMeasSetup::GetPropertyHelpId(int32_t code) const {
    int32_t id = AnalyzerPropertyHelpId(code);
    return id >= 0 ? id : CMeasSetup::GetPropertyHelpId(code);
}

// --- points and units

int32_t CVNAMeasSetup::DoGetDataPoints() const {
    // While calibrating, the point count is raised to at least kDefaultDataPoints, matching the
    // count that calibration terms are stamped with.
    return calibrating_ ? GetDisplayPoints() : CMeasSetup::DoGetDataPoints();
}

// Gives the stored count or kDefaultDataPoints, whichever is larger.
int32_t CVNAMeasSetup::GetDisplayPoints() const {
    return std::max(CMeasSetup::DoGetDataPoints(), kDefaultDataPoints);
}

// An index past the end reads the last entry: i = 20 gives 11265.
int32_t CVNAMeasSetup::GetStepValue(uint32_t i) {
    return kPointTable[std::min(i, kStepCount - 1)];
}

// Example: n = 100 stops at 177 (index 4). Any n up to 12 gives index 0, and n above 11265 falls
// through to the last index, 10.
uint32_t CVNAMeasSetup::FindStepIndex(int32_t n) {
    for (uint32_t i = 0; i < kStepCount; ++i)
        if (kPointTable[i] >= n) return i;
    return kStepCount - 1;
}

// Counts between table entries round up, so 100 stores 177. The point count changes how far a
// sweep reaches, so the distance stop is checked again. Always reports success.
bool CVNAMeasSetup::SetDataPoints(int32_t points) {
    ChangeBatch batch(*this);
    Update(DataPointsField(), GetStepValue(FindStepIndex(points)));
    ValidateDtfStop();
    return true;
}

// A count not in the table first rounds up to its entry and then moves one further, so 100 goes to
// 353. At 11265 nothing changes.
void CVNAMeasSetup::CycleDataPoints() {
    uint32_t i = FindStepIndex(DataPointsField());
    if (i + 1 < kStepCount) DataPointsField() = kPointTable[i + 1];
}

// A stored 100 finds 177 at index 4 and steps down to 89, which is below the stored count. At
// index 0 (counts up to 12) nothing changes.
void CVNAMeasSetup::StepDataPointsDown() {
    uint32_t i = FindStepIndex(DataPointsField());
    if (i == 0) return;
    DataPointsField() = kPointTable[i - 1];
    // Fewer points reach less far: the distance stop follows.
    ValidateDtfStop();
}

// Measurement 3 and the two-port measurement always report UNIT_RETURN_LOSS, whatever unit is
// stored; GetOnePortMeasureUnit still reads the stored one.
int32_t CVNAMeasSetup::DoGetMeasureUnit() const {
    int32_t id = GetMeasurementId();
    return id == 3 || id == kTwoPortId ? int32_t{UNIT_RETURN_LOSS} : CMeasSetup::DoGetMeasureUnit();
}

int32_t CVNAMeasSetup::GetOnePortMeasureUnit() const {
    return CMeasSetup::DoGetMeasureUnit();
}

// In the two-port measurement the unit cannot change; in the others, the stored one-port levels
// are converted along with it.
bool CVNAMeasSetup::SetMeasureUnit(int32_t unit) {
    if (IsTwoPort()) return false;
    return ConvertMeasureUnit(unit);
}

// Stores the unit without touching the levels, unlike ConvertMeasureUnit; non-reflection units are
// refused.
bool CVNAMeasSetup::SetOnePortMeasureUnit(int32_t unit) {
    if (IsTwoPort() || !IsReflectionUnit(unit)) return false;
    return StoreMeasureUnit(unit);
}

// Both one-port levels are converted from the old stored unit to the new one; note that the call
// passes the new unit before the old. Asking for the current unit succeeds with no change.
bool CVNAMeasSetup::ConvertMeasureUnit(int32_t unit) {
    if (!IsReflectionUnit(unit)) return false;
    int32_t old = CMeasSetup::DoGetMeasureUnit();
    if (old == unit) return true;
    ChangeBatch batch(*this);
    StoreMeasureUnit(unit);
    double top = ConvertReflectionUnit(maximum_level_, unit, old);
    double bottom = ConvertReflectionUnit(minimum_level_, unit, old);
    // Match efficiency runs the other way: top and bottom change places.
    if (old == UNIT_MATCH_EFF || unit == UNIT_MATCH_EFF) std::swap(top, bottom);
    maximum_level_ = top;
    minimum_level_ = bottom;
    // The top is clamped before the bottom, so the bottom's clamp measures its ten-step gap
    // against the final top.
    maximum_level_ = ClampAmplitudeTop(maximum_level_);
    minimum_level_ = ClampAmplitudeBottom(minimum_level_);
    return true;
}

// --- scales

double CVNAMeasSetup::GetAmplitudeTop() const {
    // The measurement id chooses the backing field on each call, so the one-port levels and the
    // gain levels both survive a switch between measurements.
    return IsTwoPort() ? gain_maximum_level_ : maximum_level_;
}
double CVNAMeasSetup::GetAmplitudeBottom() const {
    return IsTwoPort() ? gain_minimum_level_ : minimum_level_;
}
void CVNAMeasSetup::SetAmplitudeTop(double v) {
    (IsTwoPort() ? gain_maximum_level_ : maximum_level_) = v;
}
void CVNAMeasSetup::SetAmplitudeBottom(double v) {
    (IsTwoPort() ? gain_minimum_level_ : minimum_level_) = v;
}

// In one-port mode, a unit outside the reflection range gets kNoScale, so the limit reads −1.
double CVNAMeasSetup::GetAmplitudeTopLimit() const {
    return IsTwoPort() ? kTwoPortTop : ScaleOf(GetMeasureUnit()).top;
}
double CVNAMeasSetup::GetAmplitudeBottomLimit() const {
    return IsTwoPort() ? kTwoPortBottom : ScaleOf(GetMeasureUnit()).bottom;
}
double CVNAMeasSetup::GetAmplitudeMinStep() const {
    return ScaleOf(GetMeasureUnit()).min_step;
}
double CVNAMeasSetup::GetDefaultScaleStep() const {
    return ScaleOf(GetMeasureUnit()).default_step;
}
double CVNAMeasSetup::GetDefaultScaleSpan() const {
    return ScaleOf(GetMeasureUnit()).default_span;
}

// The top must stay at least ten smallest steps above the bottom, but never above the top limit.
// With row 0 (min step 0.1, top limit 0) and a bottom of −50, the lowest top is −49.
double CVNAMeasSetup::GetAmplitudeTopFromBottom() const {
    return std::min(GetAmplitudeBottom() + 10 * GetAmplitudeMinStep(), GetAmplitudeTopLimit());
}
double CVNAMeasSetup::GetAmplitudeBottomFromTop() const {
    return std::max(GetAmplitudeTop() - 10 * GetAmplitudeMinStep(), GetAmplitudeBottomLimit());
}

// The lower bound is applied last, so it wins when the two bounds conflict. Example with row 0 and
// a bottom of −50: 5 becomes 0, and −60 becomes −49.
double CVNAMeasSetup::ClampAmplitudeTop(double v) const {
    v = std::min(v, GetAmplitudeTopLimit());
    return std::max(v, GetAmplitudeTopFromBottom());
}

// Here the bottom limit is applied last and wins. With row 0 and a top of −20: −10 becomes −21,
// and −150 becomes −100.
double CVNAMeasSetup::ClampAmplitudeBottom(double v) const {
    v = std::min(v, GetAmplitudeBottomFromTop());
    return std::max(v, GetAmplitudeBottomLimit());
}

// --- output power
// ---------------------------------------------------------------------------------

double CVNAMeasSetup::GetMinPowerOutput() const {
    // Lower output power limit by port mode; the upper limit is kMaxPowerOutput for both modes.
    return IsTwoPort() ? -40.0 : -20.0;
}

double CVNAMeasSetup::ClampPowerOutput(double dbm) const {
    return std::clamp(dbm, GetMinPowerOutput(), kMaxPowerOutput);
}

double CVNAMeasSetup::GetPowerOutput() const {
    return IsTwoPort() ? power_output_two_port_ : power_output_one_port_;
}

// NaN leaves the power unchanged. Other values are clamped for the current port: in one-port mode
// 15 gives 10 and −30 gives −20, while in two-port mode −30 stays.
void CVNAMeasSetup::SetPowerOutput(double dbm) {
    if (std::isnan(dbm)) return;
    (IsTwoPort() ? power_output_two_port_ : power_output_one_port_) = ClampPowerOutput(dbm);
}

bool CVNAMeasSetup::SetDcBiasType(int32_t type) {
    return UpdateChoice(dc_bias_type_, type, 0, 1);
}

// --- distance to fault
// -------------------------------------------------------------------------------

// A setup file keeps the distances in the distance unit to six decimals. A
// distance is stored as the file will give it back, so that it reads the
// same before and after a restart, also where it lies on a half of the
// resolution shown.
float CVNAMeasSetup::AsWritten(float metres) const {
    constexpr double kPerUnit = 1e6;
    const bool feet = distance_unit_ == UNIT_FOOT;
    const double shown = feet ? MetresToFeet(metres) : static_cast<double>(metres);
    // Example in feet: 1 m is 3.2808398950 ft, written as 3.280840, which reads back as about
    // 1.000000032 m. In metres, 28.6781234 becomes 28.678123.
    const double written = std::round(shown * kPerUnit) / kPerUnit;
    return static_cast<float>(feet ? FeetToMetres(written) : written);
}

float CVNAMeasSetup::ToMetres(float display) const {
    return distance_unit_ == UNIT_FOOT ? static_cast<float>(FeetToMetres(display)) : display;
}
float CVNAMeasSetup::FromMetres(float metres) const {
    return distance_unit_ == UNIT_FOOT ? static_cast<float>(MetresToFeet(metres)) : metres;
}

// The unit is set before rounding, because AsWritten rounds to the new unit's digits.
void CVNAMeasSetup::SetDistanceUnit(bool metres) {
    distance_unit_ = metres ? UNIT_METRE : UNIT_FOOT;
    ChangeBatch batch(*this);
    Update(dtf_start_, AsWritten(dtf_start_));
    Update(dtf_stop_, AsWritten(dtf_stop_));
}

// The distance resolution grows with the velocity factor, so a smaller factor can lower the
// reachable stop; ValidateDtfStop pulls the distances back within it.
void CVNAMeasSetup::SetDtfVp(float vp) {
    if (std::isnan(vp)) return;
    ChangeBatch batch(*this);
    Update(dtf_vp_, std::clamp(vp, kMinVp, kMaxVp));
    ValidateDtfStop();
}

void CVNAMeasSetup::IncDtfVp(float step) {
    SetDtfVp(std::min(dtf_vp_ + step, kMaxVp));
}

void CVNAMeasSetup::DecDtfVp(float step) {
    float v = dtf_vp_ - step;
    SetDtfVp(v <= kMinVp ? kMinVp : v);
}

void CVNAMeasSetup::IncDtfLoss(float step) {
    // A loss per foot is a larger loss per metre.
    float per_metre = distance_unit_ == UNIT_FOOT ? static_cast<float>(MetresToFeet(step)) : step;
    dtf_loss_ = std::clamp(dtf_loss_ + per_metre, 0.0f, kMaxDtfLoss);
}

// A step that would go below zero stops at 0; steps in feet are converted as in IncDtfLoss.
void CVNAMeasSetup::DecDtfLoss(float step) {
    float per_metre = distance_unit_ == UNIT_FOOT ? static_cast<float>(MetresToFeet(step)) : step;
    dtf_loss_ = std::clamp(dtf_loss_ - per_metre, 0.0f, kMaxDtfLoss);
}

// An out-of-range level leaves the current value unchanged.
bool CVNAMeasSetup::SetDtfSmoothing(int32_t level) {
    if (level < 0 || level > 3) return false;
    dtf_smoothing_ = level;
    return true;
}

// Distances are stored in metres and shown in the current unit.
float CVNAMeasSetup::GetDtfStart() const {
    return FromMetres(dtf_start_);
}
float CVNAMeasSetup::GetDtfStop() const {
    return FromMetres(dtf_stop_);
}

void CVNAMeasSetup::SetDtfStart(float display) {
    SetDtfStartMetres(ToMetres(display));
}
void CVNAMeasSetup::SetDtfStop(float display) {
    SetDtfStopMetres(ToMetres(display));
}

// NaN leaves the field unchanged; any other value is stored rounded as the file will give it back.
void CVNAMeasSetup::StoreDtf(float& field, float value) {
    if (!std::isnan(value)) Update(field, AsWritten(value));
}

// The start is stored first and only then checked, and the check may move the stop as well.
void CVNAMeasSetup::SetDtfStartMetres(float metres) {
    ChangeBatch batch(*this);
    StoreDtf(dtf_start_, metres);
    CheckDtfStart();
}

// Likewise for the stop: CheckDtfStop may move the start.
void CVNAMeasSetup::SetDtfStopMetres(float metres) {
    ChangeBatch batch(*this);
    StoreDtf(dtf_stop_, metres);
    CheckDtfStop();
}

// The resolution is the velocity factor times half the speed of light, divided by the span. A zero
// or negative span gives 0 instead of a division by zero. Example: vp 0.89 and a span of 1e9 give
// about 0.133.
float CVNAMeasSetup::GetDistanceResolution() const {
    float span = static_cast<float>(GetFrequencyRange()->GetSpan());
    if (span <= 0.0f) return 0.0f;
    return dtf_vp_ * kHalfLightSpeed / span;
}

// Reads the stored point count through the common setup, not the calibrating override. Example:
// 1409 points at 0.133 give 1408 × 0.133 ≈ 187.3, capped at kMaxDistance.
float CVNAMeasSetup::GetMaxDistance() const {
    float d = static_cast<float>(CMeasSetup::DoGetDataPoints() - 1) * GetDistanceResolution();
    return std::min(d, kMaxDistance);
}

// With a zero span, the resolution and the maximum are 0, yet this still gives 0.2: room for a
// start of 0.1 plus a gap of 0.1.
float CVNAMeasSetup::EffectiveMaxDistance() const {
    // Room for the shortest start and stop even when the sweep allows less.
    return std::max(GetMaxDistance(), kMinDistanceSpan * 2);
}

// Order matters. First the start is raised to the minimum span. Then, if it lies within one
// minimum span of the maximum, start and stop are pinned to the top. Last, the stop is pushed to
// at least one minimum span past the start. Example with a maximum of 100: a start of 150 becomes
// 99.9 and the stop becomes 100.
void CVNAMeasSetup::CheckDtfStart() {
    ChangeBatch batch(*this);
    float max = EffectiveMaxDistance();
    if (dtf_start_ < kMinDistanceSpan) Update(dtf_start_, AsWritten(kMinDistanceSpan));
    if (dtf_start_ > max - kMinDistanceSpan) {
        Update(dtf_start_, AsWritten(max - kMinDistanceSpan));
        Update(dtf_stop_, AsWritten(max));
    }
    if (dtf_stop_ < dtf_start_ + kMinDistanceSpan)
        Update(dtf_stop_, AsWritten(dtf_start_ + kMinDistanceSpan));
}

// The stop is held between twice the minimum span and the maximum; then the start is pulled down
// to one minimum span below it. Example: a stop of 0.05 becomes 0.2, and a start of 0.15 becomes
// 0.1.
void CVNAMeasSetup::CheckDtfStop() {
    ChangeBatch batch(*this);
    float max = EffectiveMaxDistance();
    if (dtf_stop_ < 2 * kMinDistanceSpan) Update(dtf_stop_, AsWritten(2 * kMinDistanceSpan));
    if (dtf_stop_ > max) Update(dtf_stop_, AsWritten(max));
    if (dtf_start_ > dtf_stop_ - kMinDistanceSpan)
        Update(dtf_start_, AsWritten(dtf_stop_ - kMinDistanceSpan));
}

// Only the upper bound is checked, for when the reachable distance has shrunk. A stop above it
// drops to the maximum, and the start follows.
void CVNAMeasSetup::ValidateDtfStop() {
    ChangeBatch batch(*this);
    float max = EffectiveMaxDistance();
    if (dtf_stop_ > max) Update(dtf_stop_, AsWritten(max));
    if (dtf_start_ > dtf_stop_ - kMinDistanceSpan)
        Update(dtf_start_, AsWritten(dtf_stop_ - kMinDistanceSpan));
}

// --- calibration
// ---------------------------------------------------------------------------------------

CalTermInfo CVNAMeasSetup::GetSweepCalInfo() const {
    // Calibration is stamped with the display point count (at least kDefaultDataPoints), the
    // frequency range, the current port's power and a two-port flag of 1 or 0.
    const CFrequencyRange* range = GetFrequencyRange();
    return {static_cast<uint32_t>(GetDisplayPoints()), range->GetStart(), range->GetStop(),
            GetPowerOutput(), IsTwoPort() ? 1u : 0u};
}

bool CVNAMeasSetup::GetCalInfo(CalTermInfo& out) const {
    if (!store_) return false;
    out = store_->GetCalInfo();
    return true;
}

// The store compares its terms against the current sweep; exact is passed through to it unchanged.
bool CVNAMeasSetup::IsCalValid(bool exact) const {
    CalTermInfo s = GetSweepCalInfo();
    return store_ && store_->IsValidFor(s.points, s.start, s.stop, s.power, s.two_port, exact);
}

bool CVNAMeasSetup::IsOnePortCalValid(bool exact) const {
    CalTermInfo s = GetSweepCalInfo();
    return store_ &&
           store_->IsOnePortValidFor(s.points, s.start, s.stop, s.power, s.two_port, exact);
}

// Each term is stored together with the sweep it was measured on, so its validity can later be
// judged against the setup.
bool CVNAMeasSetup::StoreTerm(CVNADataStore::Term term, const void* buffer) {
    if (!store_) return false;
    CalTermInfo s = GetSweepCalInfo();
    return store_->SetTerm(term, buffer, s.points, s.start, s.stop, s.power, s.two_port);
}

// The isolation term is read only when the store also has a transmission term.
bool CVNAMeasSetup::GetIsolation(void* buffer) const {
    return store_ && store_->HasTransmission() && store_->GetEX(buffer);
}

// Empties the store through Clear; false only when there is no store.
bool CVNAMeasSetup::InvalidateCal() {
    if (!store_) return false;
    store_->Clear();
    return true;
}
