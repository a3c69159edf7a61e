/*
 * Builds the labels of the measurement screens' soft-key pages: each page function writes keys 0
 * to 7 of a CSoftKeyMenu from its arguments or a CMeasSetup, with key 7 the return key on every
 * page but the marker and frequency pages. Labels come from string-table ids through small helpers
 * in the unnamed namespace, or from text assembled here, and FillPlace puts a value into a table
 * pattern without using the pattern as a format. Where a caption may be too wide, a set of forms
 * goes to the menu's Fitting, which picks one for the key. The start, stop, centre and span keys
 * instead search for one resolution that fits all four keys together. The functions keep no state
 * between calls, so each call rewrites the keys it covers.
 */
#include "screens/measurement/page_labels.h"

#include <array>
#include <string_view>

#include "core/frequency_range.h"
#include "core/res_string.h"
#include "core/units.h"
#include "core/value_forms.h"
#include "files/meas_setup.h"
#include "screens/measurement/marker_search.h"
#include "widgets/soft_key_menu.h"

namespace page_labels {

namespace {
// Marker page.
constexpr uint32_t kIdSelectMarker = 1048, kIdMarker = 260, kIdMarkerToPeak = 274,
                   kIdPeakValley = 64444, kIdDelta = 720, kIdDeltaOn = 64248, kIdDeltaOff = 64249,
                   kIdMarkerDisplay = 64445, kIdMoreMarker = 1177, kIdThresholdLimit = 1052;
// Marker search page.
constexpr uint32_t kIdDetect = 64446, kIdPeak = 393, kIdValley = 706, kIdThreshold = 64447,
                   kIdPeakLeft = 64450, kIdPeakRight = 64451, kIdAllPeaks = 64318, kIdAllOff = 1051,
                   kIdToMin = 64319, kIdMinLeft = 64448, kIdMinRight = 64449, kIdAllMinima = 64313;
// Marker type page.
constexpr uint32_t kIdMarkerType = 1164, kIdIcon = 1165, kIdLine = 719, kIdAllIcons = 64452,
                   kIdAllLines = 64453, kIdReadoutPlace = 64454, kIdFirstPlace = 64218;
// Count of readout places offered. MarkerTypePage takes their names from kIdFirstPlace onward as
// consecutive string ids, so a table position outside 0..kPlaces-1 falls back to 0.
constexpr int kPlaces = 5;
// Signal tools and threshold alarm pages.
constexpr uint32_t kIdTone = 64378, kIdVolume = 64292, kIdToCentre = 278, kIdLimit = 681,
                   kIdUp = 704, kIdDown = 705, kIdAlarm = 1053;
// Detection, trace, averaging and attenuation pages.
constexpr std::array<uint32_t, 4> kDetectionIds = {836, 837, 791, 838};
// Detection mode value that key k stands for, paired with kDetectionIds by index: key 0 is mode 3
// and key 3 is mode 0. DetectionPage disables the key whose value equals the current mode.
constexpr std::array<int32_t, 4> kDetectionModes = {3, 2, 1, 0};
constexpr uint32_t kIdClearWrite = 61339, kIdMaxHold = 61337, kIdMinHold = 64457,
                   kIdAverageKey = 61338, kIdAverageReading = 833, kIdResetAverage = 179,
                   kIdWaterfall = 64358, kIdAverage = 800, kIdAverageCount = 832,
                   kIdAttenuation = 961, kIdAttenuationLevel = 61428, kIdAverageOff = 1124;
// Captions appended to the attenuation name on keys 0 to 4. Key 0 is automatic and keys 1 to 4
// follow kAttenuationLevels, so level index i sits on key i + 1.
constexpr std::array<const char16_t*, 5> kAttenuationChoices = {
    u"\nAuto\n", u"\n0 dB\n", u"\n10 dB\n", u"\n20 dB\n", u"\n30 dB\n"};
constexpr std::array<int, 4> kAttenuationLevels = {0, 10, 20, 30};
// Amplitude unit page: dBm, dBuV, dBmV, dBV, volts, watts.
constexpr std::array<uint32_t, 6> kUnitIds = {561, 823, 824, 825, 1044, 560};
// Waterfall page.
constexpr uint32_t kIdWaterfallTwo = 64359, kIdTimeStamp = 64490, kIdSaveWaterfall = 64491,
                   kIdRecallWaterfall = 64492, kIdClearRecalled = 64493;
// Frequency page.
constexpr uint32_t kIdStart = 229, kIdStop = 230, kIdCentre = 214, kIdSpan = 215, kIdZoomIn = 63014,
                   kIdZoomOut = 63015, kIdFreqList = 664, kIdStartValue = 64140,
                   kIdStopValue = 64141, kIdCentreValue = 64142, kIdSpanValue = 64165,
                   kIdWheelStep = 63011, kIdFullSpan = 1068, kIdListName = 64135, kIdChannel = 209;
// Names of at most this many characters keep their blanks in WrapListName.
constexpr size_t kListNameWrap = 10;
constexpr int kListNameBreaks = 2;

// Writes a string-table label on a key; `disabled` is how a page marks the present choice of a
// group.
void Text(CSoftKeyMenu& m, int key, uint32_t id, bool disabled = false) {
    m.SetKeyTextById(id, key, disabled, false);
}
void Text(CSoftKeyMenu& m, int key, const core::Text& text, bool disabled = false) {
    m.SetKeyText(text, key, disabled, false);
}
// Two-state key: the table label over On and Off, where index 0 names the first id passed (kOnId),
// so `on` true selects On.
void OnOff(CSoftKeyMenu& m, int key, uint32_t id, bool on) {
    m.SetKeyLabelById(id, key, kOnId, kOffId, on ? 0 : 1, false);
}
// Inclusive at both ends: Blank(m, 4, 6) clears keys 4, 5 and 6.
void Blank(CSoftKeyMenu& m, int from, int to) {
    for (int k = from; k <= to; ++k) Text(m, k, kBlankId);
}
// Up to two blanks of a long list name become line breaks.
core::Text WrapListName(core::Text name) {
    // Short names are returned as they are. Longer ones have their first two blanks turned into
    // line breaks and any later blanks kept, e.g. "Band One Low Edge" becomes three lines: Band,
    // One and Low Edge.
    if (name.size() <= kListNameWrap) return name;
    int breaks = 0;
    for (char16_t& c : name)
        if (c == u' ' && breaks < kListNameBreaks) {
            c = u'\n';
            ++breaks;
        }
    return name;
}

// The list key's caption: the title over the list name with up to two of
// its blanks as line breaks; where the key has not the height for those
// lines (a taller script), the name's words wrapped to the key's width on
// as few lines as they take.
core::ValueForms ListNameForms(const CSoftKeyMenu& m, int key, const core::Text& title,
                               const core::Text& name) {
    // The first form always exists, so Fitting has a caption even when the key has no readout box
    // to measure against.
    std::vector<core::Text> forms{FillPlace(title, WrapListName(name))};
    if (const CReadoutBox* box = m.Key(key)) {
        core::Text wrapped, line;
        size_t start = 0;
        // Greedy wrap over blank-separated words. The `<=` lets the last word be taken once `find`
        // reports npos, after which start passes the size and the loop ends. An empty name yields
        // one empty word and an empty value; doubled blanks yield empty words.
        while (start <= name.size()) {
            size_t end = name.find(u' ', start);
            if (end == core::Text::npos) end = name.size();
            const core::Text word = name.substr(start, end - start);
            start = end + 1;
            // The first word of a line goes in even if it alone is too wide. A later word joins
            // the line only if the joined text still fits, else the line is closed with a break:
            // if "Band One" fits but "Band One Low" does not, the lines become Band One and Low.
            if (line.empty())
                line = word;
            else if (box->LinesFit(line + u" " + word))
                line += u" " + word;
            else {
                wrapped += line + u"\n";
                line = word;
            }
        }
        // The last open line is added here, because the loop closes a line only when a word
        // overflows it.
        forms.push_back(FillPlace(title, wrapped + line));
    }
    return core::ValueForms(std::move(forms));
}
}  // namespace

// Copies the pattern a character at a time. At a '%' it skips flags, width, precision and l/h
// length letters, takes whatever character follows as the conversion, and emits `value` there for
// the first place only. E.g. "Avg %d" with "16" gives "Avg 16"; "%d of %d" with "3" gives "3 of ".
core::Text FillPlace(const core::Text& pattern, const core::Text& value) {
    core::Text out;
    bool filled = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        // A '%' that is the pattern's last character is copied as plain text.
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Flags, width and precision, then the conversion letter.
        size_t j = i + 1;
        while (j < pattern.size() && std::u16string_view(u" -+#0.0123456789").find(pattern[j]) !=
                                         std::u16string_view::npos)
            ++j;
        while (j < pattern.size() && (pattern[j] == u'l' || pattern[j] == u'h')) ++j;
        // A place cut off by the pattern's end is not a place. Only the '%' is copied here and the
        // scan resumes after it, so the characters that followed are copied too: a pattern ending
        // in "% 6" keeps all three.
        if (j >= pattern.size()) {
            out += c;
            continue;
        }
        if (!filled) out += value;
        filled = true;
        // Jumps to the conversion character; the loop's ++i then moves past it. Later places are
        // consumed the same way but, with `filled` set, emit nothing.
        i = j;
    }
    return out;
}

core::Text FillPlace(uint32_t pattern_id, const core::Text& value) {
    return FillPlace(LoadResString(pattern_id), value);
}

void MarkerPage(CSoftKeyMenu& m, int number, bool marker_on, bool delta_on) {
    core::Text select = LoadResString(kIdSelectMarker);
    // Numbers below 1 leave the plain caption; marker 3 adds a second line reading M3.
    if (number >= 1) select += core::FormatText("\nM%d", number);
    Text(m, 0, select);
    OnOff(m, 1, kIdMarker, marker_on);
    Text(m, 2, kIdMarkerToPeak);
    Text(m, 3, kIdPeakValley);
    // Delta uses its own pair of state ids rather than kOnId/kOffId; index 0 picks kIdDeltaOn.
    m.SetKeyLabelById(kIdDelta, 4, kIdDeltaOn, kIdDeltaOff, delta_on ? 0 : 1, false);
    Text(m, 5, kIdMarkerDisplay);
    Text(m, 6, kIdMoreMarker);
    Text(m, 7, kIdThresholdLimit);
}

void MarkerSearchPage(CSoftKeyMenu& m, const CMeasSetup& setup) {
    // Search mode 1 is valley search; any other value shows the peak labels.
    const bool valley = setup.GetMarkerSearchMode() == 1;
    m.SetKeyLabelById(kIdDetect, 0, kIdPeak, kIdValley, valley ? 1 : 0, false);
    // The threshold key is shown only for peak search. In peak mode it shows the setup's level
    // with the return-loss unit name and, on a second line, the absolute threshold marker_search
    // derives from the setup, in dBm, both with a sign column and one decimal.
    if (valley) {
        Text(m, 1, kBlankId);
    } else {
        const core::Text offset =
            core::FormatText("% 6.1f", setup.GetLevel()) + u" " + UnitName(UNIT_RETURN_LOSS);
        const core::Text absolute =
            core::FormatText("% 6.1f", marker_search::AbsolutePeakThreshold(setup)) + u" " +
            UnitName(UNIT_DBM);
        Text(m, 1, LoadResString(kIdThreshold) + offset + u"\n" + absolute);
    }
    Text(m, 2, valley ? kIdToMin : kIdMarkerToPeak);
    Text(m, 3, valley ? kIdMinLeft : kIdPeakLeft);
    Text(m, 4, valley ? kIdMinRight : kIdPeakRight);
    Text(m, 5, valley ? kIdAllMinima : kIdAllPeaks);
    Text(m, 6, kIdAllOff);
    Text(m, 7, kReturnId);
}

void MarkerTypePage(CSoftKeyMenu& m, int type, int table_position) {
    m.SetKeyLabelById(kIdMarkerType, 0, kIdIcon, kIdLine, type == 0 ? 0 : 1, false);
    Text(m, 1, kIdAllIcons);
    Text(m, 2, kIdAllLines);
    // Position 7 or -1 both show the first place's name.
    const int place = table_position >= 0 && table_position < kPlaces ? table_position : 0;
    Text(m, 3,
         LoadResString(kIdReadoutPlace) + u"\n" +
             LoadResString(kIdFirstPlace + static_cast<uint32_t>(place)));
    Blank(m, 4, 6);
    Text(m, 7, kReturnId);
}

void SignalToolsPage(CSoftKeyMenu& m, CMeasSetup& setup) {
    // The volume format's "%%" prints a literal percent sign after the number.
    OnOff(m, 0, kIdTone, setup.GetFSBeepMode());
    Text(m, 1, LoadResString(kIdVolume) + core::FormatText("\n%d%%", setup.GetVolumeType()));
    Text(m, 2, kIdToCentre);
    Blank(m, 3, 6);
    Text(m, 7, kReturnId);
}

void ThresholdAlarmPage(CSoftKeyMenu& m, const CMeasSetup& setup) {
    // Limit type 1 picks the upper limit and any other value the lower one; key 1's On/Off follows
    // whichever limit is picked.
    const bool up = setup.GetLimitType() == 1;
    m.SetKeyLabelById(kIdLimit, 0, kIdUp, kIdDown, up ? 0 : 1, false);
    OnOff(m, 1, kIdLimit, up ? setup.GetUpperLimitState() : setup.GetLowerLimitState());
    OnOff(m, 2, kIdAlarm, setup.GetLimitAlarm());
    Blank(m, 3, 6);
    Text(m, 7, kReturnId);
}

void DetectionPage(CSoftKeyMenu& m, int32_t detection) {
    // Keys 0 to 3 are the detection choices. The one whose mode equals `detection` is disabled; a
    // value matching none leaves all four enabled.
    for (size_t k = 0; k < kDetectionIds.size(); ++k)
        Text(m, static_cast<int>(k), kDetectionIds[k], kDetectionModes[k] == detection);
    Blank(m, 4, 6);
    Text(m, 7, kReturnId);
}

void TracePage(CSoftKeyMenu& m, const CMeasSetup& setup) {
    const int32_t hold = setup.GetPeakHoldMode();
    const bool averaging = setup.GetAveragingMode() != 0;
    // Clear-write is On only when no hold and no averaging is active; hold 1 and 2 light the max
    // and min hold keys, and the averaging key is independent of the hold mode.
    OnOff(m, 0, kIdClearWrite, hold == 0 && !averaging);
    OnOff(m, 1, kIdMaxHold, hold == 1);
    OnOff(m, 2, kIdMinHold, hold == 2);
    OnOff(m, 3, kIdAverageKey, averaging);
    const core::Text count = core::FormatText("%d", setup.GetAveragingCount());
    // The count goes into the pattern's first place through FillPlace, so the translated pattern
    // may put the number anywhere in its text.
    Text(m, 4, FillPlace(LoadResString(kIdAverageReading), count));
    Text(m, 5, kIdResetAverage);
    Text(m, 6, kIdWaterfall);
    Text(m, 7, kReturnId);
}

void AveragingPage(CSoftKeyMenu& m, const CMeasSetup& setup) {
    OnOff(m, 0, kIdAverage, setup.GetAveragingMode() != 0);
    const core::Text count = core::FormatText("%d", setup.GetAveragingCount());
    Text(m, 1, FillPlace(LoadResString(kIdAverageCount), count));
    Text(m, 2, kIdResetAverage);
    Blank(m, 3, 6);
    Text(m, 7, kReturnId);
}

void AttenuationPage(CSoftKeyMenu& m, const CMeasSetup& setup) {
    // Key 0 (automatic) is chosen when the mode is 0 or when the level is none of 0, 10, 20 or 30.
    // E.g. a nonzero mode with level 20 matches index 2 and disables key 3.
    int chosen = 0;
    if (setup.GetAttenuationMode() != 0) {
        const int level = static_cast<int>(setup.GetAttenuationLevel());
        for (size_t i = 0; i < kAttenuationLevels.size(); ++i)
            if (kAttenuationLevels[i] == level) chosen = static_cast<int>(i) + 1;
    }
    const core::Text name = LoadResString(kIdAttenuation);
    for (size_t k = 0; k < kAttenuationChoices.size(); ++k)
        Text(m, static_cast<int>(k), name + kAttenuationChoices[k], static_cast<int>(k) == chosen);
    Blank(m, 5, 6);
    Text(m, 7, kReturnId);
}

void AttenuationAveragePage(CSoftKeyMenu& m, const CMeasSetup& setup, int key) {
    Text(m, 0, kBlankId);
    // The level is truncated to an integer before it fills the pattern's place.
    const core::Text level = core::FormatText("%d", static_cast<int>(setup.GetAttenuationLevel()));
    m.SetKeyText(FillPlace(LoadResString(kIdAttenuationLevel), level), 1, false, key == 1);
    Text(m, 2, kBlankId);
    // Averaging mode 0 shows the off label; otherwise the averaging name and the count on one
    // line, separated by a blank.
    if (setup.GetAveragingMode() == 0)
        Text(m, 3, kIdAverageOff);
    else
        Text(m, 3, LoadResString(kIdAverage) + core::FormatText(" %d", setup.GetAveragingCount()));
    Blank(m, 4, 6);
    Text(m, 7, kReturnId);
}

void AmplitudeUnitPage(CSoftKeyMenu& m, int32_t unit) {
    // Stays -1, leaving every unit key enabled, when the unit belongs to none of the six keys.
    int chosen = -1;
    switch (unit) {
        case UNIT_DBM:
            chosen = 0;
            break;
        case UNIT_DBUV:
            chosen = 1;
            break;
        case UNIT_DBMV:
            chosen = 2;
            break;
        case UNIT_DBV:
            chosen = 3;
            break;
        default:
            // Volts and watts each cover a span of the unit enum, so every scaled form from the
            // UNIT_FV or UNIT_FW end to the UNIT_KV or UNIT_KW end maps to its one key; this
            // relies on those spans being contiguous.
            if (unit >= int32_t{UNIT_FV} && unit <= int32_t{UNIT_KV}) chosen = 4;
            if (unit >= int32_t{UNIT_FW} && unit <= int32_t{UNIT_KW}) chosen = 5;
            break;
    }
    for (size_t k = 0; k < kUnitIds.size(); ++k)
        Text(m, static_cast<int>(k), kUnitIds[k], static_cast<int>(k) == chosen);
    Text(m, 6, kBlankId);
    Text(m, 7, kReturnId);
}

void WaterfallPage(CSoftKeyMenu& m, int32_t mode, bool time_stamps) {
    // Mode 0 is off; then the time-stamp key and keys 4 to 6 are blanked and only the waterfall
    // switch stays.
    const bool off = mode == 0;
    OnOff(m, 0, kIdWaterfall, !off);
    // The second waterfall key is On only for mode 2.
    OnOff(m, 1, kIdWaterfallTwo, mode == 2);
    if (off)
        Text(m, 2, kBlankId);
    else
        OnOff(m, 2, kIdTimeStamp, time_stamps);
    Text(m, 3, kBlankId);
    Text(m, 4, off ? kBlankId : kIdSaveWaterfall);
    Text(m, 5, off ? kBlankId : kIdRecallWaterfall);
    Text(m, 6, off ? kBlankId : kIdClearRecalled);
    Text(m, 7, kReturnId);
}

// FrequencyForms gives several forms of the value and the menu's Fitting picks among them for this
// key.
core::Text KeyFrequency(const CSoftKeyMenu& menu, int key, uint64_t hz) {
    return menu.Fitting(FrequencyForms(hz, true), key);
}

namespace {
// Key order on the page: start, stop, centre, span, matching the order PlaceKeyCaptions reads the
// range in.
constexpr std::array<uint32_t, 4> kRangeNames = {kIdStart, kIdStop, kIdCentre, kIdSpan};
constexpr std::array<uint32_t, 4> kRangeValueIds = {kIdStartValue, kIdStopValue, kIdCentreValue,
                                                    kIdSpanValue};
constexpr size_t kPlaceKeys = 4;  // start, stop, centre and span

// The captions of the start, stop, centre and span keys (`chosen` the one
// being entered, its name then a colon): their values with one resolution,
// the finest at which every caption fits its key, each value rounded once,
// as the readout row shows the four. The value and its unit share a line
// where some resolution fits so; else the unit stands under the digits that
// tell the values apart.
std::array<core::Text, kPlaceKeys> PlaceKeyCaptions(const CSoftKeyMenu& m,
                                                    const CFrequencyRange& range, int chosen) {
    const std::array<uint64_t, kPlaceKeys> hertz = {range.GetStart(), range.GetStop(),
                                                    range.GetCentre(), range.GetSpan()};
    // Each entry holds the four values at one resolution. The first entry whose captions all fit
    // wins, so the entries' order sets the preference.
    const std::vector<std::vector<core::Text>> levels = FrequencyRowForms(hertz, true);
    const auto caption = [&](size_t k, core::Text value, bool unit_below) {
        // Putting the unit below turns the value's last blank into a line break, so "433.92 MHz"
        // becomes 433.92 over MHz; a value without a blank stays on one line.
        if (const size_t blank = value.rfind(u' '); unit_below && blank != core::Text::npos)
            value[blank] = u'\n';
        // The chosen key shows its name, a colon and the value on the next line; the others fill
        // their value pattern's place.
        return static_cast<int>(k) == chosen ? LoadResString(kRangeNames[k]) + u":\n" + value
                                             : FillPlace(LoadResString(kRangeValueIds[k]), value);
    };
    const auto captions = [&](const std::vector<core::Text>& level, bool unit_below) {
        std::array<core::Text, kPlaceKeys> out;
        for (size_t k = 0; k < kPlaceKeys; ++k) out[k] = caption(k, level[k], unit_below);
        return out;
    };
    // Every resolution is tried with the unit inline before any is tried with the unit below, so
    // an inline caption at a coarser resolution beats a two-line one at a finer resolution.
    for (bool unit_below : {false, true})
        for (const std::vector<core::Text>& level : levels) {
            std::array<core::Text, kPlaceKeys> out = captions(level, unit_below);
            bool all = true;
            // A key without a readout box does not stop a level from being taken.
            for (size_t k = 0; k < kPlaceKeys && all; ++k)
                if (const CReadoutBox* box = m.Key(static_cast<int>(k)))
                    all = box->LinesFit(out[k]);
            if (all) return out;
        }
    // When nothing fits, the last level with the unit below is used anyway so the keys still get
    // captions.
    return captions(levels.back(), true);
}
}  // namespace

void FrequencyPage(CSoftKeyMenu& m, const CMeasSetup& setup, int key, const core::Text& list_name,
                   bool channel_key) {
    const auto& kNames = kRangeNames;
    const CFrequencyRange* range = setup.GetFrequencyRange();
    // With a key 0 to 3, all four captions are still worked out, so this key gets the resolution
    // the whole row would use; only that key is written.
    if (range && key >= 0 && key < static_cast<int>(kNames.size())) {
        Text(m, key, PlaceKeyCaptions(m, *range, key)[static_cast<size_t>(key)]);
        return;
    }
    // Without a range there are no values: keys 0 to 3 show only their names, and keys 4 to 6 zoom
    // in, zoom out and the frequency list.
    if (!range) {
        for (size_t k = 0; k < kNames.size(); ++k) Text(m, static_cast<int>(k), kNames[k]);
        Text(m, 4, kIdZoomIn);
        Text(m, 5, kIdZoomOut);
        Text(m, 6, kIdFreqList);
    } else {
        const std::array<core::Text, kPlaceKeys> places = PlaceKeyCaptions(m, *range, -1);
        for (size_t k = 0; k < kPlaceKeys; ++k) Text(m, static_cast<int>(k), places[k]);
        // Key 4 shows the wheel step under its name, shortened to fit the key by KeyFrequency.
        Text(m, 4, LoadResString(kIdWheelStep) + u"\n" + KeyFrequency(m, 4, range->GetStep()));
        Text(m, 5, kIdFullSpan);
        // With a list name, key 6 shows whichever of ListNameForms' captions the menu finds
        // fitting.
        if (list_name.empty())
            Text(m, 6, kIdFreqList);
        else
            Text(m, 6, m.Fitting(ListNameForms(m, 6, LoadResString(kIdListName), list_name), 6));
    }
    // Key 7 is written on every path except the single-key return above.
    Text(m, 7, channel_key ? kIdChannel : kBlankId);
}

}  // namespace page_labels
