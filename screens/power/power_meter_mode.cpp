/*
 * The power meter screen: it makes a measurement for each serial or USB port it was given, starts
 * them on activation and follows the first sensor that answers. Sensor threads deliver readings
 * through UpdateReadout, which passes each new reading of the followed port to UpdateMeasurement;
 * that attaches the sensor, converts the values with the input offset and duty cycle, applies a
 * redraw threshold, fills the readout and logs. Without a sensor the screen shows a waiting face
 * until a reading arrives. Key presses are filtered, fed to key_machine_ and echoed on the key
 * panes, and the Act methods carry out keys and notices. event_mutex_ guards the state shared
 * between sensor threads and the screen, and followed_ and chosen_ are atomics read from both.
 */
#include "screens/power/power_meter_mode.h"

#include <cmath>

#include "core/app_commands.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "files/power_meas_setup.h"
#include "platform/framework/message_box.h"
#include "platform/framework/system_services.h"
#include "platform/framework/wnd.h"
#include "platform/sound/sound.h"
#include "platform/text/utf.h"
#include "platform/window/messages.h"
#include "screens/power/sensor_families.h"
#include "screens/screen_services.h"
#include "widgets/readout_box.h"
#include "widgets/soft_key_menu.h"
#include "widgets/title_bar.h"

namespace dw = display_word;
namespace ev = power_events;

namespace {

// Read through Instance(); set by the constructor and cleared by the destructor only while it
// still names that screen.
std::atomic<CPowerMeterMode*> g_instance{nullptr};

constexpr uint32_t kWaitingHint = 63083;
constexpr uint32_t kPromptHint = 63082;
constexpr uint32_t kPromptClosed = 2650;
constexpr uint32_t kDiskFullHint = 2630;
constexpr uint32_t kLogCaption = 2631;
constexpr uint32_t kLogRatioText = 2641;
constexpr uint32_t kZeroingError = 2651, kFirmwareAdvice = 2652, kNoSensor = 2653;
constexpr uint32_t kOn = 308, kOff = 309;
constexpr COLORREF kWhite = 0xFFFFFF, kGreen = 0x38FF66;
constexpr int kModeKeyCode = 130, kSetupKeyCode = 131;
constexpr uint32_t kLow16 = 0xFFFF;
constexpr int kLogKey = 2;
// Up multiplies the log ratio by 10 up to this: 1, 10, 100, 1000; Down divides by 10 down to 1.
constexpr int kMaxLogRatio = 1000;
// A sensor's own reading below this many watts is its zero and shows as 0
// once compared; the input offset neither hides a reading nor lifts a zero.
constexpr float kShownFloor = 1e-5f;
// A reading within 0.1 % of the last drawn one is not redrawn: last 2.000 W, new 2.0015 W differs
// by 0.0015, not more than 0.002, so it is skipped.
constexpr float kRedrawShare = 0.001f;

}  // namespace

// log_ratio_ 1 logs every reading. power_setup_ owns the set-up; setup_ is a plain pointer to it
// handed to the services on activation.
CPowerMeterMode::CPowerMeterMode(CDevicePort* serial_port, CDevicePort* usb_port)
    : serial_port_(serial_port), usb_port_(usb_port) {
    mode_id_ = kModeId;
    log_ratio_ = 1;
    display_word_ |= dw::kResetReflectedScale;
    g_instance.store(this);
    IPowerKeyTarget::SetCurrent(this);
    power_setup_ = std::make_unique<CPowerMeasSetup>();
    setup_ = power_setup_.get();
}

// OnClose ends the sensor threads before the screen unregisters itself; the compare-exchange
// leaves g_instance alone if another screen has registered since.
CPowerMeterMode::~CPowerMeterMode() {
    OnClose();
    CPowerMeterMode* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    if (IPowerKeyTarget::Current() == this) IPowerKeyTarget::SetCurrent(nullptr);
    if (IPowerScreen::Current() == this) IPowerScreen::SetCurrent(nullptr);
    readout_.reset();
}

CPowerMeterMode* CPowerMeterMode::Instance() {
    return g_instance.load();
}

void CPowerMeterMode::SetEntries(std::unique_ptr<IPowerEntries> entries) {
    entries_ = std::move(entries);
}

// Id 0 means no text, so it yields an empty text without a load.
core::Text CPowerMeterMode::LoadResStringOr(uint32_t id) {
    return id ? LoadResString(id) : core::Text();
}

// Slot 0 is the serial port and slot 1 the USB port, as SetMeasurement fills them.
CPowerMeasurement* CPowerMeterMode::GetMeasurementOfPort(bool usb) const {
    return ports_[usb ? 1 : 0];
}

CPowerSensor* CPowerMeterMode::FollowedSensor() const {
    CPowerMeasurement* m = followed_.load();
    return m ? m->GetSensor() : nullptr;
}

// ------------------------------------------------------------ lifecycle

int CPowerMeterMode::OnCreate(plat::CWnd* view, plat::CWnd* frame, int third,
                              CColorScheme* createArg) {
    // The base is created first; SetMeasurement(nullptr) then makes the port measurements after
    // the panes and setup file exist.
    const int result = CMeasurementBase::OnCreate(view, frame, third, createArg);
    CreatePowerPanes();
    setup_file_ = std::make_unique<CPowerSetupFile>();
    SetMeasurement(nullptr);
    return result;
}

void CPowerMeterMode::CreatePowerPanes() {
    // Layout: a 30-pixel title across the top, a 95-pixel soft-key column on the right from the
    // title to 29 pixels above the bottom, a 35-pixel menu bar below the readout, and the readout
    // left of a 96-pixel margin from the title to 143 pixels above the bottom. E.g. w 640, h 480
    // puts the keys at x 545 to 640, y 30 to 451.
    const int w = client_right_ - client_left_, h = client_bottom_ - client_top_;
    constexpr int kTitle = 30, kKeys = 95, kMenuBar = 35, kKeysBottom = 29, kReadoutRight = 96,
                  kReadoutBottom = 143;
    file_label_panel_ =
        std::make_unique<CFileLabelPanel>(LoadResString(kTitleId), core::Text(), true, false);
    CreatePane(*file_label_panel_, {0, 0, w, kTitle, 1, 160});
    soft_key_menu_ = std::make_unique<CSoftKeyMenu>();
    CreatePane(*soft_key_menu_, {w - kKeys, kTitle, w, h - kKeysBottom, 1, 100});
    menu_key_panel_ = std::make_unique<CPanelWidget>();
    CreatePane(*menu_key_panel_, {0, h - kMenuBar, w - kKeys, h, 1, 100});
    readout_ = std::make_unique<CPowerMeterReadout>();
    readout_->SetOwnerFields(this);
    CreatePane(*readout_, {0, kTitle, w - kReadoutRight, h - kReadoutBottom, 18, 90});
}

// The argument is ignored. A port gets a measurement only if it exists and has none yet, so a
// second call adds nothing; the first measurement made becomes current unless one already is.
CMeasurement* CPowerMeterMode::SetMeasurement(CMeasurement*) {
    IPowerScreen::SetCurrent(this);
    const std::pair<CDevicePort*, uint8_t> ports[] = {{serial_port_, CExtPowerMeasurement::kSerial},
                                                      {usb_port_, CExtPowerMeasurement::kUsb}};
    for (size_t i = 0; i < 2; ++i) {
        if (!ports[i].first || ports_[i]) continue;
        auto* m = new CExtPowerMeasurement(ports[i].first, ports[i].second);
        m->Init(this);
        ports_[i] = m;
        CMeasurementBase::SetMeasurement(m);
        if (!currentMeasurement) currentMeasurement = m;
    }
    return currentMeasurement;
}

// chosen_ is set only when the measurement is one of the ports; UpdateReadout then ignores the
// other port.
void CPowerMeterMode::SetCurrentMeasurement(CMeasurement* measurement, CMeasSetup* setup) {
    CMeasurementBase::SetCurrentMeasurement(measurement, setup);
    std::lock_guard lock(event_mutex_);
    for (CPowerMeasurement* m : ports_) {
        if (!m || m != measurement) continue;
        chosen_.store(m);
        // A sensor followed on the other port is let go: the screen waits
        // for the chosen port's sensor.
        CPowerMeasurement* followed = followed_.load();
        if (followed && followed != m) {
            followed_.store(nullptr);
            sensor_type_ = 0;
        }
    }
}

// Only the port measurements that cast to CExtPowerMeasurement have a thread to end.
void CPowerMeterMode::OnClose() {
    // The sensor threads reach the screen; they end before it goes.
    for (CPowerMeasurement* m : ports_)
        if (auto* ext = dynamic_cast<CExtPowerMeasurement*>(m)) ext->EndThread();
    CMeasurementBase::OnClose();
}

void CPowerMeterMode::OnActivate() {
    std::lock_guard lock(event_mutex_);
    if (main_frame_) main_frame_->Invalidate(false);
    page_ = kFirstPage;
    ShowPageKeys(kFirstPage);
    if (file_label_panel_) file_label_panel_->Redraw();
    ShowSensorTitle();
    if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    if (menu_key_panel_) menu_key_panel_->Show(0, -1);
    CModeBase::OnActivate();
    if (auto* s = services()) {
        s->SetLastMeasurementModeId(mode_id_);
        s->SetAppMeasurement(currentMeasurement, setup_);
    }
    if (fields_.stopped) {
        fields_.stopped = false;
        if (soft_key_menu_ && last_soft_key_ >= 0) soft_key_menu_->Select(0, last_soft_key_, false);
    }
    for (CPowerMeasurement* m : ports_)
        if (m) m->Start(0, 0);
    // Without a sensor the screen shows its idle face until one answers.
    if (!FollowedSensor()) EnterWaitState();
}

void CPowerMeterMode::CancelEntry() {
    CModeBase::CancelEntry();
}

// Stops every port measurement and always reports 1.
int CPowerMeterMode::StopMeasurement() {
    for (CPowerMeasurement* m : ports_)
        if (m) m->Stop();
    return 1;
}

// While waiting, only the waiting face is redrawn; otherwise the sensor is forgotten so its next
// reading rebuilds every sensor text.
void CPowerMeterMode::ReloadTexts() {
    std::lock_guard lock(event_mutex_);
    if (waiting_) {
        // The waiting face again, its hint in the new language.
        EnterWaitState();
        return;
    }
    // The captions, headings, hints and title a sensor's set-up made are in
    // the old language: the screen forgets its sensor, whose next reading
    // sets the screen up in the new language as at its first entry. Until
    // then the page shows its own captions.
    sensor_type_ = 0;
    sensor_attached_ = false;
    LoadCaptions();
    ShowPageKeys(menu_page_);
    ShowSensorTitle();
}

void CPowerMeterMode::ShowTitlePane() {
    if (!file_label_panel_) return;
    file_label_panel_->SetFileLabel(LoadResString(kTitleId), sensor_name_);
    file_label_panel_->Redraw();
}

void CPowerMeterMode::ShowSensorTitle() {
    ShowTitlePane();
    if (readout_) readout_->Redraw();
    display_word_ |= dw::kRedraw;
}

core::Text CPowerMeterMode::GetSensorTitle() const {
    return sensor_name_;
}

// With no readout every field keeps its default value.
PowerReadings CPowerMeterMode::GetReadings() const {
    PowerReadings r;
    if (!readout_) return r;
    const CPowerMeterReadout::Values v = readout_->GetValues();
    r.forward = readout_->GetForwardPower();
    r.second = readout_->GetReflectedPower();
    r.input_offset = v.input_offset;
    r.match_offset = v.coupling_offset;
    r.forward_peak = v.peak_power;
    r.crest = v.crest_factor;
    r.duty_cycle = v.duty_cycle;
    r.ccdf = v.ccdf_percent;
    r.burst = v.burst_average;
    r.filter = v.filter_bandwidth;
    r.temperature = v.temperature;
    return r;
}

// ------------------------------------------------------------ keys

void CPowerMeterMode::OnSoftKey(uint32_t key, int repeat) {
    CModeBase::OnSoftKey(key, repeat);
}

void CPowerMeterMode::OnMenuKey(uint32_t key, int flag) {
    CModeBase::OnMenuKey(key, flag);
}

void CPowerMeterMode::OnKeyEvent(uint32_t key, int pressed) {
    // Only the instrument's keys: a press of a letter key would read as a
    // zeroing result.
    if (!IsInstrumentKey(key)) return;
    PostKeyEvent(key, pressed);
}

void CPowerMeterMode::OnNestedKeyEvent(uint32_t key, uint32_t, uint32_t, int pressed) {
    OnKeyEvent(key, pressed);
}

// A press is posted as key + kPressed and a release as the bare key, masked to 16 bits. While
// zeroing the key machine gets nothing. The first call with first_feedback_done_ false draws no
// feedback and only sets it.
void CPowerMeterMode::PostKeyEvent(uint32_t key, int pressed) {
    std::lock_guard lock(event_mutex_);
    const uint32_t event = (pressed ? key + ev::kPressed : key) & kLow16;
    if (!fields_.zeroing) key_machine_.HandleEvent(event);
    // A key that left the screen (Tools, Help, the mode key) draws nothing
    // over the screen that follows.
    if (fields_.stopped) return;
    if (first_feedback_done_)
        ShowKeyFeedback(key, pressed);
    else
        first_feedback_done_ = true;
    if (pressed) display_word_ |= dw::kKeyPressed;
}

// F13 to F18 are menu keys 0 to 5 and F1 to F8 soft keys 0 to 7; e.g. VK_F15 is menu key 2. Menu
// key 3 is highlighted even when it has no action. A repeated press of the same soft key only
// counts a repeat; a new one moves the highlight.
void CPowerMeterMode::ShowKeyFeedback(uint32_t key, int pressed) {
    if (key >= VK_F13 && key <= VK_F18) {
        const int index = static_cast<int>(key - VK_F13);
        if (!menu_key_panel_) return;
        const int shown = menu_key_panel_->GetHighlighted();
        if (shown >= 0 && shown != index) menu_key_panel_->Select(0, shown, false);
        if (action(page_, index) == -1 && index != 3) return;
        if (pressed) {
            if (remembered_menu_key_ >= 0 && remembered_menu_key_ != index)
                menu_key_panel_->Select(0, remembered_menu_key_, false);
            remembered_menu_key_ = index;
            menu_key_panel_->Select(0, index, true);
        } else {
            menu_key_panel_->Select(0, index, false);
            menu_key_panel_->Show(0, -1);
        }
        return;
    }
    if (key < VK_F1 || key > VK_F8 || !soft_key_menu_) return;
    const int index = static_cast<int>(key - VK_F1);
    const int shown = soft_key_menu_->GetHighlighted();
    if (shown >= 0 && shown != index) soft_key_menu_->Select(0, shown, false);
    if (action(page_, index) != -1) {
        if (!pressed) {
            soft_key_menu_->Select(0, index, false);
            soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
        } else if (index == last_soft_key_) {
            soft_key_menu_->Select(0, index, true);
            ++repeat_count_;
        } else {
            if (last_soft_key_ >= 0) soft_key_menu_->Select(0, last_soft_key_, false);
            soft_key_menu_->Select(0, index, true);
            last_soft_key_ = index;
            repeat_count_ = 0;
        }
        return;
    }
    // A soft key with no action clears the remembered key, so the next press of any key counts as
    // new.
    if (last_soft_key_ >= 0) soft_key_menu_->Select(0, last_soft_key_, false);
    if (!pressed) soft_key_menu_->Select(0, index, false);
    last_soft_key_ = -1;
}

// ------------------------------------------------------------ the update

void CPowerMeterMode::UpdateReadout(CPowerMeasurement& from) {
    std::lock_guard lock(event_mutex_);
    const size_t port = &from == ports_[1] ? 1 : 0;
    CPowerMeasurement* chosen = chosen_.load();
    if (chosen && chosen != &from) return;
    CPowerMeasurement* followed = followed_.load();
    if (followed && followed != &from) return;
    if (!followed) {
        if (!from.GetSensor()) return;
        followed_.store(&from);
    }
    PowerReading reading;
    const uint32_t count = from.GetReadingCount();
    if (count == readings_seen_[port] || !from.GetLatestReading(reading)) return;
    readings_seen_[port] = count;
    UpdateMeasurement(reading);
}

// Only losing the followed sensor counts; a stopped screen does not put up the waiting face.
void CPowerMeterMode::SensorLost(CPowerMeasurement& from) {
    std::lock_guard lock(event_mutex_);
    if (followed_.load() != &from) return;
    followed_.store(nullptr);
    if (!fields_.stopped) EnterWaitState();
}

void CPowerMeterMode::SetStatusText(const std::string& text) {
    if (readout_) readout_->SetHint(plat::from_utf8(text));
}

// Only zeroing results are handled: the sensor is let go, the waiting face shown, and the error
// posted after the lock is released.
void CPowerMeterMode::PostNotice(Notice notice) {
    if (notice != Notice::kZeroingResult) return;
    {
        std::lock_guard lock(event_mutex_);
        followed_.store(nullptr);
        EnterWaitState();
    }
    PostZeroingError();
}

bool CPowerMeterMode::AttachSensor(int type) {
    std::lock_guard lock(event_mutex_);
    if (type == sensor_type_) {
        if (zeroing_sound_pending_.exchange(false)) PlaySoundFile(u"exclam.wav");
        return false;
    }
    sensor_type_ = type;
    new_sensor_ = true;
    display_word_ |= 0x200A01;
    sensor_name_ = SetupSensorDisplay();
    ShowSensorTitle();
    if (readout_) {
        readout_->SetHint(LoadResStringOr(description_hint_), kWhite);
        readout_->EditValues([](CPowerMeterReadout::Values& v) { v.duty_cycle = 100.0f; });
    }
    last_shown_ = 1.0f;
    ShowRangeMenu(true);
    sensor_attached_ = true;
    PlaySoundFile(u"startup.wav");
    return true;
}

// Returns 0 on a stopped screen and 1 otherwise, also when the reading is not drawn.
int CPowerMeterMode::UpdateMeasurement(const PowerReading& reading) {
    std::lock_guard lock(event_mutex_);
    if (fields_.stopped) return 0;
    if (fields_.configuring) return 1;
    if (waiting_) LeaveWaitState();
    if (CPowerSensor* sensor = FollowedSensor()) {
        AttachSensor(sensor->GetType());
        PostKeyEvent(ev::kSensorFound, 0);
    }
    // Checked again after the sensor-found event has gone through the key machine.
    if (fields_.configuring) return 1;
    if (redraw_after_waiting_) display_word_ |= dw::kRedraw;
    // A type-3 sensor in probe mode is drawn only once FollowProbeLetter finds its mode confirmed.
    if (sensor_type_ == 3 && probe_ && !FollowProbeLetter()) return 1;
    if (configuration_finished_.exchange(false)) {
        PlaySoundFile(u"startup.wav");
        fields_.zeroing = false;
    }

    std::array<float, 11> shown{};
    ApplyShownValues(reading, shown);
    last_values_ = shown;

    // A peak sensor reports the filter it uses; one that lost the screen's
    // filter gets it again.
    const int type = sensor_type_;
    // shown[6] is the filter the sensor reports; a mismatch is reapplied and redrawn.
    if (power_families::IsPeak(type) && shown[6] != filter_value_) {
        ApplyFilter();
        display_word_ |= dw::kRedraw;
    }

    // Redraw threshold.
    const uint32_t word = display_word_;
    const uint32_t kind = word & dw::kKindMask;
    bool skip = skip_redraw_;
    // The threshold applies only when no redraw or key press is pending and the kind is not 5;
    // kind 8 follows shown[4], every other kind shown[3].
    if (!(word & (dw::kRedraw | dw::kKeyPressed)) && kind != 5) {
        const float followed = kind == 8 ? shown[4] : shown[3];
        if (std::fabs(followed - last_shown_) <= last_shown_ * kRedrawShare) skip = true;
    }
    // The floor tests the sensor's own value: 5e-6 W with a +10 dB offset would show 5e-5 W, yet
    // shows 0.
    if (reading[3] < kShownFloor) shown[3] = 0;

    if (readout_) {
        // The full scales are read before the edit and passed to SetReadings with the main value.
        saved_forward_scale_ = readout_->GetFullScale();
        saved_reflected_scale_ = readout_->GetReflectedFullScale();
        readout_->EditValues([&](CPowerMeterReadout::Values& v) {
            v.burst_average = shown[1];
            v.temperature = shown[2];
            v.peak_power = shown[5];
            v.filter_bandwidth = shown[6];
            v.ccdf_percent = shown[7];
            v.crest_factor = shown[8];
            v.duty_cycle = shown[9];
        });
        peak_average_ = shown[10];
        if (!skip) {
            last_shown_ = shown[3];
            readout_->SetReadings(word, shown[ValueForKind(shown)], saved_forward_scale_, shown[3],
                                  shown[4]);
        }
    }
    // The flags last one reading, so the next reading is measured against the threshold again.
    display_word_ &= ~(dw::kRedraw | dw::kKeyPressed);
    redraw_after_waiting_ = false;
    if (logging_) LogReading();
    return 1;
}

// gain is 10^(offset / 10), e.g. 3 dB gives about 1.995. With manual duty r[1] becomes r[3] /
// (duty / 100): 0.5 W at 25 % gives 2 W. Powers 1, 3, 4 and 5 are scaled; 0, 2, 6 and 7 copied;
// the crest factor goes to dB, so 2 gives about 3.01 dB and anything not above 0 gives 0.
void CPowerMeterMode::ApplyShownValues(const PowerReading& reading, std::array<float, 11>& shown) {
    const CPowerMeterReadout::Values v =
        readout_ ? readout_->GetValues() : CPowerMeterReadout::Values{};
    const float gain = static_cast<float>(std::pow(10.0, double(v.input_offset) / 10.0));
    PowerReading r = reading;
    if (v.manual_duty && v.manual_duty_cycle > 0) r[1] = r[3] / (v.manual_duty_cycle * 0.01f);
    for (size_t i : {0u, 2u, 6u, 7u}) shown[i] = r[i];
    for (size_t i : {1u, 3u, 4u, 5u}) shown[i] = r[i] * gain;
    shown[10] = shown[3];  // the peak average, with the offset of every power
    shown[8] = r[8] > 0 ? static_cast<float>(10.0 * std::log10(double(r[8]))) : 0.0f;
    shown[9] = v.manual_duty ? v.manual_duty_cycle : r[9];
}

// Maps the display kind to the index of the main value in shown: kind 2 shows 5, kind 8 shows 4;
// kinds beyond the table show 3.
int CPowerMeterMode::ValueForKind(const std::array<float, 11>& shown) const {
    static constexpr int kValueOfKind[] = {3, 3, 5, 1, 8, 7, 9, 6, 4, 3};
    const uint32_t kind = display_word_ & dw::kKindMask;
    (void)shown;
    return kind < std::size(kValueOfKind) ? kValueOfKind[kind] : 3;
}

// F, P or A is taken as the probe's reported mode: P and A also set kind 2 or 6, and the reading
// may be drawn. Any other letter resends the command for the current kind and returns false, so
// the reading is not drawn.
bool CPowerMeterMode::FollowProbeLetter() {
    const char letter = fields_.probe_letter;
    const uint32_t kind = display_word_ & dw::kKindMask;
    switch (letter) {
        case 'F':
        case 'P':
        case 'A':
            SetProbeKeys(true);
            if (letter == 'P' || letter == 'A') {
                display_word_ = (display_word_ & ~dw::kKindMask) | (letter == 'P' ? 2u : 6u);
                SetReadoutLabels(2628, 2629, 63168);
            }
            return true;
        default:
            if (kind == 2 || kind == 6) {
                SendSensorCommand(kind == 2 ? 'P' : 'A');
                peak_mode_sent_ = true;
                SetReadoutLabels(2628, 2629, 63168);
                display_word_ |= dw::kRedraw;
            } else {
                SendSensorCommand('F');
                SetProbeKeys(true);
            }
            return false;
    }
}

// Clears the sensor name, readout and key captions and posts the waiting event to the key machine.
// waiting_ makes the next reading leave this state.
void CPowerMeterMode::EnterWaitState() {
    std::lock_guard lock(event_mutex_);
    // The sensor is gone: the title names none until one answers again.
    sensor_name_.clear();
    ShowTitlePane();
    if (readout_) readout_->Reset();
    redraw_after_waiting_ = true;
    PostKeyEvent(ev::kEnterWaiting, 0);
    if (readout_) {
        readout_->SetHint(LoadResString(kWaitingHint), kWhite);
        readout_->Reset();
    }
    if (menu_key_panel_) {
        const uint32_t blank[kMenuKeyCount] = {kBlankLabel, kBlankLabel, kBlankLabel,
                                               kBlankLabel, kBlankLabel, kBlankLabel};
        menu_key_panel_->SetTexts(blank, kMenuKeyCount);
        menu_key_panel_->Show(0, -1);
    }
    if (soft_key_menu_) {
        const uint32_t blank[kKeysPerPage] = {kBlankLabel, kBlankLabel, kBlankLabel, kBlankLabel,
                                              kBlankLabel, kBlankLabel, kBlankLabel, kBlankLabel};
        soft_key_menu_->SetTexts(blank, kKeysPerPage);
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    }
    waiting_ = true;
}

// Terminating sensors go to page 57 and others to page 55; sensor_type_ 0 makes AttachSensor set
// the sensor up again.
void CPowerMeterMode::LeaveWaitState() {
    const int type = sensor_type_;
    SelectMenuPage(power_families::IsTerminating(type) ? 57 : 55, 0, false);
    sensor_type_ = 0;
    waiting_ = false;
}

// ------------------------------------------------------------ logging

void CPowerMeterMode::LogReading() {
    // With log_ratio_ 10 nine readings are skipped and the tenth is exported; with 1 every reading
    // is. A failed export stops logging as a full disk.
    if (log_ratio_ > 1 && ++log_skip_ < log_ratio_) return;
    log_skip_ = 0;
    if (!setup_file_) return;
    setup_file_->SetFolder(CPowerSetupFile::kFolder);
    if (!setup_file_->ExportCsv(*this, true)) StopLogging(true);
}

// A plain stop is silent; disk_full also sounds, shows the hint and sets the log caption on the
// last menu page to off.
void CPowerMeterMode::StopLogging(bool disk_full) {
    logging_ = false;
    log_file_.reset();
    if (!disk_full) return;
    PlaySoundFile(u"default.wav");
    ShowHint(LoadResString(kDiskFullHint));
    captions_[kLastMenuPage * kKeysPerPage + kLogKey] = {LoadResString(kLogCaption), kOn, kOff, 1};
    if (menu_page_ == kLastMenuPage) ShowKeyCaption(kLogKey);
    RedrawSoftKeys();
}

// ------------------------------------------------------------ table actions

void CPowerMeterMode::StopForSwitch() {
    // The sensor's thread stops its output: the sensor is that thread's.
    if (CPowerMeasurement* m = followed_.load(); m && m->GetSensor()) m->RequestOutputStop();
    // The screen forgets its sensor: met again, it is attached as at the
    // first entry, its keys showing the page's own captions.
    sensor_type_ = 0;
    sensor_attached_ = false;
    StopMeasurement();
}

// The mode key leaves the screen: it stops as for a switch, marks the screen stopped and lets go
// of the sensor.
void CPowerMeterMode::ActModeKey() {
    StopForSwitch();
    fields_.stopped = true;
    followed_.store(nullptr);
    if (auto* s = services()) s->ModeKey(kModeKeyCode);
}

// With the prompt open the setup key only closes it. Otherwise the sensor output stops first, then
// the services get the setup key, and the sensor is forgotten.
void CPowerMeterMode::ActSetupKey() {
    if (prompt_shown_) {
        prompt_shown_ = false;
        ShowHint(LoadResString(kPromptClosed));
        PlaySoundFile(u"close.wav");
        return;
    }
    // The sensor's thread stops its output: the sensor is that thread's.
    if (CPowerMeasurement* m = followed_.load(); m && m->GetSensor()) m->RequestOutputStop();
    if (auto* s = services()) s->SetupKey(kSetupKeyCode);
    StopMeasurement();
    sensor_type_ = 0;
    followed_.store(nullptr);
}

// Terminating sensors ignore menu keys 0, 1 and 4; the others open page kFirstPage + index.
void CPowerMeterMode::ActMenuKey(int index) {
    const int type = sensor_type_;
    if (power_families::IsTerminating(type) && (index == 0 || index == 1 || index == 4)) return;
    SelectMenuPage(kFirstPage + index, index, false);
}

void CPowerMeterMode::ActPointKey() {
    forward_choice_open_ = reflected_choice_open_ = false;
    ShowHint(LoadResString(kPromptHint), kGreen);
    prompt_shown_ = true;
    PlaySoundFile(u"question.wav");
}

// Enter closes any range choice, applies a pending filter and redraws.
void CPowerMeterMode::ActEnterKey() {
    forward_choice_open_ = reflected_choice_open_ = false;
    confirm_ = true;
    if (filter_pending_) ApplyFilter();
    display_word_ |= dw::kRedraw;
}

// Both a range choice and the log ratio can move on one press.
void CPowerMeterMode::ActUpKey() {
    if (forward_choice_open_ || reflected_choice_open_) OnRangeMenuKey(true);
    if (logging_ && log_ratio_adjustable_) {
        log_ratio_ = std::min(log_ratio_ * 10, kMaxLogRatio);
        ShowHint(LoadResStringOr(soft_hint_[page_][kLogKey]) + LoadResString(kLogRatioText) +
                 core::FormatText("%d", log_ratio_));
    }
    display_word_ |= dw::kRedraw;
}

void CPowerMeterMode::ActDownKey() {
    if (forward_choice_open_ || reflected_choice_open_) OnRangeMenuKey(false);
    if (logging_ && log_ratio_adjustable_) {
        log_ratio_ = std::max(log_ratio_ / 10, 1);
        ShowHint(LoadResStringOr(soft_hint_[page_][kLogKey]) + LoadResString(kLogRatioText) +
                 core::FormatText("%d", log_ratio_));
    }
    display_word_ |= dw::kRedraw;
}

void CPowerMeterMode::ActZeroingError() {
    if (auto* s = services())
        s->ShowScreenMessage(LoadResString(kZeroingError), plat::MB_ICONEXCLAMATION);
}

void CPowerMeterMode::ActFirmwareAdvice() {
    if (auto* s = services())
        s->ShowScreenMessage(LoadResString(kFirmwareAdvice), plat::MB_ICONEXCLAMATION);
}

void CPowerMeterMode::ActNoSensor() {
    if (auto* s = services())
        s->ShowScreenMessage(LoadResString(kNoSensor), plat::MB_ICONEXCLAMATION);
}

// Posted to the frame rather than shown at once; PostNotice calls this after releasing
// event_mutex_.
void CPowerMeterMode::PostZeroingError() {
    post_to_frame(plat::WM_COMMAND, kCmdZero1, 0);
}

void CPowerMeterMode::PostSensorFirmwareAdvice() {
    post_to_frame(plat::WM_COMMAND, kCmdZero2, 0);
}

void CPowerMeterMode::PostNoSensor() {
    post_to_frame(plat::WM_COMMAND, kCmdZero3, 0);
}

// ------------------------------------------------------------ helpers

void CPowerMeterMode::PlaySoundFile(const char16_t* name) const {
    // Played asynchronously, so the caller goes on at once.
    plat::play_sound(name, plat::SND_FILENAME | plat::SND_ASYNC);
}

// Update makes the hint appear at once instead of with the next reading.
void CPowerMeterMode::ShowHint(const core::Text& text, COLORREF background) {
    if (!readout_) return;
    readout_->SetHint(text, background);
    readout_->Update();
}

void CPowerMeterMode::ShowHint(const core::Text& text) {
    if (!readout_) return;
    readout_->SetHint(text);
    readout_->Update();
}

void CPowerMeterMode::RedrawSoftKeys() {
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
}

void CPowerMeterMode::SetReadoutLabels(uint32_t a, uint32_t b, uint32_t c) {
    if (readout_) readout_->SetHeadings(LoadResString(a), LoadResString(b), LoadResString(c));
}
