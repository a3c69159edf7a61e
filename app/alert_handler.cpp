#include "app/alert_handler.h"

#include <algorithm>

#include "app/celvane_app.h"
#include "dialogs/alert_dlg.h"
#include "platform/kernel/clock.h"
#include "platform/sound/sound.h"
#include "platform/window/message_loop.h"

namespace {

constexpr uint32_t kIdsBatteryAlarm = 437;
constexpr uint32_t kIdsTemperatureAlarm = 780;
constexpr uint32_t kIdsTemperatureHigh = 781;
constexpr uint32_t kIdsVoltageAlarm = 782;
constexpr uint32_t kIdsVoltageHigh = 783;
constexpr uint32_t kMsPerSecond = 1000;

}  // namespace

CSystemAlertHandler2::CSystemAlertHandler2(CCelvaneApp* app)
    : app_(app), scheme_(app ? app->GetColorScheme() : nullptr) {
    // The listener is there before the devices start: an alarm they raise
    // before this thread runs waits in it instead of finding no listener.
    listener_ = new CEventListener(kEventMaskSystemAlarm);
    if (CEventDispatcher* dispatcher = Dispatcher()) dispatcher->AddListener(listener_);
}

CSystemAlertHandler2::~CSystemAlertHandler2() {
    Quit();
    // A thread that never ran left its listener registered.
    DropListener();
}

CEventDispatcher* CSystemAlertHandler2::Dispatcher() const {
    return app_ ? app_->GetDispatcher() : nullptr;
}

void CSystemAlertHandler2::DropListener() {
    if (!listener_) return;
    if (CEventDispatcher* dispatcher = Dispatcher()) dispatcher->RemoveListener(listener_);
    delete listener_;
    listener_ = nullptr;
}

bool CSystemAlertHandler2::InitInstance() {
    battery_ = std::make_unique<CBattery>();
    battery_->Open();
    wake_ = plat::Event(false, false);
    box_event_ = plat::Event(false, false);
    showing_ = false;
    if (!listener_) return true;
    // The dispatcher's lock orders the thread's setting with its deliveries:
    // an alarm delivered before it is among those already waiting, each
    // handled as its own message would have it.
    size_t waiting = 0;
    CEventDispatcher* dispatcher = Dispatcher();
    if (dispatcher) dispatcher->Lock();
    listener_->SetThread(plat::current_thread_id(), kAlertMessage);
    waiting = listener_->PendingCount();
    if (dispatcher) dispatcher->Unlock();
    for (size_t i = 0; i < waiting; ++i)
        plat::post_thread_message(plat::current_thread_id(), kAlertMessage, 0, 0);
    return true;
}

int CSystemAlertHandler2::ExitInstance() {
    CloseAlert();
    DropListener();
    battery_.reset();
    wake_ = plat::Event();
    box_event_ = plat::Event();
    return CWinThread::ExitInstance();
}

bool CSystemAlertHandler2::PreTranslateMessage(const plat::Message& msg) {
    if (!msg.window && msg.message == kAlertMessage) {
        OnAlertEvent();
        return true;
    }
    if (!msg.window && msg.message == kRaiseMessage) {
        if (showing_ && box_ && box_->exists()) {
            box_->bring_to_top();
            // The window that stood over the box drew over its message too:
            // the box is drawn again with every window in it.
            box_->Invalidate();
            for (plat::Window* child : box_->children()) child->invalidate();
        }
        return true;
    }
    // The box's end: its timer wakes the loop, whose idle work closes it.
    if (!msg.window && msg.message == plat::WM_TIMER && timer_ != 0 && msg.wparam == timer_) {
        plat::kill_timer(nullptr, timer_);
        timer_ = 0;
        OnIdle(0);
        return true;
    }
    return CWinThread::PreTranslateMessage(msg);
}

void CSystemAlertHandler2::RaiseBox() {
    if (thread_id() != 0) plat::post_thread_message(thread_id(), kRaiseMessage, 0, 0);
}

bool CSystemAlertHandler2::OnIdle(long count) {
    if (!showing_) return CWinThread::OnIdle(count);
    const uint64_t now = plat::now_ms();
    if (now >= end_ms_) {
        CloseAlert();
        showing_ = ShowCutShort();
        return false;
    }
    // The box's timer wakes the loop at its end: no spinning on idle calls.
    if (timer_ == 0) timer_ = plat::set_timer(nullptr, 0, static_cast<uint32_t>(end_ms_ - now));
    return false;
}

bool CSystemAlertHandler2::OnAlertEvent() {
    // A box this alarm closes before its time comes back after the boxes
    // that follow it, unless the alarm shows that same box again.
    const bool cut = showing_ && box_ && plat::now_ms() < end_ms_;
    const uint32_t cut_kind = box_kind_;
    CloseAlert();
    CAppEvent* event = listener_ ? listener_->TakeEvent() : nullptr;
    bool shows = event && ShowAlert(event, box_event_);
    if (cut && !(shows && box_kind_ == cut_kind) &&
        std::find(cut_short_.begin(), cut_short_.end(), cut_kind) == cut_short_.end())
        cut_short_.push_back(cut_kind);
    if (shows)
        std::erase(cut_short_, box_kind_);
    else
        shows = ShowCutShort();
    showing_ = shows;
    return shows;
}

bool CSystemAlertHandler2::ShowCutShort() {
    while (!cut_short_.empty()) {
        const uint32_t kind = cut_short_.front();
        cut_short_.pop_front();
        uint32_t caption = 0, message = 0;
        BoxTexts(kind, caption, message);
        if (OpenBox(kind, caption, message)) return true;
    }
    return false;
}

void CSystemAlertHandler2::BoxTexts(uint32_t kind, uint32_t& caption, uint32_t& message) const {
    switch (kind) {
        case kAlarmHighTemperature:
            caption = kIdsTemperatureAlarm;
            message = kIdsTemperatureHigh;
            break;
        case kAlarmDspStatus:
            caption = kIdsVoltageAlarm;
            message = kIdsVoltageHigh;
            break;
        case kAlarmBattery:  // the battery's own alarm: its charge is complete
            caption = kIdsBatteryAlarm;
            message = kIdsBatteryCharged;
            break;
        default:  // the battery's status: what the battery says of itself
            caption = kIdsBatteryAlarm;
            message = battery_ ? battery_->GetStatusStringId() : kIdsBatteryUnknown;
            break;
    }
}

bool CSystemAlertHandler2::ShowAlert(CAppEvent* event, const plat::Event& /*handle*/) {
    const std::unique_ptr<CAppEvent> owned(event);
    CSystemSettings* settings = app_ ? app_->GetSettings() : nullptr;
    timeout_ms_ = settings ? settings->AlertTimeout : 0;
    const uint32_t kind = event->GetArgument();
    if (!app_ || !app_->GetAlertsEnabled() || event->GetMask() != kEventMaskSystemAlarm ||
        kind > kAlarmBatteryStatus)
        return false;
    if (kind == kAlarmCriticalBattery) {
        plat::play_sound(kCriticalSound, plat::SND_FILENAME | plat::SND_SYNC);
        return false;
    }
    if (kind == kAlarmMemory) return false;

    uint32_t caption = 0, message = 0;
    BoxTexts(kind, caption, message);
    if (kind == kAlarmHighTemperature || kind == kAlarmDspStatus) RaiseCounter(kind);
    return OpenBox(kind, caption, message);
}

bool CSystemAlertHandler2::OpenBox(uint32_t kind, uint32_t caption, uint32_t message) {
    box_kind_ = kind;
    box_ = new CAlertMessageDlg(nullptr);
    box_->m_CaptionId = caption;
    box_->m_MessageId = message;
    box_->m_ppScheme = &scheme_;
    box_->Create();
    box_->ShowWindow(plat::SW_SHOW);
    box_->SetFocus();
    box_->UpdateWindow();
    const uint64_t now = plat::now_ms();
    end_ms_ = kind == kAlarmBatteryStatus ? now : now + timeout_ms_ / kMsPerSecond * kMsPerSecond;
    // The loop sleeps until the box's end; its idle work closes it then.
    if (end_ms_ > now) timer_ = plat::set_timer(nullptr, 0, static_cast<uint32_t>(end_ms_ - now));
    showing_ = true;
    {
        std::lock_guard lock(shown_mutex_);
        ++shown_.count;
        shown_.caption = caption;
        shown_.message = message;
        shown_.rect = box_->GetWindowRect();
        shown_.shown_ms = now;
        shown_.closed_ms = 0;
        shown_.boxes.push_back({caption, 0});
    }
    return true;
}

void CSystemAlertHandler2::CloseAlert() {
    showing_ = false;
    if (timer_ != 0) {
        plat::kill_timer(nullptr, timer_);
        timer_ = 0;
    }
    if (!box_) return;
    {
        std::lock_guard lock(shown_mutex_);
        shown_.closed_ms = plat::now_ms();
        if (!shown_.boxes.empty())
            shown_.boxes.back().stood_ms = shown_.closed_ms - shown_.shown_ms;
    }
    box_->ShowWindow(plat::SW_HIDE);
    box_->DestroyWindow();
    delete box_;
    box_ = nullptr;
}

void CSystemAlertHandler2::RaiseCounter(uint32_t kind) {
    // The settings store belongs to the user-interface thread.
    CCelvaneApp* app = app_;
    plat::queue_on_ui_thread(app->GetUiThreadId(), [app, kind] {
        CSystemSettings* settings = app->GetSettings();
        if (!settings) return;
        if (kind == kAlarmHighTemperature)
            ++settings->OverTemps;
        else
            ++settings->OverVolts;
        settings->Save(false);
    });
}

CSystemAlertHandler2::Shown CSystemAlertHandler2::GetShown() const {
    std::lock_guard lock(shown_mutex_);
    return shown_;
}
