// The screen base in the real application on the headless display: keys and
// touches through the view, soft-key pages on the screen, switching screens,
// command codes, the key lock, the help texts and the status path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/screen_base_support.h"
#include "core/app_commands.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "core/settings/system_settings.h"
#include "core/sorted_item_list.h"
#include "platform/text/utf.h"

using namespace app_test;
using namespace screen_test;

namespace {

namespace fs = std::filesystem;

// The entries of one screen that match a prefix, in order.
std::vector<std::string> Entries(const Log& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : log.entries)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// An entry of the application's item list.
class TestItem : public CSortedItem {
  public:
    explicit TestItem(core::Text name) : name_(std::move(name)) {}
    uint32_t GetModeId() const override { return 2; }
    core::Text GetName() const override { return name_; }

  private:
    core::Text name_;
};

// A line of the script that runs the next step of the current screen.
const std::string kStep = "key shift+F12\n";

// Each scripted key must log its press event with 1, then its release with 0, then the handler it
// was routed to, all for the first screen and in script order.
TEST(ScreenBaseInApp, KeysReachTheirHandlersOnTheRightEdge) {
    DeviceRoot root("celvane-sb-keys");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    // The script ends with quit, so the run returns on its own. The log is compared only when that
    // run ends with 0.
    ASSERT_EQ(RunScript(app, root,
                        "key F2\nkey F13\nkey shift+F6\nkey 5\nkey MINUS\nkey PERIOD\n"
                        "key LEFT\nkey ESCAPE\nkey RETURN\nkey F20\nkey F19\nquit\n"),
              0);
    // Only the arrow key's handler runs on both press and release, logging the same flag as the
    // event. ESCAPE and RETURN log their handlers without a code, and F20 logs stop between its
    // release and its mode line.
    const std::vector<std::string> expected = {
        "screen1 event 113 1", "screen1 event 113 0", "screen1 soft 113",    "screen1 event 124 1",
        "screen1 event 124 0", "screen1 menu 124",    "screen1 event 129 1", "screen1 event 129 0",
        "screen1 menu 129",    "screen1 event 53 1",  "screen1 event 53 0",  "screen1 numeric 53",
        "screen1 event 109 1", "screen1 event 109 0", "screen1 numeric 109", "screen1 event 190 1",
        "screen1 event 190 0", "screen1 numeric 190", "screen1 event 37 1",  "screen1 arrow 37 1",
        "screen1 event 37 0",  "screen1 arrow 37 0",  "screen1 event 27 1",  "screen1 event 27 0",
        "screen1 escape",      "screen1 event 13 1",  "screen1 event 13 0",  "screen1 enter",
        "screen1 event 131 1", "screen1 event 131 0",
        "screen1 stop",  // the setup key stops, then asks the application
        "screen1 event 130 1", "screen1 event 130 0", "screen1 mode 130",
    };
    // Activation lines and CancelEntry are dropped so that the comparison sees only key routing,
    // whatever the start-up or shutdown logs around it.
    std::vector<std::string> seen;
    for (const auto& e : Entries(*log, "screen1 "))
        if (e.rfind("screen1 OnActivate", 0) != 0 && e != "screen1 CancelEntry") seen.push_back(e);
    // What follows the mode key is the shutdown's.
    ASSERT_GE(seen.size(), expected.size());
    // The ASSERT_GE above guarantees this resize only cuts the trailing shutdown entries and never
    // pads the list with empty strings.
    seen.resize(expected.size());
    EXPECT_EQ(seen, expected);
}

// Geometry, the label check and the selected colour are captured inside the first step and
// compared after the run, because the screenshot exists only once RunScript has returned.
TEST(ScreenBaseInApp, PagesTouchesAndTheSelectedKeyOnTheScreen) {
    DeviceRoot root("celvane-sb-touch");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    const fs::path shot = root.path() / "page.png";
    // Soft key 1 (F2) at x 750; menu caption 2 at the bottom.
    plat::Rect key1{}, key5{}, caption2{};
    bool labelSeen = false;
    uint32_t selected = 0;
    // Each kStep line in the script runs the next queued step of the current screen, so this
    // lambda runs at the first kStep and the next at the second.
    app.first->steps.push_back([&] {
        CSoftKeyMenu* menu = app.first->soft_key_menu();
        key1 = menu->Key(1)->GetTextRect();
        key5 = menu->Key(5)->GetTextRect();
        caption2 = app.first->menu_key_panel()->Box(2)->GetOuterRect();
        labelSeen = menu->Key(0)->GetTitle() == LoadResString(kStart);
        selected = Rgb(app.first->create_arg()->GetColor(ci::kSoftKeySelected));
        // A touch that starts on soft key 3 and ends outside every key.
        plat::CWnd& view = app.GetMainFrame()->view();
        const plat::Rect k3 = menu->Key(3)->GetOuterRect();
        // The press lands on the centre of key 3 and the release on (100, 300). The check after
        // the run states that this release point is outside every key.
        view.SendMessage(plat::WM_LBUTTONDOWN, 0,
                         plat::make_lparam((k3.left + k3.right) / 2, (k3.top + k3.bottom) / 2));
        view.SendMessage(plat::WM_LBUTTONUP, 0, plat::make_lparam(100, 300));
    });
    bool highlighted = false;
    app.first->steps.push_back([&] {
        // This is read in the second step, after the first step's press and release have been
        // handled. It shows that the touch left key 3 selected even though no soft action ran.
        highlighted = app.first->GetSelectedSoftKey() == 3;
        // A touch on menu caption 2 acts as F15.
        plat::CWnd& view = app.GetMainFrame()->view();
        // The centre of menu caption 2 is used for both press and release, so the touch starts and
        // ends on the same caption.
        const int x = (caption2.left + caption2.right) / 2,
                  y = (caption2.top + caption2.bottom) / 2;
        view.SendMessage(plat::WM_LBUTTONDOWN, 0, plat::make_lparam(x, y));
        view.SendMessage(plat::WM_LBUTTONUP, 0, plat::make_lparam(x, y));
    });
    // Two kSteps run the two touch steps, then the click at (752, 130) hits soft key 1. The shot
    // is taken after a wait, so it shows the state after that click.
    ASSERT_EQ(
        RunScript(app, root,
                  kStep + kStep + "click 752 130\nwait 10\nshot " + shot.string() + "\nquit\n"),
        0);
    EXPECT_TRUE(labelSeen);
    EXPECT_TRUE(highlighted) << "a touch that ends outside every key highlights its key";
    const auto soft = Entries(*log, "screen1 soft");
    const auto menu = Entries(*log, "screen1 menu");
    // Only one menu entry, 126, may appear; it comes from caption 2, since none of the scripted
    // keys produce a menu line here.
    EXPECT_EQ(menu, std::vector<std::string>{"screen1 menu 126"}) << "the caption acts as its key";
    // The single soft entry is 113, from the click on key 1. Key 3's press, which ended outside,
    // adds none.
    EXPECT_EQ(soft, std::vector<std::string>{"screen1 soft 113"}) << "soft key 1 touched";
    EXPECT_FALSE(log->has("screen1 soft 115")) << "the touch that left its key acts not";

    Shot s(shot);
    ASSERT_TRUE(s.ok());
    // The touched key is selected: its label area is drawn in the scheme's
    // selected colour, unlike a key that is not.
    const uint32_t plain = s.at(key5.left + 2, key5.top + 2);
    EXPECT_EQ(s.at(key1.left + 2, key1.top + 2), selected);
    EXPECT_NE(plain, selected);
    // Key 1 carries glyphs of its label; key 5 (blank label) none.
    EXPECT_GT(s.CountOther(key1, selected), 20);
    EXPECT_EQ(s.CountOther(key5, plain), 0);
}

TEST(ScreenBaseInApp, SwitchingThroughTheHomeWidgetAndAMeasurementCode) {
    DeviceRoot root("celvane-sb-switch");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    const fs::path before = root.path() / "before.png", after = root.path() / "after.png";
    // Both start at -1, so a step that never ran fails the checks instead of passing by default.
    int refused = -1, taken = -1;
    plat::Rect title{}, softKeys{};
    app.first->steps.push_back([&] {
        // The lock and page 5 are set before the switch, so the second screen's checks can show
        // that activation released the lock and opened page 0.
        app.first->set_key_lock(true);
        app.first->set_page(5);
        // The setup screen (5) is missing: the home widget posts nothing.
        app.GetMainFrame()->view().SendMessage(
            plat::WM_LBUTTONDOWN, 0, plat::make_lparam(kHomeRect.left + 5, kHomeRect.top + 5));
        app.second->measurement = std::make_unique<TestMeasurement>(4);
        // The two refusals are added together, so refused is 0 only when both calls return 0. A
        // single refusal of 1 would give 1.
        refused = app.first->OnCommand(0x0203, 0);   // no measurement 3 there
        refused += app.first->OnCommand(0x0403, 0);  // no screen 4
        taken = app.first->OnCommand(0x0204, 0);
    });
    bool current = false, unlocked = false, stored = false, firstActive = true;
    // The second screen's step runs only once that screen is current, so the second kStep in the
    // script reaches it and not the first screen.
    app.second->steps.push_back([&] {
        current = app.GetCurrentMode() == app.second;
        unlocked = !app.second->key_locked();
        stored = app.GetSettings()->CurrentMode == static_cast<uint32_t>(kScreenSpectrumAnalyzer);
        firstActive = app.first->IsActive();
        title = app.second->file_label_panel()->GetRect();
        softKeys = app.second->soft_key_menu()->GetRect();
        // Back with the right button on the home widget: the mode selection
        // screen (0) is missing too, so nothing happens.
        app.GetMainFrame()->view().SendMessage(
            plat::WM_RBUTTONDOWN, 0, plat::make_lparam(kHomeRect.left + 5, kHomeRect.top + 5));
    });
    // The order is: shot before, first step (switch), wait, shot after, the second screen's step
    // (right-button touch), wait, quit.
    ASSERT_EQ(RunScript(app, root,
                        "shot " + before.string() + "\n" + kStep + "wait 10\nshot " +
                            after.string() + "\n" + kStep + "wait 10\nquit\n"),
              0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(taken, 1);
    const auto order = Entries(*log, "screen");
    // The lambda returns an index into order, or order.size() when the entry is missing. A missing
    // CancelEntry therefore fails EXPECT_LT instead of comparing as early.
    auto at = [&](const std::string& e) {
        return std::find(order.begin(), order.end(), e) - order.begin();
    };
    ASSERT_TRUE(log->has("screen2 measurement 4"));
    ASSERT_TRUE(log->has("screen2 OnActivate page 0"));
    EXPECT_LT(at("screen1 CancelEntry"), at("screen2 OnActivate page 0"));
    EXPECT_TRUE(current);
    EXPECT_TRUE(unlocked) << "activation released the key lock";
    EXPECT_TRUE(stored) << "the current screen id is in the settings store";
    EXPECT_FALSE(firstActive);

    // Only the new screen's panes: the title bar changed, the soft keys
    // carry the same labels, and nothing else of the old screen is left.
    Shot b(before), a(after);
    ASSERT_TRUE(b.ok() && a.ok());
    int changed = 0;
    // Only the first 300 columns of the title bar are compared, and more than 20 differing pixels
    // count as a changed title.
    for (int x = title.left; x < title.left + 300; ++x)
        for (int y = title.top; y < title.bottom; ++y) changed += a.at(x, y) != b.at(x, y);
    EXPECT_GT(changed, 20) << "the title bar shows the new screen's title";
    int keysChanged = 0;
    // Every pixel of the soft-key area is compared with zero tolerance, since the page shown on
    // either screen carries the same labels.
    for (int y = softKeys.top; y < softKeys.bottom; ++y)
        for (int x = softKeys.left; x < softKeys.right; ++x)
            keysChanged += a.at(x, y) != b.at(x, y);
    EXPECT_EQ(keysChanged, 0) << "the same page looks the same on either screen";
}

TEST(ScreenBaseInApp, ATouchOnTheHomeWidgetShowsTheSetupScreen) {
    DeviceRoot root("celvane-sb-home");
    auto log = std::make_shared<Log>();
    PaneApp app(log, true);
    app.first->steps.push_back([&] {
        // The counters are reset just before the touch, so the beep list holds only what this
        // touch and the following activation produce.
        plat::reset_system_service_calls();
        app.GetMainFrame()->view().SendMessage(
            plat::WM_LBUTTONDOWN, 0, plat::make_lparam(kHomeRect.left + 5, kHomeRect.top + 5));
        app.GetMainFrame()->view().SendMessage(
            plat::WM_LBUTTONUP, 0, plat::make_lparam(kHomeRect.left + 5, kHomeRect.top + 5));
    });
    bool setupCurrent = false;
    std::vector<uint32_t> beeps;
    // The third screen's step runs only after the switch has made it current, so reaching it at
    // all already implies the switch happened.
    app.third->steps.push_back([&] {
        setupCurrent = app.GetCurrentMode() == app.third;
        beeps = plat::system_service_calls().beeps;
    });
    // The first kStep sends the touch, the wait lets the switch happen, and the second kStep runs
    // the third screen's step.
    ASSERT_EQ(RunScript(app, root, kStep + "wait 10\n" + kStep + "quit\n"), 0);
    EXPECT_TRUE(setupCurrent);
    EXPECT_TRUE(log->has("screen1 CancelEntry"));
    EXPECT_TRUE(log->has("screen5 OnActivate page 0"));
    EXPECT_EQ(beeps, std::vector<uint32_t>{0}) << "the default sound of the activation";
}

TEST(ScreenBaseInApp, CommandCodes) {
    DeviceRoot root("celvane-sb-commands");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    struct Case {
        intptr_t argument;
        int result;
        uint32_t contrast;  // the stored level afterwards
    };
    // Arguments 0 to 6 store 100, 80, 60, 50, 40, 20 and 0 and return 1. Arguments 7 and -1 return
    // 0 and must leave the level at 0, the value stored by argument 6 just before them.
    const Case contrast[] = {{0, 1, 100}, {1, 1, 80}, {2, 1, 60}, {3, 1, 50}, {4, 1, 40},
                             {5, 1, 20},  {6, 1, 0},  {7, 0, 0},  {-1, 0, 0}};
    std::vector<std::string> failures;
    std::vector<int> results;
    app.first->steps.push_back([&] {
        for (const Case& c : contrast) {
            const int r = app.first->OnCommand(0x80000008, c.argument);
            // Only the argument is recorded on a mismatch, so the failure message lists which
            // arguments went wrong.
            if (r != c.result || app.GetSettings()->Contrast != c.contrast)
                failures.push_back(std::to_string(c.argument));
        }
        // Posted commands: the launch codes and the tools screen.
        for (uint32_t code : {0x8000001Du, 0x8000001Eu, 0x80000025u, 0x80000026u, 0x80000027u,
                              0x80000024u, 0x80000099u})
            results.push_back(app.first->OnCommand(code, 0));
        results.push_back(app.first->OnCommand(0x80000003, 0));
        results.push_back(app.first->OnCommand(0x80000023, 0));
        results.push_back(app.first->OnCommand(0x8000001C, 0));  // answered No
        // The answer is changed only after the first question returned 0 (No), so the same code in
        // the next step is answered Yes and returns 1, the last expected result.
        app.answer = 6;
    });
    int page = -1;
    std::vector<std::string> shownLabels;
    app.first->steps.push_back([&] {
        // The page and the first two labels are read one step later, after the commands posted in
        // the first step have taken effect.
        page = app.first->page();
        for (int k = 0; k < 2; ++k)
            shownLabels.push_back(plat::to_utf8(app.first->soft_key_menu()->Key(k)->GetTitle()));
        results.push_back(app.first->OnCommand(0x8000001C, 0));  // answered Yes
    });
    // F1 comes after the Yes answer; because the program has already ended, no release of F1 (112)
    // may appear in the log.
    ASSERT_EQ(RunScript(app, root, kStep + "wait 10\n" + kStep + "wait 10\nkey F1\nquit\n"), 0);
    EXPECT_TRUE(failures.empty()) << "contrast arguments " << ::testing::PrintToString(failures);
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(page, 53);
    EXPECT_EQ(shownLabels, (std::vector<std::string>{plat::to_utf8(LoadResString(kHigh)),
                                                     plat::to_utf8(LoadResString(kLow))}));
    EXPECT_EQ(app.timeDateDialogs, 1);
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[0], LoadResString(894));
    EXPECT_FALSE(log->has("screen1 event 112 0")) << "the program ended on Yes";
    // The stored mode file and the registry text are read from the device root after the run, so
    // they show what the program wrote before it ended.
    EXPECT_EQ(root.Read("FlashFX Disk/System/mode.txt"), "1");
    // The contrast is in the registry (the last level taken: 0).
    const std::string registry = root.Read("registry.txt");
    // The contrast is stored as a dword of 0, the last level the table accepted.
    EXPECT_NE(registry.find("\"Contrast\"=dword:00000000"), std::string::npos);
}

// The screen's pixels after a message box closed are those from before it
// opened (the box keeps what it covers and puts it back).
TEST(ScreenBaseInApp, TheScreenIsWholeAgainAfterAMessageBox) {
    DeviceRoot root("celvane-sb-box");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    // With realBox set, the exit question appears on screen, and ESCAPE in the script closes it
    // with a result of 0.
    app.realBox = true;
    int result = -1;
    plat::Rect clock;
    app.first->steps.push_back([&] {
        // The clock's rectangle is recorded so the before and after pictures can be compared
        // outside it.
        clock = app.first->file_label_panel()->GetClock()->GetRect();
        result = app.first->OnCommand(0x8000001C, 0);
    });
    const fs::path before = root.path() / "before.png", open = root.path() / "open.png",
                   after = root.path() / "after.png";
    // The open shot is taken while the box is shown, before ESCAPE. The after shot follows a wait
    // once it has closed.
    ASSERT_EQ(
        RunScript(app, root,
                  "wait 10\nshot " + before.string() + "\n" + kStep + "wait 10\nshot " +
                      open.string() + "\nkey ESCAPE\nwait 10\nshot " + after.string() + "\nquit\n"),
        0);
    EXPECT_EQ(result, 0) << "the exit question was not answered Yes";
    Shot b(before), o(open), a(after);
    ASSERT_TRUE(b.ok() && o.ok() && a.ok());
    EXPECT_FALSE(b.SameAs(o)) << "the box was on the screen";
    // The screen is painted again when the box goes; its clock may show a
    // later second by then.
    EXPECT_TRUE(b.SameOutside(a, clock));
}

TEST(ScreenBaseInApp, TheKeyLockRefusesKeysUntilActivation) {
    DeviceRoot root("celvane-sb-lock");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    app.first->steps.push_back([&] {
        // The lock is set and the beep counters are reset in the first step, so only the keys
        // between the two kSteps are counted.
        app.first->set_key_lock2(true);
        plat::reset_system_service_calls();
    });
    std::vector<uint32_t> beeps;
    app.first->steps.push_back([&] {
        // The four 0x20 beeps match the four status lines from F1 and UP, one on press and one on
        // release. RETURN adds neither, yet its enter handler still does not run.
        beeps = plat::system_service_calls().beeps;
        // OnActivate is called directly here, so the F3 after the second kStep must reach its soft
        // handler (114).
        app.first->OnActivate();
    });
    ASSERT_EQ(
        RunScript(app, root, kStep + "key F1\nkey UP\nkey RETURN\n" + kStep + "key F3\nquit\n"), 0);
    EXPECT_EQ(beeps, (std::vector<uint32_t>{0x20, 0x20, 0x20, 0x20}));
    const auto status = Entries(*log, "screen1 status ");
    ASSERT_EQ(status.size(), 4u) << "F1 and UP, each when down and when up";
    // Only the first status line is checked against the resource text; the count above covers the
    // rest.
    EXPECT_EQ(status[0], "screen1 status " + plat::to_utf8(LoadResString(64392)));
    EXPECT_FALSE(log->has("screen1 soft 112"));
    EXPECT_FALSE(log->has("screen1 arrow 38 1"));
    EXPECT_FALSE(log->has("screen1 enter"));
    EXPECT_TRUE(log->has("screen1 soft 114")) << "activation released the lock";
}

TEST(ScreenBaseInApp, HelpTextsByHardware) {
    DeviceRoot root("celvane-sb-help");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    struct Case {
        uint32_t hardware;
        int kind;
        uint32_t title;  // 0: the custom help's empty title; ~0u: refused
        const char16_t* file;
    };
    // All bits set marks a case whose help must not open.
    constexpr uint32_t kRefused = ~0u;
    // Kind 7 opens custom.txt with an empty title for every hardware id. Hardware 6 refuses kind
    // 0, 0x205 refuses kind 1, and kind -1 is refused even on 0x207.
    const Case cases[] = {
        {0x207, 0, 64184, u"vna.txt"},
        {0x207, 1, 64185, u"specan.txt"},
        {0x207, 2, 64186, u"powermeter.txt"},
        {0x207, 7, 0, u"custom.txt"},
        {6, 0, kRefused, nullptr},
        {6, 1, 64185, u"specan.txt"},
        {6, 2, 64186, u"powermeter.txt"},
        {6, 7, 0, u"custom.txt"},
        {0x205, 0, 64184, u"vna.txt"},
        {0x205, 1, kRefused, nullptr},
        {0x205, 2, 64186, u"powermeter.txt"},
        {0x205, 7, 0, u"custom.txt"},
        {0x207, -1, kRefused, nullptr},
    };
    std::vector<std::string> failures;
    app.first->steps.push_back([&] {
        for (const Case& c : cases) {
            // The list of opened viewers is cleared before each case, so its size counts only the
            // viewers this call opened.
            app.hardwareId = c.hardware;
            app.helpViewers.clear();
            const uint32_t answer = app.first->ShowModeHelp(c.kind);
            const std::string name = std::to_string(c.hardware) + "/" + std::to_string(c.kind);
            // The answer must equal the hardware id in every case, whether the help opened or was
            // refused.
            if (answer != c.hardware) failures.push_back(name + " answer");
            if (c.title == kRefused) {
                if (!app.helpViewers.empty()) failures.push_back(name + " opened");
                continue;
            }
            if (app.helpViewers.size() != 1) {
                failures.push_back(name + " not opened");
                continue;
            }
            // A title id of 0 means an empty text, matching the custom help's empty title.
            const core::Text title = c.title ? LoadResString(c.title) : core::Text();
            if (app.helpViewers[0].first != title) failures.push_back(name + " title");
            if (app.helpViewers[0].second != u"\\FlashFX Disk\\Help\\" + std::u16string(c.file))
                failures.push_back(name + " file");
        }
        // This notice must be the only message of the run, and the check after the run compares it
        // with resource 64260.
        app.first->ShowQuickHelpNotice();
    });
    ASSERT_EQ(RunScript(app, root, kStep + "quit\n"), 0);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], LoadResString(64260));
}

TEST(ScreenBaseInApp, StatusPathBandwidthFlagPageHelpAndTheItemRing) {
    DeviceRoot root("celvane-sb-path");
    auto log = std::make_shared<Log>();
    PaneApp app(log);
    std::vector<const CSortedItem*> items;
    int count = -1;
    bool afterBandwidth = false, afterFrequency = true;
    core::Text help;
    app.first->steps.push_back([&] {
        CModeBase& s = *app.first;
        // Eleven pushes of the same id leave a count of 10, so the path holds at most ten entries.
        for (int i = 0; i < 11; ++i) s.PushStatusPath(1019, false);
        count = s.status_path()->GetCount();
        // The flag is true after pushing 808 with true and false again after pushing 63016 with
        // false, so each push sets it from its second argument.
        s.PushStatusPath(808, true);
        afterBandwidth = s.GetBandwidthFlag();
        s.PushStatusPath(63016, false);
        afterFrequency = s.GetBandwidthFlag();
        help = s.readout_panel()->GetRowCaption(5);
    });
    // The item ring over the application's item list.
    std::vector<const CSortedItem*> next, previous;
    app.first->steps.push_back([&] {
        CSortedItemList& list = app.GetSortedList();
        // Three items are added and then walked from the head by NextItem. The expected pointers
        // come from that same walk, so the checks do not depend on the list's sort order.
        for (const char16_t* name : {u"a", u"b", u"c"}) list.Add(new TestItem(name));
        for (CSortedItem* i = list.GetHead(); i; i = i->NextItem()) {
            // The ring wraps around: the item after the last is the head, and the item before the
            // head is the last. That gives next = {b, c, a} and previous = {c, a, b} in walk
            // order.
            next.push_back(app.first->GetNextItem(i));
            previous.push_back(app.first->GetPreviousItem(i));
        }
        items = {list.GetHead(), list.GetHead()->NextItem(),
                 list.GetHead()->NextItem()->NextItem()};
    });
    // The backlight keys with "BIO1:" closed: manual, level high (2).
    int labelId = 0, choice = -1, highlighted = -1;
    std::vector<bool> selected;
    core::Text custom;
    app.first->steps.push_back([&] {
        // The backlight keys are shown with argument 5, and the menu's highlighted key afterwards
        // is expected to be 5.
        app.first->ShowBacklightKeys(5);
        CSoftKeyMenu* menu = app.first->soft_key_menu();
        labelId = app.first->GetBacklightLabelId();
        choice = menu->Key(0)->GetChoiceIndex();
        // Of keys 1 to 4, only key 1 may be selected. Per the comment above, key 1 stands for the
        // high level.
        for (int k = 1; k <= 4; ++k) selected.push_back(menu->Key(k)->IsSelected());
        highlighted = menu->GetHighlighted();
        // Key 4's title is read whole, and is expected to be resource 1007 followed by a line
        // break and 2%.
        custom = menu->Key(4)->GetTitle();
    });
    // Three kSteps run the three queued steps in order: status path, item ring, then backlight
    // keys.
    ASSERT_EQ(RunScript(app, root, kStep + kStep + kStep + "quit\n"), 0);
    EXPECT_EQ(labelId, 999);
    EXPECT_EQ(choice, 1) << "manual";
    EXPECT_EQ(selected, (std::vector<bool>{true, false, false, false})) << "high marks key 1";
    EXPECT_EQ(highlighted, 5);
    EXPECT_EQ(custom, LoadResString(1007) + u"\n2%");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(next, (std::vector<const CSortedItem*>{items[1], items[2], items[0]}));
    EXPECT_EQ(previous, (std::vector<const CSortedItem*>{items[2], items[0], items[1]}));
    EXPECT_EQ(count, 10) << "an eleventh push is ignored";
    EXPECT_TRUE(afterBandwidth);
    EXPECT_FALSE(afterFrequency);
    EXPECT_EQ(help, LoadResString(kPageHelp)) << "the readout's help item shows the page's help";
}

}  // namespace
