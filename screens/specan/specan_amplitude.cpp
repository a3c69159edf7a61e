// CSpecAnMode: the amplitude menu (9), the attenuation menu (12), the units
// menu (13), and the screen's form of the frequency page's key handler.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/res_string.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "core/value_forms.h"
#include "files/sa_meas_setup.h"
#include "platform/framework/message_box.h"
#include "screens/screen_services.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/specan_settings.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

using namespace specan;

namespace {
// Resource string ids of the captions and messages that the menus below load.
constexpr uint32_t kAutoRange = 175, kReferenceLabel = 795, kScaleLabel = 220;
constexpr uint32_t kAttenuationLabel = 797, kAuto = 555, kManual = 1023, kDb = 670;
constexpr uint32_t kPreampLabel = 1080, kOn = 308, kOff = 309;
constexpr uint32_t kOffsetLabel = 219, kUnitLabel = 221, kTraceLabel = 61243;
constexpr uint32_t kBlank = 184, kReturn = 1019;
constexpr uint32_t kReferenceTitle = 819;
constexpr uint32_t kPreampWarning = 1196;
// Captions of unit keys 0 to 5, in the order UnitCurrent tests them.
constexpr uint32_t kUnitCaptions[] = {561, 823, 824, 825, 1044, 560};
// Automatic range: the spread of the trace over the divisions, the scale's
// limits, and the extremes taken without a trace.
constexpr double kAutoScaleSpread = 0.105, kMinAutoScale = 1, kMaxAutoScale = 15,
                 kAutoScaleDivisions = 10;
// With no finite trace point, auto range treats the trace as spanning these dBm levels.
constexpr double kNoTraceMaximum = 30.0, kNoTraceMinimum = -120.0;
// The trace key of menu 9 and the return key of menus 12 and 13 share position 7.
constexpr int kKeyAutoRange = 0, kKeyAttenuation = 3, kKeyPreamp = 4, kKeyUnit = 6, kKeyTrace = 7,
              kKeyReturn = 7;
// The action stored on the scale key while the unit is logarithmic; -1 clears it in linear units.
constexpr int kScaleAction = static_cast<int>(0x80000001u);
// Switching the preamp on warns when the reference level, rounded to 0.1 dB, lies above this.
constexpr double kPreampMaxInputDbm = -30.0;
constexpr int kPreampOn = 0, kPreampOff = 1;
constexpr int kAttenuationAuto = 0, kAttenuationManual = 1;
constexpr int kRedrawFull = 2;

core::Text Line(uint32_t id) {
    return LoadResString(id);
}

bool UnitCurrent(int key, uint32_t unit) {
    switch (key) {
        case 0:
            return unit == UNIT_DBM;
        case 1:
            return unit == UNIT_DBUV;
        case 2:
            return unit == UNIT_DBMV;
        case 3:
            return unit == UNIT_DBV;
        case 4:
            return unit >= UNIT_FV && unit <= UNIT_KV;
        case 5:
            return unit >= UNIT_FW && unit <= UNIT_KW;
        default:
            return false;
    }
}
}  // namespace

// ------------------------------------------------------------ menu 9

void CSpecAnMode::BuildAmplitudeKeys() {
    // Without a soft-key menu nothing is built.
    if (!soft_key_menu_) return;
    CSoftKeyMenu& m = *soft_key_menu_;
    const CSAMeasSetup& s = *sa_setup_;
    const auto unit = static_cast<uint32_t>(s.GetMeasureUnit());
    m.SetKeyTitleById(kAutoRange, kKeyAutoRange);

    // The level rounded once, to the digits its key has room for.
    const double watts = s.GetReferenceLevel(false);
    // A stored level of exactly -1.0 gets the bare label. Going by the watts-to-dBm comment in
    // AutoScale, ConvertPowerUnit takes the value, the target unit and then the source unit, so
    // here the watts become the unit shown.
    if (watts != -1.0)
        m.SetKeyCaption(LevelForms(ConvertPowerUnit(watts, unit, UNIT_W), unit, true, true)
                            .Around(Line(kReferenceLabel) + u"\n", u""),
                        kKeyReference, false, false);
    else
        m.SetKeyCaption(Line(kReferenceLabel), kKeyReference, false, false);

    // A dB-per-division scale exists only in logarithmic units. In linear units the key is blank,
    // its action is cleared, and the key and editing handlers below test IsLogUnit again before
    // touching the scale.
    if (IsLogUnit(unit)) {
        m.SetKeyCaption(Line(kScaleLabel) + u"\n" +
                            core::FormatText("% 6.1f", s.GetReferenceStepping()) + u"\n" +
                            UnitName(UNIT_DB_PER_DIV),
                        kKeyScale, false, false);
        set_action(kMenuAmplitude, kKeyScale, kScaleAction);
    } else {
        m.SetKeyCaptionById(kBlank, kKeyScale, false, false);
        set_action(kMenuAmplitude, kKeyScale, -1);
    }

    const bool manual = s.GetAttenuationMode() == kAttenuationManual;
    // Three caption lines: the label, Auto or Manual, and the level truncated to whole dB.
    m.SetKeyCaption(Line(kAttenuationLabel) + u"\n" + Line(manual ? kManual : kAuto) + u"\n" +
                        core::FormatText("%d", static_cast<int>(s.GetAttenuationLevel())) + u" " +
                        Line(kDb) + u"\n",
                    kKeyAttenuation, false, false);

    const int gain = static_cast<int>(s.GetPreampLevel());
    // Positive gains carry an explicit plus sign; choice index 0 marks the preamp as on.
    m.SetKeyChoices(Line(kPreampLabel) + u"\n" + core::FormatText(gain > 0 ? "%+d" : "%d", gain) +
                        u" " + UnitName(UNIT_RETURN_LOSS),
                    kKeyPreamp, kOn, kOff, s.GetPreampMode() == kPreampOn ? 0 : 1, false);

    m.SetKeyCaption(LevelForms(s.GetAmplitudeOffset(), UNIT_DB, true, false)
                        .Around(Line(kOffsetLabel) + u"\n", u""),
                    kKeyOffset, false, false);
    m.SetKeyCaption(Line(kUnitLabel) + u"\n" + UnitName(unit), kKeyUnit, false, false);
    m.SetKeyCaptionById(kTraceLabel, kKeyTrace, false, false);
}

int CSpecAnMode::ShowAmplitudeMenu(int key) {
    BuildAmplitudeKeys();
    // Only a real key index is highlighted; a negative key or kNoKey just rebuilds the captions.
    if (soft_key_menu_ && key >= 0 && key < kNoKey) soft_key_menu_->Select(0, key, true);
    return 1;
}

// The scale is 10.5 percent of the span, rounded up and clamped to 1..15 dB per division. The
// reference sits ten divisions above the minimum rounded down to 0.1 dB. With no trace (30 and
// -120): 150*0.105 = 15.75, rounded up to 16, clamped to 15, reference -120 + 150 = 30 dBm. With
// -20 and -60: ceil(4.2) = 5, reference -10 dBm.
void CSpecAnMode::AutoScale(double maximum, double minimum) {
    const double scale =
        std::clamp(std::ceil((maximum - minimum) * kAutoScaleSpread), kMinAutoScale, kMaxAutoScale);
    const double reference = std::floor(minimum * 10) * 0.1 + kAutoScaleDivisions * scale;
    // The setup keeps the reference in watts; the extremes are dBm whatever
    // unit the screen shows.
    sa_setup_->SetReferenceLevel(ConvertPowerUnit(reference, UNIT_W, UNIT_DBM));
    sa_setup_->SetReferenceStepping(scale);
    // The attenuation follows the new reference before the restart check.
    ApplyAutoAttenuation();
    CheckRestart();
}

std::optional<std::pair<double, double>> CSpecAnMode::TraceExtremes() {
    // Holds the screen's lock so the point counters and shown_.raw are read together.
    ScopedLock guard(*this);
    // Before the first whole sweep only the points received so far count.
    const int n = std::min(completedSweeps_ > 0 ? m_PointCount : m_PointsReceived,
                           static_cast<int>(shown_.raw.size()));
    // Starting from opposite infinities, a trace with no finite point leaves highest below lowest,
    // and the check below then answers nullopt.
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        const double level = shown_.raw[static_cast<size_t>(i)];
        if (!std::isfinite(level)) continue;
        highest = std::max(highest, level);
        lowest = std::min(lowest, level);
    }
    if (!(highest >= lowest)) return std::nullopt;
    // Both extremes include the amplitude offset.
    const double offset = sa_setup_->GetAmplitudeOffset();
    return std::make_pair(highest + offset, lowest + offset);
}

int CSpecAnMode::OnAmplitudeMenuKey(int key) {
    switch (key) {
        case kKeyAutoRange:
            // The key stays lit during the rescale, and all keys are unlit afterwards.
            if (soft_key_menu_) soft_key_menu_->Select(0, kKeyAutoRange, true);
            if (const auto extremes = TraceExtremes())
                AutoScale(extremes->first, extremes->second);
            else
                AutoScale(kNoTraceMaximum, kNoTraceMinimum);
            OnReferenceChanged();
            if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
            break;
        case kKeyReference:
        case kKeyOffset:
            ChooseAmplitudeValue(key);
            break;
        case kKeyScale:
            if (IsLogUnit(static_cast<uint32_t>(sa_setup_->GetMeasureUnit())))
                ChooseAmplitudeValue(key);
            break;
        case kKeyAttenuation:
            OpenAttenuationMenu();
            break;
        case kKeyPreamp:
            TogglePreamp();
            break;
        case kKeyUnit:
            OpenUnitsMenu();
            break;
        case kKeyTrace:
            ShowTracePage();
            break;
        default:
            break;
    }
    // Every key counts as handled, known or not.
    return 1;
}

// The key owns the digits, arrows and knob of the amplitude menu.
void CSpecAnMode::ChooseAmplitudeValue(int key) {
    SetActiveStep(key);
    // This remembered key decides which value the digit, arrow and knob handlers below edit.
    LastKey(kMenuAmplitude) = key;
    if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
}

bool CSpecAnMode::EnterAmplitudeDigit(int digit) {
    // When no value key was chosen, the digit is refused and the page is left alone. In a linear
    // unit the scale key takes no digit but still returns to page 9 and reports true.
    switch (LastKey(kMenuAmplitude)) {
        case kKeyReference:
            EditReferenceLevel(digit);
            break;
        case kKeyScale:
            if (IsLogUnit(static_cast<uint32_t>(sa_setup_->GetMeasureUnit()))) EditScale(digit);
            break;
        case kKeyOffset:
            EditOffset(digit);
            break;
        default:
            return false;
    }
    ReturnToPage9(LastKey(kMenuAmplitude));
    return true;
}

bool CSpecAnMode::StepAmplitude(uint32_t arrow) {
    const int key = LastKey(kMenuAmplitude);
    bool moved = false;
    // Refreshers run only when the step really moved the value, but a known key is reselected
    // either way.
    switch (key) {
        case kKeyReference:
            if ((moved = StepReference(*sa_setup_, arrow))) OnReferenceChanged();
            break;
        case kKeyScale:
            if (IsLogUnit(static_cast<uint32_t>(sa_setup_->GetMeasureUnit())) &&
                (moved = StepScale(*sa_setup_, arrow)))
                OnScaleChanged();
            break;
        case kKeyOffset:
            if ((moved = StepOffset(*sa_setup_, arrow))) OnOffsetChanged();
            break;
        default:
            return false;
    }
    if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
    return moved;
}

bool CSpecAnMode::TurnAmplitude(int steps) {
    const int key = LastKey(kMenuAmplitude);
    bool moved = false;
    // The knob counterpart of StepAmplitude: a signed count of steps, with the same refresh rule.
    switch (key) {
        case kKeyReference:
            if ((moved = TurnReference(*sa_setup_, steps))) OnReferenceChanged();
            break;
        case kKeyScale:
            if (IsLogUnit(static_cast<uint32_t>(sa_setup_->GetMeasureUnit())) &&
                (moved = TurnScale(*sa_setup_, steps)))
                OnScaleChanged();
            break;
        case kKeyOffset:
            if ((moved = TurnOffset(*sa_setup_, steps))) OnOffsetChanged();
            break;
        default:
            return false;
    }
    if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
    return moved;
}

bool CSpecAnMode::EditReferenceLevel(int digit) {
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    const double offset = sa_setup_->GetAmplitudeOffset();
    // The limits depend on the amplitude offset and, like the current level, are handed to the
    // entry in the unit shown; the result goes back to watts.
    const double high = ConvertPowerUnit(MaxReferenceDbm(offset), unit, UNIT_DBM);
    const double low = ConvertPowerUnit(MinReferenceDbm(offset), unit, UNIT_DBM);
    const double now = ConvertPowerUnit(sa_setup_->GetReferenceLevel(false), unit, UNIT_W);
    const auto value = Entries().Amplitude(kReferenceTitle, unit, now, high, low, digit);
    bool changed = false;
    if (value) {
        const double old = sa_setup_->GetReferenceLevel(false);
        sa_setup_->SetReferenceLevel(ConvertPowerUnit(*value, UNIT_W, unit));
        // Compared after storing, so an entry that leaves the stored level as it was triggers no
        // refresh and leaves saved_byte_ alone.
        changed = sa_setup_->GetReferenceLevel(false) != old;
        if (changed) {
            OnReferenceChanged();
            saved_byte_ &= ~0x20;
        }
    }
    // Runs whether the entry was accepted or cancelled.
    AfterEntry();
    return changed;
}

bool CSpecAnMode::EditScale(int digit) {
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    // The current scale goes to the entry truncated to whole dB per division.
    const auto scale =
        Entries().Scale(static_cast<int>(sa_setup_->GetReferenceStepping()), unit, digit);
    if (scale) {
        sa_setup_->SetReferenceStepping(*scale);
        OnScaleChanged();
        // A new scale changes the grid, so a full redraw is requested.
        redraw_request_ = kRedrawFull;
    }
    AfterEntry();
    return scale.has_value();
}

bool CSpecAnMode::EditOffset(int digit) {
    const auto offset = Entries().Offset(sa_setup_->GetAmplitudeOffset(), digit);
    // Unlike the reference level, the offset is stored and refreshed whenever the entry returns a
    // value, even an unchanged one.
    if (offset) {
        sa_setup_->SetAmplitudeOffset(*offset);
        OnOffsetChanged();
    }
    AfterEntry();
    return offset.has_value();
}

// ------------------------------------------------------------ refreshers

void CSpecAnMode::AutoScaleUnit() {
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    const uint32_t scaled = AutoScaleUnitFor(sa_setup_->GetReferenceLevel(false), unit);
    // The unit may change with the reference level, and it is written only when it differs.
    if (scaled != unit) sa_setup_->SetMeasureUnit(static_cast<int32_t>(scaled));
}

void CSpecAnMode::OnReferenceChanged() {
    // Attenuation depends on the reference, so it is recomputed before the scale refresh chain
    // runs.
    ApplyAutoAttenuation();
    OnScaleChanged();
}

void CSpecAnMode::OnScaleChanged() {
    // The settings go out first. The unit is then fitted to the level before the keys, readouts,
    // graph scale and scale range are refreshed in that unit. LoadScaleRange fills the scaleTop
    // and scaleBottom that ConvertLimitsFrom clamps into.
    ApplySettings(false);
    AutoScaleUnit();
    BuildAmplitudeKeys();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    UpdateSweepReadout(true);
    PushScaleToGraph();
    LoadScaleRange();
}

void CSpecAnMode::OnOffsetChanged() {
    // An offset shifts every displayed level, so it takes the whole scale refresh.
    OnScaleChanged();
}

void CSpecAnMode::OnAttenuationChanged() {
    // Unlike the scale chain, this leaves the unit, the graph scale and the scale range as they
    // are.
    ApplyAutoAttenuation();
    ApplySettings(false);
    BuildAmplitudeKeys();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    UpdateSweepReadout(true);
}

void CSpecAnMode::OnTraceModeChanged() {
    BuildTraceModeLabels();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    ShowSweepTraceText();
    if (readout_panel_) readout_panel_->RedrawRows(0, true, 0);
}

// ------------------------------------------------------------ menu 12

void CSpecAnMode::OpenAttenuationMenu() {
    // Both the active function and the page become menu 12, so its key handler receives the keys.
    active_function_ = kMenuAttenuation;
    page_ = kMenuAttenuation;
    ShowAttenuationMenu();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
}

int CSpecAnMode::OnAttenuationMenuKey(int key) {
    // Key 0 selects automatic attenuation. From manual it switches and recomputes; if already
    // automatic, it only returns.
    if (key == 0) {
        if (sa_setup_->GetAttenuationMode() == kAttenuationManual) {
            sa_setup_->SetAttenuationMode(kAttenuationAuto);
            ApplyAutoAttenuation();
            OnAttenuationChanged();
        }
        ReturnToPage9(-1);
        return 1;
    }
    // A negative answer means the key is not an attenuation level.
    const int chosen = AttenuationForKey(key);
    if (chosen >= 0) {
        // Never below what the reference level needs.
        const double value = std::max<double>(chosen, AutoAttenuation());
        // Manual mode is set even when the level stays the same; the refresh runs only when the
        // whole-dB level changes.
        sa_setup_->SetAttenuationMode(kAttenuationManual);
        if (static_cast<int>(value) != static_cast<int>(sa_setup_->GetAttenuationLevel())) {
            sa_setup_->SetAttenuationLevel(value);
            OnAttenuationChanged();
        }
        ReturnToPage9(-1);
        return 1;
    }
    // Return and Escape leave without change; any other key is reported as unhandled with 0.
    if (key == kKeyReturn || key == kKeyEscape) {
        ReturnToPage9(-1);
        return 1;
    }
    return 0;
}

void CSpecAnMode::TogglePreamp() {
    if (sa_setup_->GetPreampMode() == kPreampOff) {
        // The mode is recorded so that switching the preamp off can restore it.
        saved_attenuation_mode_ = sa_setup_->GetAttenuationMode();
        // -29.96 dBm rounds to -30.0 and passes silently, while -29.9 dBm warns. The warning needs
        // registered services and does not stop the switch.
        if (RoundToDecimals(sa_setup_->GetReferenceLevelDbm(), 1) > kPreampMaxInputDbm) {
            if (auto* s = IScreenServices::current())
                s->ShowScreenMessage(LoadResString(kPreampWarning), plat::MB_ICONEXCLAMATION);
        }
        sa_setup_->SetPreampMode(kPreampOn);
        sa_setup_->SetAttenuationMode(kAttenuationAuto);
        sa_setup_->SetAttenuationLevel(0.0);
    } else {
        sa_setup_->SetPreampMode(kPreampOff);
        // An automatic mode is only recomputed; a manual mode gets its previous level back.
        if (saved_attenuation_mode_ == kAttenuationAuto) {
            OnAttenuationChanged();
        } else {
            sa_setup_->SetAttenuationMode(kAttenuationManual);
            sa_setup_->SetAttenuationLevel(sa_setup_->GetPreviousAttenuationLevel());
        }
    }
    // Sent after either branch, so the new preamp state always goes out.
    ApplySettings(false);
    BuildAmplitudeKeys();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    UpdateSweepReadout(true);
}

// ------------------------------------------------------------ menu 13

void CSpecAnMode::OpenUnitsMenu() {
    // The same routing as the attenuation menu, here for menu 13.
    active_function_ = kMenuUnits;
    page_ = kMenuUnits;
    ShowAmplitudeUnitMenu();
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
}

int CSpecAnMode::ShowAmplitudeUnitMenu() {
    if (!soft_key_menu_) return 0;
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    // Keys 0 to 5 show the units with the one in force highlighted; key 6 is blank and key 7
    // returns.
    for (int k = 0; k < 6; ++k)
        soft_key_menu_->SetKeyCaptionById(kUnitCaptions[k], k, UnitCurrent(k, unit), false);
    soft_key_menu_->SetKeyCaptionById(kBlank, 6, false, false);
    soft_key_menu_->SetKeyCaptionById(kReturn, kKeyReturn, false, false);
    return 1;
}

int CSpecAnMode::OnUnitsMenuKey(int key) {
    const int32_t chosen = UnitForKey(key);
    // A negative answer means the key is not a unit.
    if (chosen < 0) {
        if (key == kKeyReturn || key == kKeyEscape) {
            ReturnToPage9(-1);
            return 1;
        }
        return 0;
    }
    const auto old_unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    // Choosing the unit already in force only returns to page 9.
    if (static_cast<uint32_t>(chosen) != old_unit) {
        sa_setup_->SetMeasureUnit(chosen);
        // AutoScaleUnit may replace the choice with another prefix that fits the reference. The
        // graph scale and the limits then change under the screen's lock, and the limit conversion
        // still needs the old unit to read the stored values.
        AutoScaleUnit();
        Lock();
        PushScaleToGraph();
        ConvertLimitsFrom(old_unit);
        Unlock();
        RefreshReadouts();
        redraw_request_ = kRedrawFull;
    }
    ReturnToPage9(-1);
    return 1;
}

// The limit values were in the old unit: they end in the new one, clamped
// into the new scale.
void CSpecAnMode::ConvertLimitsFrom(uint32_t old_unit) {
    const auto unit = static_cast<uint32_t>(sa_setup_->GetMeasureUnit());
    // Runs first so that scaleTop and scaleBottom belong to the new unit before the limits are
    // clamped into them.
    LoadScaleRange();
    sa_setup_->SetUpperLimitValue(
        ConvertLimit(sa_setup_->GetUpperLimitValue(), old_unit, unit, scaleTop, scaleBottom));
    sa_setup_->SetLowerLimitValue(
        ConvertLimit(sa_setup_->GetLowerLimitValue(), old_unit, unit, scaleTop, scaleBottom));
    ShowUpperLimitLabel();
    ShowLowerLimitLabel();
}

// ------------------------------------------------------------ menu 0

int CSpecAnMode::OnFrequencyMenuKey(int key) {
    key_flag_ = false;
    // Key 7 is the channel key: without a band with channels it returns 0 and leaves the highlight
    // alone. Keys 0..6 go to the base handler, whose nonzero answer lights the key; any other key
    // is passed on whole.
    if (key == 7) {
        key_flag_ = true;
        if (!BandHasChannels()) return 0;
        SelectChannel();
    } else if (key >= 0 && key < 7) {
        key_flag_ = CMeasurementBase::OnFrequencyMenuKey(key) != 0;
    } else {
        return CMeasurementBase::OnFrequencyMenuKey(key);
    }
    int& last = LastKey(kMenuFrequency);
    // Pressing another key unlights the previous one; key 7 is remembered but never lit here.
    if (key != last) {
        if (soft_key_menu_ && last >= 0 && last < kNoKey)
            soft_key_menu_->SetKeyState(0, last, false);
        last = key;
    }
    if (key != 7 && soft_key_menu_) soft_key_menu_->SetKeyState(0, key, key_flag_);
    return 1;
}
