/*
 * Builds the display texts of stored setups: frequency ranges, per-class summary lines, two forms
 * of local time stamp, file sizes and bandwidth names. Most words and formats come from resource
 * strings through LoadResString and FormatResString. Both time formatters break the time into
 * local parts and convert the hour to a 12-hour clock. No state is kept between calls.
 */
#include "dialogs/setup_texts.h"

#include <cstdio>

#include "core/frequency_range.h"
#include "core/params.h"
#include "core/res_string.h"
#include "core/units.h"
#include "files/meas_setup.h"
#include "files/setup_entry.h"
#include "files/setup_services.h"
#include "platform/text/utf.h"

namespace setup_texts {

namespace {

constexpr uint32_t kFirstMonthText = 483;  // January; December is 494
constexpr uint32_t kDateFormat = 495;      // "%02d-%s-%02d"
constexpr uint32_t kMorningText = 496, kAfternoonText = 497;
constexpr uint32_t kClockFormat = 1022;  // "%02d:%02d:%02d %s "
constexpr uint32_t kNumericDate = 149;   // "%02d/%02d/%04d": month, day, year
constexpr uint32_t kRbwLabel = 815, kVbwLabel = 816;
constexpr uint32_t kFirstRbwText = 899, kFirstVbwText = 897;
constexpr uint32_t kRbwCount = 9, kVbwCount = 11;
constexpr uint32_t kDecimals = 6;
constexpr uint64_t kKilo = 1024, kMega = 1048576;
constexpr uint64_t kKiloFrom = 1023, kMegaFrom = 1048575;

std::tm LocalParts(std::time_t time) {
    std::tm t{};
    localtime_r(&time, &t);
    return t;
}

int TwelveHour(int hour) {
    // Midnight reads 12 and 13 reads 1; 12 and 1–11 stay as they are.
    if (hour == 0) return 12;
    return hour > 12 ? hour - 12 : hour;
}

}  // namespace

core::Text FrequencyText(const std::optional<SetupFrequencySpan>& span) {
    if (!span) return {};
    // Each end is written in the unit of its own size; the start takes no
    // unit of its own only where it reads in the stop's (zero reads so in
    // any unit).
    const bool shared =
        span->start == 0 || FrequencyUnitIndex(span->start) == FrequencyUnitIndex(span->stop);
    return FormatValue(span->start, 0, false, !shared, true, kDecimals) + u"-" +
           FormatValue(span->stop, 0, false, true, true, kDecimals);
}

core::Text FormatTimeStamp(std::time_t time) {
    const std::tm t = LocalParts(time);
    // The hour is unpadded; minutes below 10 get a literal 0 before a one-digit field, so 00:05
    // reads "12:05AM".
    const char* format = t.tm_hour < 12 ? (t.tm_min < 10 ? "%d:0%1dAM" : "%d:%2dAM")
                                        : (t.tm_min < 10 ? "%d:0%1dPM" : "%d:%2dPM");
    core::Text text = core::FormatText(format, TwelveHour(t.tm_hour), t.tm_min);
    const std::string month =
        plat::to_utf8(LoadResString(kFirstMonthText + static_cast<uint32_t>(t.tm_mon)));
    return text + u"/" + FormatResString(kDateFormat, t.tm_mday, month.c_str(), t.tm_year + 1900);
}

core::Text FormatDateTime(std::time_t time) {
    const std::tm t = LocalParts(time);
    const std::string half =
        plat::to_utf8(LoadResString(t.tm_hour < 12 ? kMorningText : kAfternoonText));
    // tm_mon + 1 turns the zero-based month into 1–12, and tm_year + 1900 gives the full year.
    return FormatResString(kClockFormat, TwelveHour(t.tm_hour), t.tm_min, t.tm_sec, half.c_str()) +
           FormatResString(kNumericDate, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
}

core::Text FormatSize(uint64_t bytes, bool whole) {
    if (bytes < kKiloFrom) return core::FormatText("%d bytes", static_cast<int>(bytes));
    if (bytes < kMegaFrom) {
        // With whole set, the integer division drops the fraction first: 1536 bytes gives "1.0
        // Kbytes", while the float division gives "1.5 Kbytes".
        const double k = whole ? static_cast<double>(bytes / kKilo)
                               : static_cast<double>(static_cast<float>(bytes) / kKilo);
        return core::FormatText("%.1f Kbytes", k);
    }
    const double m = whole ? static_cast<double>(bytes / kMega)
                           : static_cast<double>(static_cast<float>(bytes) / kMega);
    return core::FormatText("%.1f Mbytes", m);
}

core::Text RbwText(uint32_t index) {
    // The bound check keeps the index inside the table's string ids; any other index gives empty
    // text.
    return index < kRbwCount ? LoadResString(kFirstRbwText + index) : core::Text();
}

core::Text VbwText(uint32_t index) {
    return index < kVbwCount ? LoadResString(kFirstVbwText + index) : core::Text();
}

core::Text VnaSummary(const ISetupEntry& entry) {
    // A named band is preferred; only without one is the frequency range shown.
    if (const ISetupBand* band = entry.GetSignalBand()) return band->GetName();
    return FrequencyText(entry.GetFrequencySpan());
}

core::Text SpecAnSummary(const ISetupEntry& entry) {
    core::Text text = VnaSummary(entry);
    // The comma is added only after a non-empty range or band name.
    if (!text.empty()) text += u", ";
    const std::optional<SetupBandwidths> bandwidths = entry.GetBandwidths();
    // Both labels are always written; without bandwidths their values are left empty.
    text += LoadResString(kRbwLabel) + u" ";
    if (bandwidths) text += RbwText(bandwidths->rbw_index);
    text += u", " + LoadResString(kVbwLabel) + u" ";
    if (bandwidths) text += VbwText(bandwidths->vbw_index);
    return text;
}

core::Text Summary(const ISetupEntry& entry) {
    // Only the network and spectrum analyzer classes have a summary; any other class gives empty
    // text.
    switch (entry.GetMeasurementClass()) {
        case CMeasSetup::kClassVna:
            return VnaSummary(entry);
        case CMeasSetup::kClassSa:
            return SpecAnSummary(entry);
        default:
            return {};
    }
}

}  // namespace setup_texts
