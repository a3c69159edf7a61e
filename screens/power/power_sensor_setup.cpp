// The power meter's full-scale ranges, the commands it sends the sensor with
// their two-step hint, and its value entries.
#include "core/res_string.h"
#include "dialogs/value_entry_dlg.h"
#include "platform/framework/system_services.h"
#include "platform/framework/wnd.h"
#include "platform/window/messages.h"
#include "screens/power/power_meter_mode.h"
#include "screens/power/sensor_families.h"
#include "widgets/soft_key_menu.h"

namespace dw = display_word;

namespace {

// kRanges is the length of both range tables, and OnRangeMenuKey keeps every range index within 0
// to 15 by wrapping.
constexpr int kRanges = 16;
// The through-line ranges: captions and full scales in watts (1, 2.5, 5).
constexpr const char16_t* kRangeCaptions[kRanges] = {
    u"100 mW", u"250 mW", u"500 mW", u"1 W",   u"2.5 W", u"5 W",    u"10 W", u"25 W",
    u"50 W",   u"100 W",  u"250 W",  u"500 W", u"1 KW",  u"2.5 KW", u"5 KW", u"10 KW"};
// This table is indexed together with kRangeCaptions, so kRangeCaptions[i] names the full scale
// kRangeScales[i] in watts.
constexpr float kRangeScales[kRanges] = {0.1f, 0.25f, 0.5f, 1,   2.5f, 5,    10,   25,
                                         50,   100,   250,  500, 1000, 2500, 5000, 10000};
// These captions are used only with the ratio on, for reflected indexes 0 to 2 that have no tenth
// in kRangeCaptions. Index 1 (250 mW) reads "25 mW", while index 4 (2.5 W) falls back to
// kRangeCaptions[1], "250 mW".
constexpr const char16_t* kTenthCaptions[3] = {u"10 mW", u"25 mW", u"50 mW"};
constexpr uint32_t kForwardRangeLabel = 2648, kReflectedRangeLabel = 2649, kRatioLabel = 2634;
constexpr uint32_t kOn = 308, kOff = 309;
constexpr uint32_t kCommandHint1 = 63125, kCommandHint2 = 63126;
constexpr uint32_t kOffsetTitle = 63094, kDutyTitle = 63122, kCcdfTitle = 63102;
constexpr float kOffsetLimit = 100.0f;
constexpr uint32_t kMatchOffsetRefused = 2654;
constexpr uint32_t kRefusedBeep = 0x20;
constexpr float kCcdfMin = CPowerMeterReadout::kCcdfLimitMin,
                kCcdfMax = CPowerMeterReadout::kCcdfLimitMax;
constexpr const char* kEntryFormat = "%7.1f";
constexpr float kEntryStep = 0.1f;

// Answers IPowerEntries with a modal number dialog on the frame it was built with. Any close other
// than IDOK gives no value.
class DialogEntries : public IPowerEntries {
  public:
    explicit DialogEntries(plat::CWnd* frame) : frame_(frame) {}
    std::optional<float> Number(uint32_t title_id, float value, float minimum,
                                float maximum) override {
        CNumberEntryDlg dlg(frame_, title_id, value, false, maximum, minimum, kEntryStep,
                            kEntryFormat);
        if (dlg.DoModal() != plat::IDOK) return std::nullopt;
        return dlg.GetValue();
    }

  private:
    plat::CWnd* frame_;
};

}  // namespace

// The dialog entries are built on the first call, on the frame main_frame() returns at that time.
// Every later call reuses the object held in entries_.
IPowerEntries& CPowerMeterMode::Entries() {
    if (!entries_) entries_ = std::make_unique<DialogEntries>(main_frame());
    return *entries_;
}

// ------------------------------------------------------------ ranges

void CPowerMeterMode::ShowRangeMenu(bool) {
    // Only through-line sensors have ranges. For any other type the readout, the captions and the
    // saved scales stay as they were.
    if (!power_families::IsThroughLine(sensor_type_)) return;
    float forward = kRangeScales[forward_range_];
    float reflected = kRangeScales[reflected_range_];
    core::Text forward_text = kRangeCaptions[forward_range_];
    core::Text reflected_text = kRangeCaptions[reflected_range_];
    // With the ratio on, the reflected scale is a tenth of the forward one, whatever
    // reflected_range_ holds. The caption comes from reflected_range_, which OnRangeMenuKey keeps
    // equal to forward_range_. For example, index 3 gives 0.1 W, shown as "100 mW".
    if (ratio_10_) {
        reflected = forward * 0.1f;
        reflected_text = reflected_range_ < 3 ? kTenthCaptions[reflected_range_]
                                              : kRangeCaptions[reflected_range_ - 3];
    }
    if (readout_) {
        readout_->SetRangeCaptions(forward_text, reflected_text);
        readout_->SetFullScales(forward, reflected);
    }
    // Keys 1 to 3 of page 57 sit at 57 * kKeysPerPage + key. They hold forward range, reflected
    // range and the ratio toggle.
    captions_[static_cast<size_t>(57 * kKeysPerPage + 1)] = {
        LoadResString(kForwardRangeLabel) + forward_text, 0, 0, -1};
    captions_[static_cast<size_t>(57 * kKeysPerPage + 2)] = {
        LoadResString(kReflectedRangeLabel) + reflected_text, 0, 0, -1};
    if (sensor_attached_) {
        // The last field picks the choice shown: 0 for kOn when the ratio is on, 1 for kOff.
        captions_[static_cast<size_t>(57 * kKeysPerPage + 3)] = {LoadResString(kRatioLabel), kOn,
                                                                 kOff, ratio_10_ ? 0 : 1};
        // The keys are redrawn and reselected only while page 57 is the one shown. The captions
        // are stored either way.
        if (page_ == 57) {
            for (int k : {1, 2, 3}) ShowKeyCaption(k);
            if (soft_key_menu_) {
                soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
                soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
            }
        }
    }
    // These record the scales just applied, even when there is no readout to show them.
    saved_forward_scale_ = forward;
    saved_reflected_scale_ = reflected;
}

// Up moves to the next larger range and wraps from 15 to 0; down wraps from 0 to 15. With the
// ratio on, both indexes move together so the tenth captions match the forward range.
void CPowerMeterMode::OnRangeMenuKey(bool up) {
    int index = forward_choice_open_ ? forward_range_ : reflected_range_;
    if (up)
        index = index >= kRanges - 1 ? 0 : index + 1;
    else
        index = index <= 0 ? kRanges - 1 : index - 1;
    if (forward_choice_open_) {
        forward_range_ = index;
        if (ratio_10_) reflected_range_ = index;
        ShowRangeMenu(true);
    } else {
        reflected_range_ = index;
        if (ratio_10_) forward_range_ = index;
        ShowRangeMenu(false);
    }
}

// ------------------------------------------------------------ sensor commands

void CPowerMeterMode::SendSensorCommand(char letter) {
    // The hint is shown even when no sensor is followed and nothing was sent.
    fields_.configuring = true;
    if (CPowerSensor* sensor = FollowedSensor()) sensor->SendMode(letter);
    ShowTwoStepHint(kCommandHint1, kCommandHint2);
}

// Every followed sensor gets the kind. Only peak sensors are paused and resumed and show the hint,
// and the redraw is requested in every case.
void CPowerMeterMode::SetSensorKind(int kind) {
    CPowerSensor* sensor = FollowedSensor();
    if (sensor) sensor->SetKind(kind);
    if (sensor && power_families::IsPeak(sensor_type_)) {
        sensor->Pause();
        sensor->Resume();
        ShowTwoStepHint(kCommandHint1, kCommandHint2);
    }
    display_word_ |= dw::kRedraw;
}

void CPowerMeterMode::ApplyFilter() {
    // Two filter captions map to the codes 4500 and 400, which FilterText shows as "4.5 kHz" and
    // "400 kHz". Any other caption gives 10000, shown as "10 MHz".
    switch (filter_caption_) {
        case 63097:
            filter_value_ = 4500.0f;
            break;
        case 63098:
            filter_value_ = 400.0f;
            break;
        default:
            filter_value_ = 10000.0f;
            break;
    }
    CPowerSensor* sensor = FollowedSensor();
    // The sensor is paused before the readout and the sensor get the new bandwidth, and resumed
    // only after SetFilter.
    if (sensor) sensor->Pause();
    const float value = filter_value_;
    if (readout_)
        readout_->EditValues([&](CPowerMeterReadout::Values& v) { v.filter_bandwidth = value; });
    if (sensor) {
        sensor->SetFilter(value);
        sensor->Resume();
    }
    ShowTwoStepHint(kCommandHint1, kCommandHint2);
    // Marks the caption as applied, so no filter change is left pending.
    applied_filter_ = filter_caption_;
    filter_pending_ = false;
}

// With ask false, the current limit is sent again without a dialog. Without a readout it starts
// from kCcdfMin, and a cancelled dialog also sends the old limit again.
void CPowerMeterMode::EditCcdfLimit(bool ask) {
    float limit = readout_ ? readout_->GetValues().ccdf_limit : kCcdfMin;
    if (ask) limit = EditValue(kCcdfTitle, kCcdfMin, kCcdfMax, limit);
    if (readout_)
        readout_->EditValues([&](CPowerMeterReadout::Values& v) { v.ccdf_limit = limit; });
    if (CPowerSensor* sensor = FollowedSensor()) {
        sensor->SetCcdfLimit(limit);
        sensor->Pause();
        sensor->Resume();
    }
    ShowTwoStepHint(kCommandHint1, kCommandHint2);
    display_word_ |= dw::kRedraw;
}

// The first text goes to the hint line and the second to the readout. Each call marks the
// configuration as finished.
void CPowerMeterMode::ShowTwoStepHint(uint32_t first, uint32_t second) {
    fields_.configuring = true;
    PlaySoundFile(u"default.wav");
    ShowHint(LoadResString(first));
    if (readout_) readout_->SetHint(LoadResString(second));
    configuration_finished_ = true;
}

// ------------------------------------------------------------ value entries

std::optional<float> CPowerMeterMode::EnterValue(uint32_t title_id, float minimum, float maximum,
                                                 float current) {
    // skip_redraw_ stays set while the modal dialog is open. The frame is invalidated after the
    // dialog closes and before the flag is cleared.
    skip_redraw_ = true;
    const std::optional<float> entered = Entries().Number(title_id, current, minimum, maximum);
    if (main_frame_) main_frame_->Invalidate(false);
    skip_redraw_ = false;
    return entered;
}

// On cancel the current value comes back unchanged, and the sound played tells an accepted entry
// from a cancelled one.
float CPowerMeterMode::EditValue(uint32_t title_id, float minimum, float maximum, float current) {
    const std::optional<float> entered = EnterValue(title_id, minimum, maximum, current);
    PlaySoundFile(entered ? u"startup.wav" : u"critical.wav");
    return entered.value_or(current);
}

void CPowerMeterMode::EditInputOffset() {
    const float old = readout_ ? readout_->GetValues().input_offset : 0;
    // The result is clamped again to plus or minus 100, so a value from the dialog outside its
    // bounds cannot be stored.
    const float v = std::clamp(EditValue(kOffsetTitle, -kOffsetLimit, kOffsetLimit, old),
                               -kOffsetLimit, kOffsetLimit);
    if (readout_) readout_->EditValues([&](CPowerMeterReadout::Values& x) { x.input_offset = v; });
    display_word_ |= dw::kRedraw;
}

bool CPowerMeterMode::EditMatchOffset() {
    // The offset is stored negated. For example, a stored -20 opens the dialog at 20, and typing
    // 30 stores -30, which MatchOffsetText reads as "30.0 dB". Zero is special-cased so no -0
    // appears.
    const float old = readout_ ? readout_->GetValues().coupling_offset : 0;
    // The entry reads the offset as the key and the readout show it: the
    // loss it stands for, stored negated. A negative loss is refused in the
    // hint line and the offset stays.
    const std::optional<float> loss =
        EnterValue(kOffsetTitle, -kOffsetLimit, kOffsetLimit, old == 0 ? 0.0f : -old);
    // The redraw is requested for every outcome, including refusal and cancel.
    display_word_ |= dw::kRedraw;
    // Only a refusal returns true. It plays no sound file and keeps the stored offset.
    if (loss && *loss < 0) {
        plat::message_beep(kRefusedBeep);
        ShowHint(LoadResString(kMatchOffsetRefused));
        return true;
    }
    PlaySoundFile(loss ? u"startup.wav" : u"critical.wav");
    if (!loss) return false;
    // A loss above 100 is capped at 100 before it is negated, and 0 stays a positive zero.
    const float v = *loss == 0 ? 0.0f : -std::min(*loss, kOffsetLimit);
    if (readout_)
        readout_->EditValues([&](CPowerMeterReadout::Values& x) { x.coupling_offset = v; });
    return false;
}

void CPowerMeterMode::EditDutyCycle() {
    const float old = readout_ ? readout_->GetValues().manual_duty_cycle : 0;
    // Only the upper bound of 100 is enforced again here.
    const float v = std::min(EditValue(kDutyTitle, 0.0f, 100.0f, old), 100.0f);
    if (readout_)
        readout_->EditValues([&](CPowerMeterReadout::Values& x) { x.manual_duty_cycle = v; });
    display_word_ |= dw::kRedraw;
}
