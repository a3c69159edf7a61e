// The key routing of a measurement screen by its active function, and the
// frequency page (start, stop, centre, span, step, full span), which the
// base handles itself.
#include <algorithm>

#include "core/frequency_range.h"
#include "core/keys.h"
#include "files/meas_setup.h"
#include "platform/framework/wnd.h"
#include "platform/window/messages.h"
#include "screens/measurement_base.h"
#include "widgets/soft_key_menu.h"

namespace {
// The functions (menu pages) the base routes.
enum Function : int {
    // The values are the page numbers kept in active_function_ and used to index lastKey. A page
    // with no case in a switch below reaches that switch's default. OnEscapeKey also names pages
    // 5, 6, 7 and 16 directly.
    kFnFrequency = 0,
    kFnBandwidth = 1,
    kFnAmplitude = 9,
    kFnTrace = 14,
    kFnWaterfall = 15,
    kFnMeasure = 17,
    kFnMarker = 33,
    kFnSignalTools = 34,
    kFnMarkerSearch = 35,
    kFnMarkerType = 36,
    kFnThreshold = 37,
    kFnLimit38 = 38,
    kFnLimit39 = 39,
    kFnLimit40 = 40,
    kFnFile = 41,
    kFnLog = 44,
    kFnRecall = 45,
    kFnManage = 46,
    kFnImage = 47,
    kFnTools = 48,
    kFnHelp = 49,
    // Only ShowSoftKeys and OnEscapeKey handle this page. No menu key selects it here.
    kFnAmplitudeUnit = 13,
};

// A menu key's page, and the title that OnMenuKey pushes onto the status path when that key is
// pressed.
struct MenuKeyEntry {
    int function;
    uint32_t title;
};
// Indexed by key minus VK_F13, so kMenuKeyCount must not exceed these six rows. The row with -1 is
// the marker key: OnMenuKey replaces that function with markerFunction, so only its title is taken
// from here.
constexpr MenuKeyEntry kMenuKeys[] = {
    {kFnFrequency, 63016},
    {kFnBandwidth, 63019},
    {kFnAmplitude, 210},
    {kFnMeasure, 61231},
    {-1, 260},
    {kFnFile, 63018},
};
// The row index of the marker key, which has -1 in kMenuKeys.
constexpr int kMenuKeyMarker = 4;
// The row index of the file key, whose hint LeaveFullScreen shows again.
constexpr int kMenuKeyFile = 5;
// The upper bound on arrowCount while an arrow key is held.
constexpr int kArrowCountMax = 70;
// Wheel delta per notch. FrequencyKnob divides by it, so one notch moves start, stop, centre or
// span by one step. A delta of 60 with a step of 1000 moves it by 500.
constexpr int kWheelNotch = 120;
// The timer id that OnWheel kills and sets again on every wheel event, so it fires only 10000 ms
// after the last one.
constexpr uintptr_t kWheelTimer = 4;
constexpr uint32_t kWheelTimerMs = 10000;
// The soft-key index that OnSoftKey passes for VK_ESCAPE in place of a function-key offset.
constexpr int kEscapeIndex = 27;
constexpr uint64_t kMaxFrequency = 3600000000ull;
// The smallest span. It is the span's lower entry limit in kEntryLimits and MinimumSpan's result.
constexpr uint64_t kMinSpan = 1000;
// The time-domain measurement, which sweeps a span of 0.
constexpr int32_t kZeroSpanMeasurement = 28;
// The wheel changes the step by this fixed amount per event, whatever the size of the delta.
constexpr int64_t kKnobStepChange = 10000;
// Up and down arrows change the step by the fine amount. Left and right arrows change it by the
// coarse amount.
constexpr int64_t kFineStepChange = 10000;
constexpr int64_t kCoarseStepChange = 1000000;
constexpr int64_t kMinStep = 1;
// A fine arrow moves start, stop or centre by span / 705, and a coarse arrow by span / 10. For a
// span of 1,000,000 that is 1418 or 100000.
constexpr uint64_t kFinePointsPerSpan = 705;
constexpr uint64_t kCoarseDivisions = 10;
constexpr float kFineSpanFactor = 1.1f;
constexpr float kCoarseSpanFactor = 2.0f;
constexpr float kSpanRounding = 0.9f;
// On the bandwidth page, digits reach OnIfbwMenuKey only while this soft key is selected.
constexpr int kIfbwKey = 4;
// On the log page, digits reach EditLogInterval only while this soft key is selected.
constexpr int kLogIntervalKey = 1;
// The soft key that is highlighted again after the step changes.
constexpr int kStepKey = 4;

// The title and the allowed low and high values of one frequency entry.
struct EntryLimits {
    uint32_t title;
    uint64_t low, high;
};
// Indexed by the frequency key in FrequencyDigit, so the rows must stay in key order: start, stop,
// centre, span, step. FrequencyDigit replaces the low value of the first three rows, and both the
// low and high values of the span row.
constexpr EntryLimits kEntryLimits[] = {
    {803, 0, kMaxFrequency},        {804, 0, kMaxFrequency},   {806, 0, kMaxFrequency},
    {805, kMinSpan, kMaxFrequency}, {63179, 1, kMaxFrequency},
};

// The unit index of a frequency: Hz, kHz, MHz or GHz.
int UnitIndex(uint64_t hertz) {
    // For example, 999 gives 0 and 2,500,000 gives 2. FrequencyDigit passes the result as the unit
    // the entry starts in.
    if (hertz < 1000) return 0;
    if (hertz < 1000000) return 1;
    if (hertz < 1000000000) return 2;
    return 3;
}
}  // namespace

// --- Routing -----------------------------------------------------------------------

void CMeasurementBase::OnMenuKey(uint32_t key, int flag) {
    // Checking VK_F13 first keeps the unsigned subtraction from wrapping. Any key outside F13 and
    // the following kMenuKeyCount keys gives -1.
    const int index =
        key >= VK_F13 && key < VK_F13 + kMenuKeyCount ? static_cast<int>(key - VK_F13) : -1;
    // Menu keys are routed only when the panes are not frozen and flag is 0. Everything else goes
    // to the base mode.
    if (panes_frozen_ || flag != 0 || index < 0) {
        CModeBase::OnMenuKey(key, flag);
        return;
    }
    CloseFileListForKey();
    menuKeyUsed = true;
    const MenuKeyEntry& e = kMenuKeys[index];
    // The marker key opens whichever marker page markerFunction holds. Every other key opens its
    // row's function.
    const int function = index == kMenuKeyMarker ? markerFunction : e.function;
    active_function_ = function;
    // Clearing the page's last key makes the new page open with no entry key chosen. The bounds
    // check keeps -1, or any page past kFunctionCount, from indexing lastKey.
    if (function >= 0 && function < kFunctionCount) lastKey[static_cast<size_t>(function)] = kNoKey;
    PushStatusPath(e.title, true);
}

// Repeats are dropped, so a held soft key acts once.
void CMeasurementBase::OnSoftKey(uint32_t key, int repeat) {
    if (panes_frozen_ || repeat != 0) return;
    // F1 gives 0, F2 gives 1, and so on. Escape gives kEscapeIndex.
    const int index = key == VK_ESCAPE ? kEscapeIndex : static_cast<int>(key - VK_F1);
    // Bandwidth, amplitude, measure and any unlisted page take no soft keys here.
    switch (active_function_) {
        case kFnFrequency:
            OnFrequencyMenuKey(index);
            break;
        case kFnTrace:
            OnTraceMenuKey(index);
            break;
        case kFnWaterfall:
            OnWaterfallMenuKey(index);
            break;
        case kFnMarker:
            OnMarkerMenuKey(index);
            break;
        case kFnSignalTools:
            OnSignalToolsMenuKey(index);
            break;
        case kFnMarkerSearch:
            OnMarkerSearchMenuKey(index);
            break;
        case kFnMarkerType:
            OnMarkerTypeMenuKey(index);
            break;
        case kFnThreshold:
            OnThresholdMenuKey(index);
            break;
        case kFnLimit38:
            OnLimitPageKey38(index);
            break;
        case kFnLimit39:
            OnLimitPageKey39(index);
            break;
        case kFnLimit40:
            OnLimitPageKey40(index);
            break;
        case kFnFile:
            OnTraceFileMenuKey(index);
            break;
        case kFnLog:
            OnLogMenuKey(index);
            break;
        case kFnRecall:
            // The file manager closes only when the recall handler reports success. The manage
            // page below does the same with DeleteTraceFiles.
            if (OnKeyCode(index)) CloseTraceFileManager(1);
            break;
        case kFnManage:
            if (DeleteTraceFiles(index)) CloseTraceFileManager(1);
            break;
        case kFnImage:
            OnScreenImageMenuKey(index);
            break;
        case kFnTools:
            // The index is ignored: any soft key on this page opens the tools screen.
            OpenToolsScreen();
            break;
        case kFnHelp:
            OnHelpMenuKey(index);
            break;
        default:
            break;
    }
}

// Returns 1 when it built a menu for the page and 0 when the base has none. Each case uses the
// comma operator to call the builder and then yield 1. The marker-family builders receive -1 in
// place of the highlight.
int CMeasurementBase::ShowSoftKeys(int page, int highlight) {
    switch (page) {
        case kFnFrequency:
            return BuildFrequencyLabels(highlight, -1), 1;
        case kFnAmplitudeUnit:
            return ShowAmplitudeUnitMenu(), 1;
        case kFnMarker:
            return ShowMarkerMenu(-1, -1), 1;
        case kFnSignalTools:
            return ShowSignalToolsMenu(-1, -1), 1;
        case kFnMarkerSearch:
            return ShowMarkerSearchMenu(-1, -1), 1;
        case kFnMarkerType:
            return ShowMarkerTypeMenu(-1, -1), 1;
        case kFnThreshold:
            return BuildLimitLineMenu(highlight, -1), 1;
        case kFnLimit38:
            return BuildLimitEditMenu(highlight, -1), 1;
        case kFnLimit39:
            return BuildRefPointMenu(highlight, -1), 1;
        case kFnLimit40:
            return BuildEditPointsMenu(highlight, -1), 1;
        case kFnFile:
            return ShowTraceFileMenu(highlight), 1;
        case kFnLog:
            return ShowLogMenu(highlight), 1;
        case kFnRecall:
            return ShowRecallMenu(highlight), 1;
        case kFnManage:
            return ShowManageTraceMenu(highlight), 1;
        case kFnImage:
            return ShowScreenImageMenu(highlight), 1;
        case kFnTools:
            return ShowToolsMenu(highlight), 1;
        case kFnHelp:
            return ShowHelpMenu(highlight), 1;
        default:
            return 0;
    }
}

// The result of ShowSoftKeys is dropped, so a page without a menu leaves the keys as they are.
void CMeasurementBase::ShowCurrentPage(int highlight) {
    ShowSoftKeys(active_function_, highlight);
}

void CMeasurementBase::OnNumericKey(uint32_t key, int) {
    if (panes_frozen_) return;
    const int digit = KeyToDigit(key);
    const int selected = GetSelectedSoftKey();
    switch (active_function_) {
        case kFnFrequency:
            FrequencyDigit(digit);
            break;
        case kFnBandwidth:
            // Other soft keys on the bandwidth page take no digits.
            if (selected == kIfbwKey) OnIfbwMenuKey(kIfbwKey, 0, 0, 1, 0, digit);
            break;
        case kFnTrace:
            OnAveragingDigit(digit);
            break;
        case kFnMarker:
        case kFnMarkerType:
            EditMarkerPosition(digit);
            break;
        case kFnSignalTools:
            OnToolsDigit(digit);
            break;
        case kFnMarkerSearch:
            OnSearchDigit(digit);
            break;
        case kFnThreshold:
            OnThresholdDigit(digit);
            break;
        case kFnLimit39:
        case kFnLimit40:
            OnPointDigit(digit);
            break;
        case kFnLog:
            if (selected == kLogIntervalKey) EditLogInterval(digit);
            break;
        default:
            break;
    }
}

// A release resets both counters and returns false. Each press raises repeat_count_, up to
// kArrowRepeatMax, and copies it into arrowCount.
bool CMeasurementBase::CountArrowPress(int pressed) {
    if (!pressed) {
        arrowCount = 0;
        repeat_count_ = 0;
        return false;
    }
    if (repeat_count_ < kArrowRepeatMax) ++repeat_count_;
    arrowCount = repeat_count_;
    return true;
}

void CMeasurementBase::OnArrowKey(uint32_t key, int pressed) {
    // A release resets both counts, so the next press starts again from 1.
    if (!pressed) {
        arrowCount = 0;
        repeat_count_ = 0;
        return;
    }
    // The press counts (the first one as repeat 1), then goes to the page.
    CModeBase::OnArrowKey(key, pressed);
    // This runs after the base handler, so the base sees the count from before this press.
    arrowCount = std::min(arrowCount + 1, kArrowCountMax);
    switch (active_function_) {
        case kFnFrequency:
            FrequencyArrow(key);
            break;
        case kFnTrace:
            OnAveragingArrow(key);
            break;
        case kFnMarker:
        case kFnMarkerType:
            OnMarkerArrow(key);
            break;
        case kFnSignalTools:
            OnToolsArrow(key);
            break;
        case kFnMarkerSearch:
            OnSearchArrow(key);
            break;
        case kFnThreshold:
            OnThresholdArrow(key);
            break;
        case kFnLimit39:
        case kFnLimit40:
            OnPointArrow(key);
            break;
        case kFnLog:
            OnLogIntervalArrow(key);
            break;
        default:
            break;
    }
}

// The timer is killed and set again around each step, so its 10000 ms always count from the latest
// wheel event. Without main_frame_ only the step happens. The result is the selected soft key.
int CMeasurementBase::OnWheel(int delta) {
    if (main_frame_) main_frame_->KillTimer(kWheelTimer);
    OnKnobStep(delta);
    if (main_frame_) main_frame_->SetTimer(kWheelTimer, kWheelTimerMs);
    return GetSelectedSoftKey();
}

// The delta reaches the page unscaled. Always returns 1, even when the active page ignores the
// wheel.
int CMeasurementBase::OnKnobStep(int delta) {
    switch (active_function_) {
        case kFnFrequency:
            FrequencyKnob(delta);
            break;
        case kFnTrace:
            OnAveragingKnob(delta);
            break;
        case kFnMarker:
        case kFnMarkerType:
            OnMarkerKnob(delta);
            break;
        case kFnSignalTools:
            OnToolsKnob(delta);
            break;
        case kFnMarkerSearch:
            OnSearchKnob(delta);
            break;
        case kFnThreshold:
            OnThresholdKnob(delta);
            break;
        case kFnLimit39:
        case kFnLimit40:
            OnPointKnob(delta);
            break;
        case kFnLog:
            OnLogIntervalKnob(delta);
            break;
        default:
            break;
    }
    return 1;
}

// The panes come back from under the full-screen graph with the file page
// and its menu key's hint, as that key shows them.
void CMeasurementBase::LeaveFullScreen() {
    SetScreenLayout(1);
    // Clearing the flag lets the key handlers route to pages again.
    panes_frozen_ = false;
    ShowPage41(kNoKey);
    ShowMenuKeyHelp(kMenuKeyFile);
}

// While the panes are frozen, Escape only leaves full screen. Otherwise the base handles it first,
// then the page-specific steps run, then index 27 goes to whichever page is active after them.
// Always returns 1.
int CMeasurementBase::OnEscapeKey() {
    if (panes_frozen_) {
        LeaveFullScreen();
        return 1;
    }
    CModeBase::OnEscapeKey();
    switch (active_function_) {
        case 5:
        case 6:
        case 7:
        case kFnAmplitudeUnit:
        case 16:
        case kFnThreshold:
        case kFnLimit38:
        case kFnLimit39:
        case kFnLimit40:
            // Sub-pages drop their title from the status path.
            PopStatusPath();
            break;
        case kFnRecall:
        case kFnManage:
        case kFnImage:
            // The file manager pages close the manager and return to page 41 with key 0 selected.
            CloseTraceFileManager(1);
            ShowPage41(0);
            break;
        default:
            break;
    }
    OnSoftKey(VK_ESCAPE, 0);
    return 1;
}

// Enter only leaves full screen while the panes are frozen. On the three limit pages it goes to
// OnEditPointsEnter alone, without the base's Enter.
void CMeasurementBase::OnEnterKey() {
    if (panes_frozen_) {
        LeaveFullScreen();
        return;
    }
    if (active_function_ >= kFnLimit38 && active_function_ <= kFnLimit40) {
        OnEditPointsEnter();
        return;
    }
    CModeBase::OnEnterKey();
}

// Selects the key on the menu and records it as the active page's last key. The bounds check
// guards the lastKey index.
void CMeasurementBase::SetActiveStep(int key) {
    if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
    if (active_function_ >= 0 && active_function_ < kFunctionCount)
        lastKey[static_cast<size_t>(active_function_)] = key;
}

// The base takes no Enter on the edit-point pages.
int CMeasurementBase::OnEditPointsEnter() {
    return 0;
}

// The base does not take a span of 0. Returning 0 lets FrequencyDigit go on to SetFrequencyValue,
// which leaves the span unchanged for 0.
int CMeasurementBase::HandleZeroSpan(int, int, int) {
    return 0;
}

// --- Frequency page ---------------------------------------------------------------------

int CMeasurementBase::OnFrequencyMenuKey(int key) {
    // Only the entry keys, start through step, arm an entry and return 1. This relies on those
    // keys being contiguous. Full span and list act at once and return 0. Any other key only
    // disarms the entry.
    entryArmed = false;
    if (key >= kKeyStart && key <= kKeyStep) {
        entryArmed = true;
    } else if (key == kKeyFullSpan) {
        FullSpan(kKeyFullSpan);
    } else if (key == kKeyList) {
        OnFrequencyListKey(kKeyList);
    }
    return entryArmed ? 1 : 0;
}

// Moves the step by a signed amount, kept from 1 Hz up (the range keeps its
// upper limit).
static void StepBy(CFrequencyRange& range, int64_t change) {
    // For example, a step of 5000 with a change of -10000 gives -5000, which becomes kMinStep.
    const auto step = static_cast<int64_t>(range.GetStep());
    range.SetStep(std::max(step + change, kMinStep));
}

// One value of the range moved by a signed delta through its clamping
// setter; false when the setter refused.
static bool MoveValue(CFrequencyRange& range, int key, bool up, uint64_t delta) {
    // Moving down stops at 0 instead of wrapping the unsigned value: 300 moved down by 1000 gives
    // 0.
    auto moved = [&](uint64_t v) { return up ? v + delta : (v > delta ? v - delta : 0); };
    switch (key) {
        case CMeasurementBase::kKeyStart:
            // A delta of 0 counts as success even if the setter returns 0. The step key and any
            // other key give false.
            return range.SetStart(moved(range.GetStart()), true) != 0 || delta == 0;
        case CMeasurementBase::kKeyStop:
            return range.SetStop(moved(range.GetStop()), true) != 0 || delta == 0;
        case CMeasurementBase::kKeyCentre:
            return range.SetCentre(moved(range.GetCentre()), true) != 0 || delta == 0;
        case CMeasurementBase::kKeySpan:
            return range.SetSpan(moved(range.GetSpan()), true) != 0 || delta == 0;
        default:
            return false;
    }
}

int CMeasurementBase::FrequencyKnob(int steps) {
    CFrequencyRange* range = setup_ ? setup_->GetFrequencyRange() : nullptr;
    if (!range) return 0;
    // The last key chosen on the page decides which value the wheel moves.
    const int k = GetLastKey(active_function_);
    const uint64_t oldSpan = range->GetSpan();
    // Only the sign of steps counts here: a positive value adds kKnobStepChange, and any other
    // value subtracts it. No ApplyValue follows, so the sweep is not restarted.
    if (k == kKeyStep) {
        StepBy(*range, steps > 0 ? kKnobStepChange : -kKnobStepChange);
        ShowSoftKeys(active_function_, kStepKey);
        if (soft_key_menu_) soft_key_menu_->Select(0, kStepKey, true);
        return 1;
    }
    // Outside start through span, the wheel does nothing.
    if (k < kKeyStart || k > kKeySpan) return 0;
    // For example, a step of 100000 and steps of 240 (two notches) give a delta of 200000.
    const uint64_t delta = range->GetStep() * static_cast<uint64_t>(std::abs(steps)) / kWheelNotch;
    // A step that moves nothing changes nothing and restarts nothing.
    if (delta == 0) return 0;
    if (!MoveValue(*range, k, steps > 0, delta)) return 0;
    // keepSelection is false, so the whole menu is shown again instead of reselecting the key.
    ApplyValue(k, false, oldSpan);
    return 1;
}

int CMeasurementBase::FrequencyArrow(uint32_t key) {
    CFrequencyRange* range = setup_ ? setup_->GetFrequencyRange() : nullptr;
    if (!range) return 0;
    const int k = GetLastKey(active_function_);
    // Up and right raise the value, while down and left lower it. Up and down are fine changes,
    // and left and right are coarse ones.
    const bool up = key == VK_UP || key == VK_RIGHT;
    const bool fine = key == VK_UP || key == VK_DOWN;
    if (!up && key != VK_LEFT && key != VK_DOWN) return 0;
    // Taken before the change, so ApplyValue receives the old span.
    const uint64_t span = range->GetSpan();
    // The step changes without ApplyValue, so the sweep is not restarted, and unlike the wheel the
    // key is not reselected.
    if (k == kKeyStep) {
        const int64_t change = fine ? kFineStepChange : kCoarseStepChange;
        StepBy(*range, up ? change : -change);
        ShowSoftKeys(active_function_, kStepKey);
        return 1;
    }
    bool ok = false;
    if (k == kKeySpan) {
        const float factor = fine ? kFineSpanFactor : kCoarseSpanFactor;
        const uint64_t next =
            up ? static_cast<uint64_t>(static_cast<float>(span) * factor + kSpanRounding)
               : static_cast<uint64_t>(static_cast<float>(span) / factor);
        ok = range->SetSpan(next, true) != 0;
    } else if (k >= kKeyStart && k <= kKeyCentre) {
        // The fine delta is smaller: 1/705 of the span against 1/10.
        const uint64_t delta = fine ? span / kFinePointsPerSpan : span / kCoarseDivisions;
        // A zero step is ignored: no change, no restart.
        if (delta == 0) return 0;
        ok = MoveValue(*range, k, up, delta);
    }
    if (!ok) return 0;
    ApplyValue(k, false, span);
    return 1;
}

// A digit feeds EnterFrequency for the last key chosen. Returns 1 when the entered value equals
// the current one, HandleZeroSpan's result when that hook takes a 0 span, and 0 after a value is
// applied.
int CMeasurementBase::FrequencyDigit(int digit) {
    CFrequencyRange* range = setup_ ? setup_->GetFrequencyRange() : nullptr;
    const int k = GetLastKey(active_function_);
    if (!range || k < kKeyStart || k > kKeyStep) return 0;
    const uint64_t oldSpan = range->GetSpan();
    // Indexed by the key, which requires start through step to be 0 to 4 in this order.
    const uint64_t values[] = {range->GetStart(), range->GetStop(), range->GetCentre(), oldSpan,
                               range->GetStep()};
    // A screen that takes a span of 0 lets the entry through 0; a span
    // between 0 and the smallest one is raised to the smallest. While it
    // sweeps a span of 0 that is the span it shows, so the span it keeps,
    // typed again, is a change too.
    const bool zeroSpan = k == kKeySpan && HandlesZeroSpan();
    // During the zero-span measurement the entry starts from 0 instead of the stored span.
    const uint64_t current = zeroSpan && MeasurementId() == kZeroSpanMeasurement ? 0 : values[k];
    // Copied so that the overrides below leave the table untouched.
    EntryLimits limits = kEntryLimits[k];
    if (k == kKeySpan) limits.low = zeroSpan ? 0 : MinimumSpan();
    // Start, stop and centre take their low limit from MinimumFrequency (0 in the base), not from
    // the table.
    if (k <= kKeyCentre) limits.low = MinimumFrequency();
    if (k == kKeySpan) limits.high = MaximumSpan();
    // The unit comes from the stored value, not from current. The span flag is true only for the
    // span key.
    uint64_t entered = EnterFrequency(digit, current, limits.low, limits.high, 1, limits.title,
                                      UnitIndex(values[k]), k == kKeySpan, &entryValue2);
    // A nonzero span below the minimum is raised to it: 500 becomes 1000.
    if (zeroSpan && entered != 0) entered = std::max(entered, MinimumSpan());
    // A span of 0 typed while the screen sweeps one goes to the screen's
    // hook all the same, which shows that span's page again.
    if (zeroSpan && entered == 0 && current == 0) {
        if (const int handled = HandleZeroSpan(kKeySpan, 0, 0)) return handled;
    }
    // An unchanged value rebuilds the page and reselects the key without ApplyValue, so nothing
    // restarts.
    if (entered == current) {
        ShowSoftKeys(active_function_, -1);
        if (soft_key_menu_) soft_key_menu_->Select(0, k, true);
        return 1;
    }
    // A span of 0 is no span the range keeps: the screen that takes it
    // leaves the range as it was.
    if (k == kKeySpan && entered == 0 && HandlesZeroSpan()) {
        if (const int handled = HandleZeroSpan(kKeySpan, 0, 0)) return handled;
    }
    // keepSelection is true, so the edited key stays selected after the page is rebuilt.
    SetFrequencyValue(k, entered);
    ApplyValue(k, true, oldSpan);
    return 0;
}

uint64_t CMeasurementBase::MinimumFrequency() const {
    return 0;
}

// Besides bounding the entry, this value gates SetFrequencyValue: a smaller span is not written.
uint64_t CMeasurementBase::MinimumSpan() const {
    return kMinSpan;
}

uint64_t CMeasurementBase::MaximumSpan() const {
    return kMaxFrequency;
}

// Writes one value through the range's setter and ignores the setter's result.
void CMeasurementBase::SetFrequencyValue(int key, uint64_t value) {
    CFrequencyRange* range = setup_ ? setup_->GetFrequencyRange() : nullptr;
    if (!range) return;
    switch (key) {
        case kKeyStart:
            range->SetStart(value, true);
            break;
        case kKeyStop:
            range->SetStop(value, true);
            break;
        case kKeyCentre:
            range->SetCentre(value, true);
            break;
        case kKeySpan:
            if (value >= MinimumSpan()) range->SetSpan(value, true);
            break;
        case kKeyStep:
            // Clamping to INT64_MAX first keeps a large unsigned value from turning negative in
            // the cast.
            range->SetStep(static_cast<int64_t>(std::min<uint64_t>(value, INT64_MAX)));
            break;
        default:
            break;
    }
}

void CMeasurementBase::FullSpan(int key) {
    CFrequencyRange* range = setup_ ? setup_->GetFrequencyRange() : nullptr;
    // Already at full span, nothing changes and nothing restarts.
    if (!range || range->GetSpan() == kMaxFrequency) return;
    const uint64_t oldSpan = range->GetSpan();
    SetFrequencyValue(kKeySpan, kMaxFrequency);
    ApplyValue(key, false, oldSpan);
}

// The order matters: the setup is notified, then the sweep settings are taken, and only then are
// the page, the selection, the status rows and the limit labels redrawn, before the hold state is
// reset. With keepSelection true the key is reselected. Otherwise all keys are shown.
void CMeasurementBase::ApplyValue(int key, bool keepSelection, uint64_t) {
    if (!setup_) return;
    setup_->NotifyChanged(true);
    TakeSweepSettings();
    ShowCurrentPage(-1);
    if (keepSelection) {
        if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
    } else if (soft_key_menu_) {
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    }
    UpdateStatusRows();
    ShowUpperLimitLabel();
    ShowLowerLimitLabel();
    ResetHoldState();
}

// The limit and edit-point pages belong to a screen with a mask editor; the
// base takes none of their keys.
bool CMeasurementBase::OnLimitPageKey38(int) {
    return false;
}

bool CMeasurementBase::OnLimitPageKey39(int) {
    return false;
}

bool CMeasurementBase::OnLimitPageKey40(int) {
    return false;
}
