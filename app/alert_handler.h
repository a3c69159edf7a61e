#pragma once
// CSystemAlertHandler2: the thread that shows the battery, temperature and
// voltage alerts. It listens to the application's event dispatcher for
// system alarms (mask 2) and shows each in the alert window over the screen;
// a box goes away after the alert time-out (whole seconds), on the next
// alarm, or when the thread ends (WM_QUIT). Alarms that come together are
// each read: a box the next alarm closed before its time is shown again,
// for its whole time, once the boxes after it are gone.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/app_event.h"
#include "instrument/system/battery.h"
#include "platform/framework/win_thread.h"
#include "platform/kernel/sync.h"

class CAlertMessageDlg;
class CCelvaneApp;
class CColorScheme;

class CSystemAlertHandler2 : public plat::CWinThread {
  public:
    // The thread message the listener posts for each alarm.
    static constexpr uint32_t kAlertMessage = 32831;
    // The thread message that puts the box there is back on top.
    static constexpr uint32_t kRaiseMessage = 32832;
    // The critical battery sound (played by file name, to its end).
    static constexpr char16_t kCriticalSound[] = u"criticl.wav";

    explicit CSystemAlertHandler2(CCelvaneApp* app);
    ~CSystemAlertHandler2() override;

    bool InitInstance() override;
    int ExitInstance() override;
    bool PreTranslateMessage(const plat::Message& msg) override;
    bool OnIdle(long count) override;
    // Closes the box there is, then shows the next alarm; answers whether a
    // box shows.
    virtual bool OnAlertEvent();
    // Shows the alarm's box (or plays its sound) and deletes the event;
    // answers whether a box shows.
    virtual bool ShowAlert(CAppEvent* event, const plat::Event& handle);

    // For supervision: the boxes opened so far; of the last, its text ids,
    // its place on the screen and when it opened and closed (platform clock;
    // closed 0 while it shows); and of every box, in order, its caption and
    // how long it stood (0 while it shows).
    struct Shown {
        uint32_t count = 0;
        uint32_t caption = 0;
        uint32_t message = 0;
        plat::Rect rect;
        uint64_t shown_ms = 0;
        uint64_t closed_ms = 0;
        struct Box {
            uint32_t caption = 0;
            uint64_t stood_ms = 0;
        };
        std::vector<Box> boxes;
    };
    Shown GetShown() const;
    // From any thread: the box there is comes back over the windows a
    // screen opened after it (the alert thread raises it).
    void RaiseBox();
    bool IsShowing() const { return showing_.load(); }

  private:
    // Opens the box of an alarm kind with its texts; answers whether it
    // shows.
    bool OpenBox(uint32_t kind, uint32_t caption, uint32_t message);
    // The texts of a box of that kind (battery status read now).
    void BoxTexts(uint32_t kind, uint32_t& caption, uint32_t& message) const;
    // Opens the box of the first kind a later alarm cut short; false when
    // none waits.
    bool ShowCutShort();
    // Hides, destroys and deletes the box there is; no box shows after.
    void CloseAlert();
    // On the user-interface thread: raises a settings counter and saves.
    void RaiseCounter(uint32_t kind);
    CEventDispatcher* Dispatcher() const;
    // Takes the listener off the dispatcher and deletes it.
    void DropListener();

    CCelvaneApp* app_;
    CColorScheme* scheme_;  // the holder the box reads the scheme from
    // The members below belong to the alert thread.
    std::unique_ptr<CBattery> battery_;
    CAlertMessageDlg* box_ = nullptr;  // owned; null without a box
    plat::Event wake_, box_event_;
    std::atomic<bool> showing_{false};
    // Owned, registered with the dispatcher from the construction; made and,
    // when the thread never ran, deleted by the owner's thread.
    CEventListener* listener_ = nullptr;
    uint32_t timeout_ms_ = 0;
    uint64_t end_ms_ = 0;    // platform clock
    uint32_t box_kind_ = 0;  // the alarm kind of the box there is
    // Kinds whose box a later alarm closed before its time, oldest first,
    // each once.
    std::deque<uint32_t> cut_short_;
    uintptr_t timer_ = 0;
    mutable std::mutex shown_mutex_;
    Shown shown_;  // guarded by shown_mutex_
};
