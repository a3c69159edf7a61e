/*
 * Declares the network analyzer setup on top of the common setup. One-port and two-port amplitude
 * scales and output powers live in separate fields, and each call picks between them by whether
 * the measurement id is kTwoPortId. Distance-to-fault start and stop are stored in metres; the
 * public getters and setters convert them to and from the display unit. Calibration calls forward
 * to an optional data store and fail without one. Load decides, from has_cal_file_, whether the
 * store receives the setup's calibration or is emptied.
 */
#pragma once
// The setup of the network analyzer screen: the common setup plus the
// amplitude scales of the one-port and two-port displays, the output power,
// the distance-to-fault settings, a few results that traces keep, and the
// link to the calibration terms in the screen's data store.
#include <optional>

#include "files/meas_setup.h"
#include "files/vna_data_store.h"

class CVNAMeasSetup : public CMeasSetup {
  public:
    // The measurement id that switches levels, limits and power to the two-port fields and fixes
    // the reported unit to return loss.
    static constexpr int32_t kTwoPortId = 4;
    // Must equal the number of entries in the point table.
    static constexpr uint32_t kStepCount = 11;
    // In metres: the smallest start, and the smallest gap between start and stop.
    static constexpr float kMinDistanceSpan = 0.1f;
    // In metres: the reachable distance never goes above this.
    static constexpr float kMaxDistance = 10000.0f;
    // Read by LoadBackup and reported by GetBackupPath.
    static constexpr const char16_t* kBackupPath =
        u"\\FlashFX Disk\\My Setups\\Backup\\Backup VNA.tws";
    // Read by LoadFactory.
    static constexpr const char16_t* kFactoryPath =
        u"\\FlashFX Disk\\My Setups\\Backup\\Factory VNA.tws";

    // Without a store: a setup read for its properties only.
    explicit CVNAMeasSetup(ISetupEnvironment* environment = nullptr,
                           CVNADataStore* store = nullptr);

    // --- saving and loading
    bool Save() override;
    bool QuickSave() override;
    bool SaveBackup() override;
    // Always reads the file; only the two-argument form can skip reading.
    bool Load(const core::Text& path) override { return Load(path, true); }
    // Reads the setup (only when `read`), then loads its calibration or
    // clears the store.
    bool Load(const core::Text& path, bool read);
    bool LoadBackup() override { return Load(kBackupPath, true); }
    bool LoadFactory() override { return Load(kFactoryPath, true); }
    core::Text GetBackupPath() const override { return kBackupPath; }
    bool DeleteCalFile() override;
    // "\FlashFX Disk\My Cals\<label>.cal" with path separators in the label
    // replaced; nothing for an empty label or one holding "..".
    static std::optional<core::Text> CalFilePathFor(const core::Text& label);

    core::Text GetClassName() const override;
    core::Text GetMeasurementName() const override;
    core::Text GetMeasurementDescription() const override;
    int32_t GetDefaultNameId() const override;
    int32_t GetVersionWord() const override { return 4; }
    int32_t GetPropertyHelpId(int32_t code) const override;

    // --- points and units
    int32_t GetDisplayPoints() const override;
    // The first entry of the point table not below n.
    bool SetDataPoints(int32_t points) override;
    void CycleDataPoints() override;
    void StepDataPointsDown();
    static uint32_t GetStepCount() { return kStepCount; }
    static int32_t GetStepValue(uint32_t i);
    static uint32_t FindStepIndex(int32_t n);
    // Nothing for the two-port measurement; otherwise ConvertMeasureUnit.
    bool SetMeasureUnit(int32_t unit) override;
    // Reflection units 20..25 only; converts the one-port levels.
    bool ConvertMeasureUnit(int32_t unit);
    bool SetOnePortMeasureUnit(int32_t unit);
    int32_t GetOnePortMeasureUnit() const;

    // --- scales
    double GetAmplitudeTop() const;
    double GetAmplitudeBottom() const;
    void SetAmplitudeTop(double v);
    void SetAmplitudeBottom(double v);
    // Each clamps against the other level as it stands now, so setting the top and then the bottom
    // can end differently from the reverse order.
    void SetAmplitudeTopClamped(double v) { SetAmplitudeTop(ClampAmplitudeTop(v)); }
    void SetAmplitudeBottomClamped(double v) { SetAmplitudeBottom(ClampAmplitudeBottom(v)); }
    double ClampAmplitudeTop(double v) const;
    double ClampAmplitudeBottom(double v) const;
    double GetAmplitudeTopLimit() const;
    double GetAmplitudeBottomLimit() const;
    double GetAmplitudeMinStep() const;
    double GetDefaultScaleStep() const;
    double GetDefaultScaleSpan() const;
    double GetAmplitudeTopFromBottom() const;
    double GetAmplitudeBottomFromTop() const;
    // These raw one-port and gain accessors skip both the port choice and clamping.
    double GetMaximumLevel() const { return maximum_level_; }
    double GetMinimumLevel() const { return minimum_level_; }
    double GetGainMaximumLevel() const { return gain_maximum_level_; }
    double GetGainMinimumLevel() const { return gain_minimum_level_; }
    void SetMaximumLevel(double v) { maximum_level_ = v; }
    void SetMinimumLevel(double v) { minimum_level_ = v; }
    void SetGainMaximumLevel(double v) { gain_maximum_level_ = v; }
    void SetGainMinimumLevel(double v) { gain_minimum_level_ = v; }

    // --- output power
    double GetPowerOutput() const;
    void SetPowerOutput(double dbm);
    double ClampPowerOutput(double dbm) const;
    double GetMinPowerOutput() const;

    // --- switches and results
    bool GetIfImmunity() const { return if_immunity_; }
    void SetIfImmunity(bool on) { if_immunity_ = on; }
    bool GetCableLossInterferenceImmunity() const { return cable_loss_immunity_; }
    void SetCableLossInterferenceImmunity(bool on) { cable_loss_immunity_ = on; }
    float GetCableLoss() const { return cable_loss_; }
    void SetCableLoss(float v) { cable_loss_ = v; }
    float GetTwoPortAvgGain() const { return two_port_avg_gain_; }
    void SetTwoPortAvgGain(float v) { two_port_avg_gain_ = v; }
    double GetTwoPortBAmps() const { return two_port_b_amps_; }
    void SetTwoPortBAmps(double v) { two_port_b_amps_ = v; }
    int32_t GetDcBiasType() const { return dc_bias_type_; }
    // 0 or 1; other values are refused.
    bool SetDcBiasType(int32_t type);
    double GetBiasCurrentLimit() const { return 1000.0; }

    // --- distance to fault
    float GetDtfVp() const { return dtf_vp_; }
    // Clamped into 0.1..1.0.
    void SetDtfVp(float vp);
    void IncDtfVp(float step);
    void DecDtfVp(float step);
    float GetDtfLoss() const { return dtf_loss_; }
    void SetDtfLoss(float db_per_metre) { dtf_loss_ = db_per_metre; }
    // Steps in the display unit, limited to 0..20 dB per metre.
    void IncDtfLoss(float step);
    void DecDtfLoss(float step);
    int32_t GetDtfLossUnit() const { return dtf_loss_unit_; }
    void SetDtfLossUnit(int32_t unit) { dtf_loss_unit_ = unit; }
    bool IsDistanceInMeters() const { return distance_unit_ == 27; }
    // The distances are kept as the file will give them back in the new
    // unit.
    void SetDistanceUnit(bool metres);
    int32_t GetDistanceUnit() const { return distance_unit_; }
    int32_t GetDtfSmoothing() const { return dtf_smoothing_; }
    // 0..3; other values are refused.
    bool SetDtfSmoothing(int32_t level);
    float GetDtfStart() const;
    float GetDtfStop() const;
    // Raw values are in metres, whatever the distance unit.
    float GetDtfStartRaw() const { return dtf_start_; }
    float GetDtfStopRaw() const { return dtf_stop_; }
    void SetDtfStart(float display);
    void SetDtfStop(float display);
    // Steps are given in the display unit and converted to metres; the result is then checked like
    // any other set value.
    void IncDtfStart(float step) { SetDtfStartMetres(dtf_start_ + ToMetres(step)); }
    void DecDtfStart(float step) { SetDtfStartMetres(dtf_start_ - ToMetres(step)); }
    void IncDtfStop(float step) { SetDtfStopMetres(dtf_stop_ + ToMetres(step)); }
    void DecDtfStop(float step) { SetDtfStopMetres(dtf_stop_ - ToMetres(step)); }
    // Span in metres, taken from the raw fields.
    float GetDtfSpan() const { return dtf_stop_ - dtf_start_; }
    float GetDistanceResolution() const;
    float GetMaxDistance() const;
    float GetMinDistanceSpan() const { return kMinDistanceSpan; }
    void CheckDtfStart();
    void CheckDtfStop();
    void ValidateDtfStop();

    // --- calibration
    // ------------------------------------------------------------------------------
    CVNADataStore* GetDataStore() const { return store_; }
    // While set, DoGetDataPoints reports the display count instead of the stored one.
    void SetCalibrating() { calibrating_ = true; }
    void ClearCalibrating() { calibrating_ = false; }
    bool IsCalibrating() const { return calibrating_; }
    // Every Load resets this to false.
    bool IsCalUploaded() const { return cal_uploaded_; }
    void SetCalUploaded(bool on) { cal_uploaded_ = on; }
    bool HasCalFile() const { return has_cal_file_; }
    // Load uses this to decide between loading the calibration and clearing the store.
    void SetHasCalFile(bool on) { has_cal_file_ = on; }
    CalTermInfo GetSweepCalInfo() const;
    // Without a data store every calibration operation fails (false).
    bool GetCalInfo(CalTermInfo& out) const;
    bool IsCalValid(bool exact) const;
    bool IsOnePortCalValid(bool exact) const;
    // Each of these needs a store and asks it about the matching term.
    bool HasOnePortCal() const { return store_ && store_->HasOnePort(); }
    bool HasTwoPortCal() const { return store_ && store_->HasTransmission(); }
    bool HasIsolationCal() const { return store_ && store_->HasIsolation(); }
    // Each setter stores one error term stamped with the current sweep; false without a store.
    bool SetReflectionTracking(const void* buffer) { return StoreTerm(CVNADataStore::ER, buffer); }
    bool SetSourceMatch(const void* buffer) { return StoreTerm(CVNADataStore::ES, buffer); }
    bool SetDirectivity(const void* buffer) { return StoreTerm(CVNADataStore::ED, buffer); }
    bool SetTransmissionTracking(const void* buffer) {
        return StoreTerm(CVNADataStore::ET, buffer);
    }
    bool SetIsolation(const void* buffer) { return StoreTerm(CVNADataStore::EX, buffer); }
    // Each getter fails without a store; otherwise the result is whatever the store's matching
    // getter returns.
    bool GetReflectionTracking(void* buffer) const { return store_ && store_->GetER(buffer); }
    bool GetSourceMatch(void* buffer) const { return store_ && store_->GetES(buffer); }
    bool GetDirectivity(void* buffer) const { return store_ && store_->GetED(buffer); }
    bool GetTransmissionTracking(void* buffer) const { return store_ && store_->GetET(buffer); }
    // Also needs a transmission term in the store.
    bool GetIsolation(void* buffer) const;
    bool InvalidateCal();

    void CopyFrom(const CMeasSetup& other) override;

  protected:
    // A blank copy shares the environment but gets no store, so it is a setup read for its
    // properties only.
    std::unique_ptr<CMeasSetup> CreateBlank() const override {
        return std::make_unique<CVNAMeasSetup>(GetEnvironment());
    }
    std::unique_ptr<ISetupFile> CreateSetupFile() override;
    // Overridden so that measurement 3 and the two-port measurement report return loss.
    int32_t DoGetMeasureUnit() const override;
    // Overridden so that calibrating uses the display count.
    int32_t DoGetDataPoints() const override;
    bool ClampsReferenceToOffset() const override { return false; }

  private:
    void ResetVnaDefaults();
    // Recomputed from the measurement id on every call; no flag is kept.
    bool IsTwoPort() const { return GetMeasurementId() == kTwoPortId; }
    float ToMetres(float display) const;
    // The distance as the setup file gives it back.
    float AsWritten(float metres) const;
    float FromMetres(float metres) const;
    // The furthest stop, never closer than start and stop allow.
    float EffectiveMaxDistance() const;
    // Each stores a value in metres and then runs the matching check.
    void SetDtfStartMetres(float metres);
    void SetDtfStopMetres(float metres);
    void StoreDtf(float& field, float value);
    bool StoreTerm(CVNADataStore::Term term, const void* buffer);
    void LoadCalibration();

    bool cable_loss_immunity_ = false;
    bool if_immunity_ = true;
    // Separate powers per port mode, each clamped by SetPowerOutput to that mode's own lower
    // limit.
    double power_output_one_port_ = 0.0;
    double power_output_two_port_ = 0.0;
    // One-port levels in the stored reflection unit; ConvertMeasureUnit converts them when the
    // unit changes.
    double minimum_level_ = -100.0;
    double maximum_level_ = 0.0;
    // Two-port gain levels; the limit getters bound them to 60 over −140.
    double gain_minimum_level_ = -140.0;
    double gain_maximum_level_ = 60.0;
    // Velocity factor; SetDtfVp keeps it within 0.1..1.0.
    float dtf_vp_ = 0.89f;
    // In dB per metre. SetDtfLoss stores it as given; only the step methods clamp it to 0..20.
    float dtf_loss_ = 0.0f;
    int32_t dtf_loss_unit_ = 29;
    int32_t distance_unit_ = 27;
    bool calibrating_ = false;
    float cable_loss_ = 0.0f;
    float two_port_avg_gain_ = 0.0f;
    double two_port_b_amps_ = 0.0;
    // Distances in metres, rounded as the setup file writes them.
    float dtf_start_ = 0.1f;
    float dtf_stop_ = 28.678f;
    int32_t dtf_smoothing_ = 0;
    int32_t dc_bias_type_ = 0;
    // Null for a setup read for its properties only; every calibration call checks it.
    CVNADataStore* store_ = nullptr;
    bool cal_uploaded_ = false;
    bool has_cal_file_ = false;
};
