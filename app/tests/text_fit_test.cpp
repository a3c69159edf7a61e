// Every text the screens show fits its box, in English and in Mandarin: each
// soft-key page, menu-key caption, readout caption, title and clock format,
// measured with the font its widget draws it in against the widget's own
// rectangles, with the fonts of the device image. The spectrum analyzer is
// also walked with the longest values its fields show: there every text,
// values included, fits its box and no two texts cover one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/language.h"
#include "app/tests/app_test_support.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "core/value_forms.h"
#include "instrument/measurement.h"
#include "language/tests/language_test_support.h"
#include "platform/text/utf.h"
#include "screens/measurement_base.h"
#include "screens/power/power_meter_mode.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/specan_settings.h"
#include "screens/specan/tests/screen_services_stub.h"
#include "screens/system/mode_select_mode.h"
#include "screens/system/setup_mode.h"
#include "screens/system/tools_mode.h"
#include "screens/vna/vna_mode.h"
#include "widgets/draw_panel.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/title_bar.h"
#include "widgets/widget_services.h"

namespace {

namespace fs = std::filesystem;

// The screens the check walks. A screen joins the check here, with one
// entry: how it is made and how it shows each of its measurement functions
// (its title names the function). The check itself shows every menu key and
// every soft-key page (0..73) of each screen under each function, the clock
// in every format and the graph's title in every level unit, in English and
// in Mandarin.
struct ScreenUnderCheck {
    const char* name;
    std::function<std::unique_ptr<CModeBase>()> make;
    // Makes each measurement function current in turn with its title shown,
    // calling `look` after each.
    std::function<void(CModeBase&, const std::function<void()>& look)> functions;
    // A pane of the screen's own beside the common ones (may be null).
    std::function<const CScreenWidget*(const CModeBase&)> own_pane = nullptr;
    // Shows a soft-key page's labels (null: as a measurement screen does).
    std::function<void(CModeBase&, int page)> show_page = nullptr;
};

// A measurement screen shows a page's labels with no key highlighted.
void ShowMeasurementPage(CModeBase& screen, int page) {
    static_cast<CMeasurementBase&>(screen).ShowSoftKeys(page, -1);
}

// A screen without measurement functions has its one state.
void OneState(CModeBase&, const std::function<void()>& look) {
    look();
}

// The functions of a screen that keeps them as its chain of measurements.
template <class Screen>
void EachMeasurement(CModeBase& base, const std::function<void()>& look) {
    auto& screen = static_cast<Screen&>(base);
    for (CMeasurement* m = screen.GetFirstMeasurement(); m; m = m->GetNext()) {
        screen.SetCurrentMeasurement(m, screen.GetSetup());
        screen.ShowTitle();
        look();
    }
}

// The power meter's functions are its sensor families: each sensor type
// with menus of its own is attached in turn, and its title shown.
void EachSensor(CModeBase& base, const std::function<void()>& look) {
    auto& screen = static_cast<CPowerMeterMode&>(base);
    for (int type : {1, 2, 3, 5, 15, 6, 18, 19, 20, 21}) {
        screen.AttachSensor(type);
        screen.PostKeyEvent(power_events::kSensorFound, 0);
        look();
    }
    screen.EnterWaitState();
    look();
}

// The spectrum analyzer also shows each trigger mode: the sweep page's
// trigger key names it.
void EachMeasurementAndTrigger(CModeBase& base, const std::function<void()>& look) {
    EachMeasurement<CSpecAnMode>(base, look);
    CMeasSetup* setup = base.GetSetup();
    ASSERT_NE(setup, nullptr);
    const int32_t kept = setup->GetTriggerMode();
    for (int32_t mode = 0; mode < 6; ++mode) {
        ASSERT_TRUE(setup->SetTriggerMode(mode)) << mode;
        look();
    }
    setup->SetTriggerMode(kept);
}

// The network analyzer also shows a recalled gain trace with its own
// calibration, gain and DC bias.
void EachVnaMeasurementAndRecall(CModeBase& base, const std::function<void()>& look) {
    EachMeasurement<CVnaMode>(base, look);
    auto& screen = static_cast<CVnaMode&>(base);
    CMeasurement* gain = screen.MeasurementOfType(vna::kGain);
    ASSERT_NE(gain, nullptr);
    screen.SetCurrentMeasurement(gain, screen.GetSetup());
    const std::vector<float> points(2 * CVnaMode::kMaxPoints, -20.0f);
    screen.LoadRecalledTrace(points.data(), CVnaMode::kMaxPoints);
    VnaTraceValues values;
    values.calibration_type = 7;
    values.two_port_avg_gain = -88.8f;
    values.two_port_bias = true;
    values.two_port_bias_current = 8.88;
    screen.ReceiveVnaValues(values);
    screen.ShowRecalledTrace(0);
    screen.UpdateSweepReadout(true);
    screen.ShowAverageGain(0);
    look();
    screen.ResetHoldState();
}

const std::vector<ScreenUnderCheck>& ScreensUnderCheck() {
    static const std::vector<ScreenUnderCheck> screens = {
        {"spectrum analyzer", [] { return std::make_unique<CSpecAnMode>(nullptr); },
         EachMeasurementAndTrigger},
        {"network analyzer", [] { return std::make_unique<CVnaMode>(nullptr); },
         EachVnaMeasurementAndRecall},
        {"power meter", [] { return std::make_unique<CPowerMeterMode>(nullptr, nullptr); },
         EachSensor,
         [](const CModeBase& s) -> const CScreenWidget* {
             return static_cast<const CPowerMeterMode&>(s).GetReadout();
         }},
        {"setup manager", [] { return std::make_unique<CSetupMode>(); }, OneState, nullptr,
         [](CModeBase& screen, int page) {
             static_cast<CSetupMode&>(screen).ShowPageLabels(page);
         }},
        // Its help page comes with menu key 6, which the check presses.
        {"mode selection", [] { return std::make_unique<CModeSelectMode>(); }, OneState, nullptr,
         [](CModeBase& screen, int page) {
             if (page == 0) screen.ShowSoftKeys();
         }},
        // The backlight page with the custom level in its edit state.
        {"tools", [] { return std::make_unique<CToolsMode>(); }, OneState, nullptr,
         [](CModeBase& screen, int page) {
             static_cast<CToolsMode&>(screen).ShowSoftKeys(
                 page, page == CToolsMode::kBacklightPage ? 4 : -1);
         }},
    };
    return screens;
}

// The spectrum analyzer with the limit test result a sweep leaves.
class SpecAnWithResults : public CSpecAnMode {
  public:
    using CSpecAnMode::CSpecAnMode;
    void ShowLimitResult(bool failed) {
        {
            ScopedLock guard(*this);
            m_UpperLimitOn = true;
            m_UpperFailed = failed;
        }
        ShowLimitTestResult();
        ShowMeasurementResult(true);
        ShowUpperLimitLabel();
    }
};

// What the application gives the screens: a unit with every instrument,
// the backlight's custom level and sensor gain at their widest values.
class FitScreenServices : public StubScreenServices {
  public:
    using StubScreenServices::StubScreenServices;
    uint32_t GetHardwareId() const override { return 0x207; }
    int GetBacklightLevel(bool custom) override { return custom ? 100 : 2; }
    int GetSensorGain() override { return -250; }
};

// What the application gives the widgets: the language's face and the
// clock's format.
class FitWidgetServices : public IWidgetServices {
  public:
    std::u16string face = kDefaultWidgetFace;
    uint32_t time_format = kTimeFormatTimeFirst;
    std::u16string GetFontFace2() const override { return face; }
    uint32_t GetTimeFormat() const override { return time_format; }
    int ShowMessage(const core::Text&, uint32_t) override { return kMessageOk; }
};

// The string ids a shown text came from, for the report: the ids whose text
// is the whole text, else those of its lines.
class IdFinder {
  public:
    explicit IdFinder(const std::map<uint32_t, std::u16string>& table) {
        for (const auto& [id, text] : table) ids_[LoadResString(id)].insert(id);
    }
    std::string Of(const core::Text& text) const {
        std::set<uint32_t> found = Find(text);
        if (found.empty()) {
            size_t start = 0;
            while (start <= text.size()) {
                const size_t end = text.find(u'\n', start);
                const auto line = text.substr(start, end == text.npos ? text.npos : end - start);
                const auto ids = Find(line);
                found.insert(ids.begin(), ids.end());
                if (end == text.npos) break;
                start = end + 1;
            }
        }
        if (found.empty()) return "composed text";
        std::string out = "id";
        for (uint32_t id : found) out += " " + std::to_string(id);
        return out;
    }

  private:
    std::set<uint32_t> Find(const core::Text& text) const {
        auto it = ids_.find(text);
        return it == ids_.end() ? std::set<uint32_t>{} : it->second;
    }
    std::map<core::Text, std::set<uint32_t>> ids_;
};

using text_overlap::Quoted;

// Whether a value text reads `exact`: the unit named `unit` follows its
// number (after a blank or none), and the number, in fixed or exponent
// form, is the exact value rounded to the digits it shows, never 0 for a
// watt, volt or frequency value that is not. `slack` (relative) allows for a
// conversion's single-precision factors. Empty when it reads true, else what
// it reads.
std::string ReadsTrue(const core::Text& shown, double exact, const core::Text& unit, double slack,
                      bool zero_is_false = true) {
    const std::string text = plat::to_utf8(shown);
    size_t end = 0;
    while (end < text.size() &&
           std::string_view("+-0123456789.e").find(text[end]) != std::string_view::npos)
        ++end;
    const std::string number = text.substr(0, end);
    std::string rest = text.substr(end);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    const std::string what = Quoted(shown) + " for " + std::to_string(exact) + " ";
    if (rest != plat::to_utf8(unit)) return what + "has no unit " + plat::to_utf8(unit);
    if (number.empty()) return what + "has no number";
    const size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    const size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(number.substr(e + 1));
    const double read = std::stod(number);
    const double half = 0.5 * std::pow(10.0, exponent - decimals);
    if (std::fabs(read - exact) > half * (1 + 1e-9) + std::fabs(exact) * slack)
        return what + "is not the value rounded to its digits";
    if (zero_is_false && read == 0.0 && exact != 0.0) return what + "reads 0";
    return {};
}

// The unit a frequency is shown in and the frequency in it.
std::pair<core::Text, double> FrequencyInItsUnit(uint64_t hz) {
    static constexpr uint32_t kUnitIds[] = {887, 685, 686, 687};
    int unit = 0;
    double value = static_cast<double>(hz);
    while (unit < 3 && value >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    return {LoadResString(kUnitIds[unit]), value};
}

// A level of `dbm` in a unit, at 50 ohm, from its closed form.
double LevelIn(double dbm, uint32_t unit) {
    const double watts = std::pow(10.0, dbm / 10.0) / 1000.0;
    const double volts = std::sqrt(50.0 * watts);
    switch (unit) {
        case UNIT_DBM:
            return dbm;
        case UNIT_DBUV:
            return 20.0 * std::log10(volts * 1e6);
        case UNIT_DBMV:
            return 20.0 * std::log10(volts * 1e3);
        case UNIT_DBV:
            return 20.0 * std::log10(volts);
        default:
            break;
    }
    if (unit >= UNIT_FW && unit <= UNIT_KW)
        return watts / std::pow(1000.0, static_cast<int>(unit) - static_cast<int>(UNIT_W));
    return volts / std::pow(1000.0, static_cast<int>(unit) - static_cast<int>(UNIT_V));
}

// The drawn text of a widget's part named `where`.
std::optional<core::Text> DrawnAt(const CScreenWidget* widget, const std::string& where) {
    if (!widget) return std::nullopt;
    DrawnTexts texts;
    widget->CollectTexts(texts);
    for (const DrawnText& t : texts)
        if (t.where == where) return t.text;
    return std::nullopt;
}

class TextFit : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(lang_test::LayOutImage(root_.path()));
        IWidgetServices::set_current(&widget_services_);
    }
    void TearDown() override {
        IScreenServices::set_current(nullptr);
        IWidgetServices::set_current(nullptr);
        graph_.reset();
        binding_.Free();
    }

    void BindLanguage(int32_t id) {
        UiFonts fonts;
        ASSERT_TRUE(binding_.Load(id, false, fonts)) << "language " << id;
        widget_services_.face = fonts.large.face;
        language_ = id == kLanguageMandarin ? "Mandarin" : "English";
        table_ = lang_test::ReadTable(id == kLanguageMandarin
                                          ? lang_test::SourceDir() / "language/strings-zh.tsv"
                                          : lang_test::SourceDir() / "core/strings/strings.tsv");
        ids_ = std::make_unique<IdFinder>(table_);
    }

    // Measures every text of the screen's panes and of the graph; each
    // overflow is reported once, with where it was seen first.
    void Look(const CModeBase& screen, const std::string& state) {
        const std::pair<const char*, const CScreenWidget*> panes[] = {
            {"title bar", screen.file_label_panel()},
            {"soft keys", screen.soft_key_menu()},
            {"menu keys", screen.menu_key_panel()},
            {"readout", screen.readout_panel()},
            {"draw panel", screen.draw_panel()},
            {"graph", graph_.get()},
            {"main readout", own_pane_ ? own_pane_(screen) : nullptr},
        };
        DrawnTexts shown;
        for (const auto& [pane, widget] : panes) {
            if (!widget) continue;
            DrawnTexts texts;
            widget->CollectTexts(texts);
            for (DrawnText& t : texts) {
                // Captions, titles and the clock; the readout values only
                // when the walk has filled them with their longest values,
                // else they are readings of the moment.
                if (t.text.empty() || !(t.caption || whole_)) continue;
                t.where = std::string(pane) + " " + t.where;
                shown.push_back(t);
                const TextOverflow o = MeasureOverflow(t);
                if (o.Fits()) continue;
                if (!reported_.insert(language_ + t.where + plat::to_utf8(t.text)).second) continue;
                std::ostringstream line;
                line << language_ << ", " << screen_name_ << " (" << state << "), " << t.where
                     << ": " << ids_->Of(t.text) << " " << Quoted(t.text);
                if (o.width > 0) line << " is " << o.width << " px too wide";
                if (o.height > 0)
                    line << (o.width > 0 ? " and " : " is ") << o.height << " px too tall";
                failures_.push_back(line.str());
            }
        }
        if (!whole_) return;
        for (const text_overlap::Overlap& o : text_overlap::FindOverlaps(shown)) {
            const std::string what = text_overlap::Describe(shown, o);
            if (!reported_.insert(language_ + what).second) continue;
            failures_.push_back(language_ + ", " + screen_name_ + " (" + state + "), " + what);
        }
    }

    // The clock's widest texts: each month at the longest hours, in both
    // formats.
    void LookAtClock(CModeBase& screen) {
        CClockPanel* clock = screen.file_label_panel()->GetClock();
        ASSERT_NE(clock, nullptr);
        for (uint32_t format : {kTimeFormatTimeFirst, 0u}) {
            widget_services_.time_format = format;
            for (uint16_t month = 1; month <= 12; ++month)
                for (uint16_t hour : {0, 10, 12, 23}) {
                    plat::SystemTime t{};
                    t.year = 2028;
                    t.month = month;
                    t.day = 28;
                    t.hour = hour;
                    t.minute = 58;
                    t.second = 58;
                    clock->SetFixedTime(t);
                    Look(screen, "clock format " + std::to_string(format));
                }
        }
        clock->SetFixedTime(std::nullopt);
        widget_services_.time_format = kTimeFormatTimeFirst;
    }

    // The graph's title and level labels at the highest and lowest reference
    // level in every level unit a screen offers; watts and volts come in the
    // decade that suits the level, as the screens choose it.
    void LookAtGraph(const CModeBase& screen) {
        for (uint32_t offered : {UNIT_DBM, UNIT_DBUV, UNIT_DBMV, UNIT_DBV, UNIT_W, UNIT_V})
            for (double dbm : {20.0, -120.0}) {
                const double watts = ConvertPowerUnit(dbm, UNIT_W, UNIT_DBM);
                const uint32_t unit = AutoScaleUnit(watts, offered);
                graph_->SetReferenceLevel(watts, unit, 10);
                Look(screen, "unit " + plat::to_utf8(UnitName(unit)));
            }
    }

    void Walk(const ScreenUnderCheck& entry) {
        screen_name_ = entry.name;
        own_pane_ = entry.own_pane;
        // The application's graph panel, shared by the screens.
        graph_ = std::make_unique<CGraphPanel>(1, 0);
        graph_->Create(nullptr, 0, 30, 705, 455, 18, 90, scheme_.get());
        FitScreenServices services(graph_.get());
        IScreenServices::set_current(&services);
        std::unique_ptr<CModeBase> screen = entry.make();
        screen->OnCreate(nullptr, nullptr, 0, scheme_.get());
        int function = 0;
        entry.functions(*screen, [&] {
            const std::string state = "function " + std::to_string(++function) + ", ";
            Look(*screen, state + "title");
            for (int k = 0; k < CModeBase::kMenuKeyCount; ++k) {
                screen->OnKeyEvent(VK_F13 + static_cast<uint32_t>(k), 1);
                screen->OnKeyEvent(VK_F13 + static_cast<uint32_t>(k), 0);
                Look(*screen, state + "menu key " + std::to_string(k + 1));
            }
            for (int page = 0; page < CModeBase::kPageCount; ++page) {
                (entry.show_page ? entry.show_page : ShowMeasurementPage)(*screen, page);
                Look(*screen, state + "page " + std::to_string(page));
            }
        });
        EXPECT_GT(function, 0) << entry.name << " shows no function";
        LookAtClock(*screen);
        LookAtGraph(*screen);
        screen.reset();
        IScreenServices::set_current(nullptr);
    }

    // The spectrum analyzer with its fields at their longest values: every
    // channel width and spacing at each of the longest frequencies, the
    // threshold above the trace with its limit test passed and failed, the
    // waterfall beside the graph with its time stamps, a long setup name.
    void WalkWithLongestValues() {
        screen_name_ = "spectrum analyzer";
        whole_ = true;
        graph_ = std::make_unique<CGraphPanel>(1, 0);
        graph_->Create(nullptr, 0, 30, 705, 455, 18, 90, scheme_.get());
        FitScreenServices services(graph_.get());
        IScreenServices::set_current(&services);
        SpecAnWithResults screen(nullptr);
        screen.OnCreate(nullptr, nullptr, 0, scheme_.get());
        CSAMeasSetup* setup = screen.GetSASetup();
        ASSERT_NE(setup, nullptr);
        screen.file_label_panel()->SetSetupName(u"WWWWWWWWWWWW");
        setup->SetLimitType(1);
        setup->SetUpperLimitState(true);
        ASSERT_TRUE(setup->SetWaterfallMode(2));
        graph_->SetWaterfallTimeStamp(true);
        const auto pages = [&](const std::string& state) {
            for (int page = 0; page < CModeBase::kPageCount; ++page) {
                screen.ShowSoftKeys(page, -1);
                Look(screen, state + "page " + std::to_string(page));
            }
        };
        for (bool failed : {false, true}) {
            const std::string result = failed ? "limit failed, " : "limit passed, ";
            for (uint64_t hz : text_overlap::LongestFrequencies()) {
                setup->SetChannelWidth(hz);
                setup->SetAdjChannelWidth(hz);
                setup->SetCenterDistance(hz);
                screen.ShowLimitResult(failed);
                pages(result + std::to_string(hz) + " Hz, ");
            }
            int function = 0;
            for (CMeasurement* m = screen.GetFirstMeasurement(); m; m = m->GetNext()) {
                screen.SetCurrentMeasurement(m, screen.GetSetup());
                screen.ShowTitle();
                screen.ShowLimitResult(failed);
                pages(result + "function " + std::to_string(++function) + ", ");
            }
        }
        screen.SetCurrentMeasurement(screen.GetFirstMeasurement(), screen.GetSetup());
        LookAtLevelsAndFrequencies(screen);
        whole_ = false;
        IScreenServices::set_current(nullptr);
    }

    // The power meter with its offsets at their longest values, typed into
    // the offset entries of page 57 as a user types them: the input offset
    // at -100.0 and at 100.0 dB, the match offset at 100 dB (shown as the
    // loss it stands for), on the keys and in each sensor family's readout,
    // with readings that the offsets move to femtowatts and terawatts.
    void WalkPowerOffsets() {
        screen_name_ = "power meter";
        whole_ = true;
        own_pane_ = [](const CModeBase& s) -> const CScreenWidget* {
            return static_cast<const CPowerMeterMode&>(s).GetReadout();
        };
        graph_.reset();
        FitScreenServices services(nullptr);
        IScreenServices::set_current(&services);
        CPowerMeterMode screen(nullptr, nullptr);
        screen.OnCreate(nullptr, nullptr, 0, scheme_.get());
        auto typed = std::make_shared<float>(0.0f);
        screen.SetEntries(std::make_unique<TypedEntry>(typed));
        const core::Text labels[] = {LoadResString(61276), LoadResString(61277),
                                     LoadResString(2638), LoadResString(2639)};
        for (int type : {1, 2, 3, 5, 15, 6, 18, 19, 20, 21}) {
            screen.AttachSensor(type);
            screen.PostKeyEvent(power_events::kSensorFound, 0);
            for (float input : {-100.0f, 100.0f}) {
                // Menu key 3: page 57; then each offset key with the value.
                screen.OnKeyEvent(VK_F13 + 2, 1);
                screen.OnKeyEvent(VK_F13 + 2, 0);
                for (int key = 0; key < CModeBase::kKeysPerPage; ++key) {
                    const core::Text caption = screen.Caption(57, key).text;
                    const bool input_key =
                        caption.starts_with(labels[0]) || caption.starts_with(labels[2]);
                    const bool match_key =
                        caption.starts_with(labels[1]) || caption.starts_with(labels[3]);
                    if (!input_key && !match_key) continue;
                    *typed = input_key ? input : 100.0f;
                    screen.OnKeyEvent(VK_F1 + static_cast<uint32_t>(key), 1);
                    screen.OnKeyEvent(VK_F1 + static_cast<uint32_t>(key), 0);
                }
                const std::string state = "sensor type " + std::to_string(type) +
                                          ", input offset " + std::to_string(int(input));
                Look(screen, state + ", page 57");
                LookAtReadings(screen, state);
            }
        }
        EXPECT_FLOAT_EQ(screen.GetReadout()->GetValues().coupling_offset, -100.0f);
        whole_ = false;
        own_pane_ = nullptr;
        IScreenServices::set_current(nullptr);
    }
    // The readout with readings at the sensor's zero, of a few milliwatts
    // and of two hundred watts (moved 100 dB down or up by the offset), in
    // watts and in dBm, under each display key of page 55.
    void LookAtReadings(CPowerMeterMode& screen, const std::string& state) {
        for (int unit_key : {0, 1}) {
            Press(screen, VK_F13 + 1);
            Press(screen, VK_F1 + static_cast<uint32_t>(unit_key));
            for (int key = 0; key < CModeBase::kKeysPerPage; ++key) {
                Press(screen, VK_F13);
                Press(screen, VK_F1 + static_cast<uint32_t>(key));
                for (float watts : {1.0001e-5f, 0.00777f, 222.2f}) {
                    // The sensor took its command: its readings count again.
                    screen.Fields().configuring = false;
                    screen.UpdateMeasurement(Reading(watts));
                    Look(screen, state + (unit_key ? ", dBm" : ", watts") + ", page 55 key " +
                                     std::to_string(key + 1) + ", " + std::to_string(watts) + " W");
                }
            }
        }
    }
    static void Press(CModeBase& screen, uint32_t key) {
        screen.OnKeyEvent(key, 1);
        screen.OnKeyEvent(key, 0);
    }
    // A sensor's reading of `watts` average with a peak 1.76 dB above, a
    // burst of the same, the load 20 dB below, and the longest figures of
    // temperature, CCDF, crest and duty cycle.
    static PowerReading Reading(float watts) {
        PowerReading r{};
        r[0] = -88.8f;
        r[1] = watts;
        r[2] = -88.8f;
        r[3] = watts;
        r[4] = watts * 0.01f;
        r[5] = watts * 1.5f;
        r[6] = 10000.0f;  // the filter the screen sent
        r[7] = 88.8f;
        r[8] = 1.5f;
        r[9] = 88.8f;
        return r;
    }
    // The number entry answering what the walk types.
    class TypedEntry : public IPowerEntries {
      public:
        explicit TypedEntry(std::shared_ptr<float> value) : value_(std::move(value)) {}
        std::optional<float> Number(uint32_t, float, float, float) override { return *value_; }

      private:
        std::shared_ptr<float> value_;
    };
    // Every level unit, chosen by its key, with the offset at both ends and
    // between, the reference at the highest and lowest level the offset
    // allows: the amplitude page's keys, the graph's title and scale and the
    // readout rows, each value reading true in the digits shown. Then the
    // frequencies with the most digits: a GHz centre and stop, a centre an
    // up arrow moved off its round value.
    void LookAtLevelsAndFrequencies(CSpecAnMode& screen) {
        CSAMeasSetup* setup = screen.GetSASetup();
        constexpr int kAmplitudePage = 9;
        for (int key = 0; key < 6; ++key)
            for (double offset :
                 {-CMeasSetup::kMaxAmplitudeOffset, -23.4, CMeasSetup::kMaxAmplitudeOffset})
                for (double dbm :
                     {specan::MinReferenceDbm(offset), specan::MinReferenceDbm(offset) + 0.01,
                      specan::MaxReferenceDbm(offset) - 0.01, specan::MaxReferenceDbm(offset),
                      -70.01, 19.99}) {
                    screen.OnUnitsMenuKey(key);
                    setup->SetAmplitudeOffset(offset);
                    setup->SetReferenceLevel(ConvertPowerUnit(dbm, UNIT_W, UNIT_DBM));
                    screen.OnReferenceChanged();
                    screen.ShowSoftKeys(kAmplitudePage, -1);
                    const std::string state = "unit key " + std::to_string(key + 1) + ", offset " +
                                              std::to_string(offset) + " dB, reference " +
                                              std::to_string(dbm) + " dBm";
                    Look(screen, state);
                    CheckLevelTexts(screen, state);
                }
        setup->SetAmplitudeOffset(0);
        CFrequencyRange* range = setup->GetFrequencyRange();
        ASSERT_NE(range, nullptr);
        for (uint64_t centre : {2'999'999'999ull, 940'028'368ull, 3'333'333'333ull}) {
            for (uint64_t span : {1'000ull, 20'000'000ull, 600'000'000ull}) {
                range->SetCentre(centre, true);
                range->SetSpan(span, true);
                screen.UpdateSweepReadout(true);
                screen.ShowSoftKeys(0, -1);
                const std::string state = "centre " + std::to_string(centre) + " Hz, span " +
                                          std::to_string(span) + " Hz";
                Look(screen, state);
                CheckFrequencyTexts(screen, state);
            }
        }
    }

    // A value check of the walk that failed: what was shown, and where.
    void Expect(const std::string& problem, const std::string& state, const std::string& where) {
        if (problem.empty() || !reported_.insert(language_ + where + problem).second) return;
        failures_.push_back(language_ + ", " + screen_name_ + " (" + state + "), " + where + ": " +
                            problem);
    }

    // The reference level reads true, rounded once to the digits shown, with
    // its unit: on its key, in the graph's title and on the scale's labels.
    void CheckLevelTexts(CSpecAnMode& screen, const std::string& state) {
        const CSAMeasSetup* setup = screen.GetSASetup();
        const auto unit = static_cast<uint32_t>(setup->GetMeasureUnit());
        const double dbm = 10.0 * std::log10(setup->GetReferenceLevel(false) * 1000.0);
        const double exact = LevelIn(dbm, unit);
        const core::Text name = UnitName(unit);
        // The decade factors of the conversion are single-precision values.
        constexpr double kSlack = 1e-6;
        const bool linear =
            (unit >= UNIT_FW && unit <= UNIT_KW) || (unit >= UNIT_FV && unit <= UNIT_KV);
        if (const auto key = DrawnAt(screen.soft_key_menu(), "box 2 caption")) {
            const size_t line = key->find(u'\n');
            Expect(line == core::Text::npos
                       ? Quoted(*key) + " has no value"
                       : ReadsTrue(key->substr(line + 1), exact, name, kSlack, linear),
                   state, "reference level key");
        }
        const core::Text caption = u" " + LoadResString(982);
        if (const auto title = DrawnAt(graph_.get(), "title")) {
            Expect(title->ends_with(caption)
                       ? ReadsTrue(title->substr(0, title->size() - caption.size()), exact, name,
                                   kSlack, linear)
                       : Quoted(*title) + " lacks its caption",
                   state, "graph title");
        }
        const double scale = setup->GetReferenceStepping();
        for (int k = 0; k < 10; ++k) {
            const auto label = DrawnAt(graph_.get(), "level label " + std::to_string(k + 1));
            if (!label) continue;
            const double level = linear ? exact * k / 10.0 : exact - (10 - k) * scale;
            Expect(ReadsTrue(*label, level, u"", kSlack, linear && k > 0), state,
                   "level label " + std::to_string(k + 1));
        }
    }

    // The frequencies of the readout row and of the frequency page's keys
    // read true, rounded once to the digits shown, with their units.
    void CheckFrequencyTexts(CSpecAnMode& screen, const std::string& state) {
        const CFrequencyRange* range = screen.GetSASetup()->GetFrequencyRange();
        const uint64_t row[] = {range->GetStart(), range->GetSpan(), range->GetCentre(),
                                range->GetStop()};
        for (int c = 0; c < 4; ++c) {
            const auto [unit, exact] = FrequencyInItsUnit(row[c]);
            const auto value = DrawnAt(screen.readout_panel()->GetCell(0, c), "value");
            Expect(value ? ReadsTrue(*value, exact, unit, 0) : "no value", state,
                   "frequency row, column " + std::to_string(c + 1));
        }
        const uint64_t keys[] = {range->GetStart(), range->GetStop(), range->GetCentre(),
                                 range->GetSpan()};
        for (int k = 0; k < 4; ++k) {
            const auto [unit, exact] = FrequencyInItsUnit(keys[k]);
            const auto key =
                DrawnAt(screen.soft_key_menu(), "box " + std::to_string(k + 1) + " caption");
            // The value follows the key's name; its unit may stand on a line
            // of its own, read as after a blank.
            const size_t line = key ? key->find(u'\n') : core::Text::npos;
            core::Text value = line == core::Text::npos ? core::Text() : key->substr(line + 1);
            std::ranges::replace(value, u'\n', u' ');
            Expect(line == core::Text::npos ? "no value" : ReadsTrue(value, exact, unit, 0), state,
                   "frequency key " + std::to_string(k + 1));
        }
    }

    std::string Report() const {
        std::string out;
        for (const auto& f : failures_) out += f + "\n";
        return out;
    }

    app_test::DeviceRoot root_{"celvane-text-fit"};
    FitWidgetServices widget_services_;
    std::unique_ptr<CGraphPanel> graph_;
    std::unique_ptr<CColorScheme> scheme_ = CreateColorScheme(1);
    LanguageBinding binding_;
    std::string language_;
    std::string screen_name_;
    std::function<const CScreenWidget*(const CModeBase&)> own_pane_;
    std::map<uint32_t, std::u16string> table_;
    std::unique_ptr<IdFinder> ids_;
    std::set<std::string> reported_;
    std::vector<std::string> failures_;
    // Values are measured too, and texts that cover one another reported.
    bool whole_ = false;
};

TEST_F(TextFit, EveryScreenTextFitsItsBoxInEnglishAndMandarin) {
    // The image's Tahoma is the face the layouts were made for.
    ASSERT_EQ(plat::resolve_face(u"Tahoma"), fs::canonical(root_.system() / "Tahoma.ttf"));
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        BindLanguage(language);
        for (const ScreenUnderCheck& entry : ScreensUnderCheck()) Walk(entry);
    }
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts do not fit:\n" << Report();
}

TEST_F(TextFit, SpectrumAnalyzerShowsItsLongestValuesWholeInEnglishAndMandarin) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        BindLanguage(language);
        WalkWithLongestValues();
    }
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts do not show whole:\n" << Report();
}

TEST_F(TextFit, PowerMeterShowsItsLongestOffsetsWholeInEnglishAndMandarin) {
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        BindLanguage(language);
        WalkPowerOffsets();
    }
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " texts do not show whole:\n" << Report();
}

// The decimal text of `digits` (a whole number) over 10^`point` rounded half
// up to `decimals` decimals, by hand: the digit after the last one kept
// decides, and a carry runs left through the nines.
std::string RoundedDecimal(std::string digits, int point, int decimals) {
    if (static_cast<int>(digits.size()) <= point) digits.insert(0, point + 1 - digits.size(), '0');
    const size_t keep = digits.size() - static_cast<size_t>(point - decimals);
    const bool up = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
    for (size_t i = digits.size(); up && i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            break;
        }
        digits[i] = '0';
        if (i == 0) digits.insert(0, 1, '1');
    }
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    return digits;
}

// A value in a field of every width: the field shows the first of the value's
// forms, as the test computes them, that its width holds, down to the width
// of the shortest, in each language's font.
TEST_F(TextFit, AValueShowsRoundedOnceToTheDigitsItsFieldHolds) {
    struct Case {
        core::ValueForms value;
        std::vector<std::string> forms;  // most digits first
    };
    std::vector<Case> cases;
    {
        Case stop{FrequencyForms(3'000'000'499, true), {}};
        for (int d = 9; d >= 0; --d)
            stop.forms.push_back(RoundedDecimal("3000000499", 9, d) + " GHz");
        cases.push_back(stop);
    }
    for (double sign : {1.0, -1.0})
        for (int e : {25, -25}) {
            const std::string minus = sign < 0 ? "-" : "",
                              exponent = "e" + std::to_string(e) + " W";
            cases.push_back({LevelForms(sign * std::pow(10.0, e), UNIT_W, true, true),
                             {minus + "1.000" + exponent, minus + "1.00" + exponent,
                              minus + "1.0" + exponent, minus + "1" + exponent}});
        }
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        BindLanguage(language);
        for (const Case& c : cases) {
            const plat::Font font = plat::Font::create_point(100, WidgetFontFace());
            const auto width = [&](const std::string& t) {
                return font.text_extent(plat::from_utf8(t)).cx;
            };
            for (int w = width(c.forms.back()); w <= width(c.forms.front()) + 2; ++w) {
                // A blank label leaves the cell's whole width to the value.
                CTextWidget cell(CTextWidget::kSplitNarrow);
                cell.Create(nullptr, 0, 0, w, 16, 1, 100, scheme_.get());
                cell.SetTexts(u"", c.value);
                const auto shown = DrawnAt(&cell, "value");
                const auto want = std::find_if(c.forms.begin(), c.forms.end(),
                                               [&](const std::string& f) { return width(f) <= w; });
                ASSERT_NE(want, c.forms.end());
                if (shown && plat::to_utf8(*shown) == *want) continue;
                failures_.push_back(
                    language_ + ", a field " + std::to_string(w) + " px wide shows " +
                    (shown ? Quoted(*shown) : std::string("nothing")) + " for " + *want);
            }
        }
    }
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " values read wrong:\n" << Report();
}

// A long setup name the user typed, of letters beyond ASCII, in the title
// bar of the spectrum and network analyzers: the bar draws its start, an
// ellipsis and its true end, wholly inside the bar and left of the status
// icon, in English and in Mandarin.
TEST_F(TextFit, ALongSetupNameShowsItsStartAndEndLeftOfTheStatusIcon) {
    // Fifty characters of a start, then the end the bar must show.
    const std::vector<core::Text> starts = {
        u"Überwachung Nordturm Ost – Sektor Ä/Ö/Ü Kanäle Süd ",
        u"Site 02 North Tower Sweep VNA Wideband Ärger Öl Übung",
        u"北塔站点扫描频谱分析仪设置一号北塔站点扫描频谱分析仪设置二号"
        u"北塔站点扫描频谱分析仪设置三号北塔站点扫描",
    };
    for (int32_t language : {kLanguageEnglish, kLanguageMandarin}) {
        BindLanguage(language);
        StubScreenServices services;
        IScreenServices::set_current(&services);
        const std::pair<const char*, std::unique_ptr<CModeBase>> screens[] = {
            {"spectrum analyzer", std::make_unique<CSpecAnMode>(nullptr)},
            {"network analyzer", std::make_unique<CVnaMode>(nullptr)}};
        for (const auto& [screen_name, screen] : screens) {
            screen->OnCreate(nullptr, nullptr, 0, scheme_.get());
            CFileLabelPanel* bar = screen->file_label_panel();
            ASSERT_NE(bar, nullptr);
            const int icon_left = bar->StatusIconRect().left;
            for (const core::Text& start : starts) {
                ASSERT_GE(start.size(), 50u);
                const core::Text name = start.substr(0, 50) + u"1234567890";
                const std::string what = language_ + ", " + screen_name + ", " + Quoted(name);
                bar->SetSetupName(name);
                DrawnTexts texts;
                bar->GetSetupWidget()->CollectTexts(texts);
                ASSERT_EQ(texts.size(), 2u);
                const DrawnText& value = texts[1];
                const size_t dots = value.text.find(u'\u2026');
                const bool whole_ends = dots != core::Text::npos && dots > 0 &&
                                        name.starts_with(value.text.substr(0, dots)) &&
                                        name.ends_with(value.text.substr(dots + 1)) &&
                                        dots + 1 < value.text.size();
                if (!whole_ends) failures_.push_back(what + " shows " + Quoted(value.text));
                if (!MeasureOverflow(value).Fits() || value.box.right > icon_left)
                    failures_.push_back(what + " runs past its box or under the status icon");
                // What the widget draws: its text's pixels end left of the
                // icon, and the bar's icon leaves them alone.
                plat::Bitmap picture = plat::Bitmap::create(800, 30, plat::RGB(1, 2, 3));
                plat::Dc dc(picture);
                bar->GetSetupWidget()->Draw(dc);
                const COLORREF ink = bar->GetSetupWidget()->ValueItem()->textColor;
                int rightmost = -1;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 800; ++x)
                        if (picture.pixel(x, y) == ink) rightmost = std::max(rightmost, x);
                if (rightmost < 0 || rightmost >= icon_left)
                    failures_.push_back(what +
                                        " draws its text up to x = " + std::to_string(rightmost) +
                                        ", the icon starts at " + std::to_string(icon_left));
            }
        }
        IScreenServices::set_current(nullptr);
    }
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " names do not show whole:\n" << Report();
}

// The check sees an overflow: a text of its own, longer than any key,
// measured in the key's box. The key itself shows the caption shortened to
// its width, with an ellipsis.
TEST_F(TextFit, ALongCaptionIsReportedWithItsOverflow) {
    BindLanguage(kLanguageEnglish);
    StubScreenServices services;
    IScreenServices::set_current(&services);
    CSpecAnMode screen(nullptr);
    screen.OnCreate(nullptr, nullptr, 0, scheme_.get());
    const core::Text caption = u"Frequency Frequency";
    screen.soft_key_menu()->SetKeyText(caption, 2, false, false);
    DrawnTexts texts;
    screen.soft_key_menu()->CollectTexts(texts);
    const auto key = std::find_if(texts.begin(), texts.end(),
                                  [](const DrawnText& t) { return t.where == "box 3 caption"; });
    ASSERT_NE(key, texts.end());
    EXPECT_EQ(key->text.back(), u'\u2026') << plat::to_utf8(key->text);
    EXPECT_TRUE(MeasureOverflow(*key).Fits()) << plat::to_utf8(key->text);
    DrawnText whole = *key;
    whole.text = caption;
    const TextOverflow o = MeasureOverflow(whole);
    EXPECT_GT(o.width, 0) << "the whole caption is wider than the key";
}

// The check sees texts over one another: a key's caption drawn again a few
// pixels aside covers it, beside the key it does not; a blank covers nothing.
TEST_F(TextFit, TextsOverOneAnotherAreFoundAndBlanksAreNot) {
    BindLanguage(kLanguageEnglish);
    StubScreenServices services;
    IScreenServices::set_current(&services);
    CSpecAnMode screen(nullptr);
    screen.OnCreate(nullptr, nullptr, 0, scheme_.get());
    screen.soft_key_menu()->SetKeyText(u"Centre", 0, false, false);
    DrawnTexts texts;
    screen.soft_key_menu()->CollectTexts(texts);
    ASSERT_FALSE(texts.empty());
    const DrawnText key = texts.front();
    const plat::Rect ink = text_overlap::InkRect(key);
    ASSERT_FALSE(ink.empty());
    EXPECT_TRUE(key.box.left <= ink.left && ink.right <= key.box.right) << "centred in its key";
    struct Case {
        int dx, dy;
        const char16_t* other;
        size_t overlaps;
    };
    for (const Case& c : {Case{3, 2, u"Centre", 1}, Case{key.box.width(), 0, u"Centre", 0},
                          Case{0, 0, u"   ", 0}}) {
        DrawnText moved = key;
        moved.box = key.box.offset(c.dx, c.dy);
        moved.text = c.other;
        const auto found = text_overlap::FindOverlaps({key, moved});
        EXPECT_EQ(found.size(), c.overlaps) << c.dx << "," << c.dy;
        if (!found.empty()) {
            EXPECT_EQ(found[0].common, ink.intersect(text_overlap::InkRect(moved)));
        }
    }
}

}  // namespace
