#include "instrument/sensors/nmea.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/text/number_text.h"

namespace {

constexpr size_t kMaxFields = 21;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kMinutesPerDegree = 60.0;
constexpr int kFirstSatelliteField = 4;
constexpr int kFieldsPerSatellite = 4;
constexpr double kMaxFormattedTime = 1e9;
constexpr double kHoursPerDay = 24, kMinutesPerHour = 60, kSecondsAfterLeap = 61;
// An altitude lies between the deepest sea floor and the edge of space.
constexpr double kLowestAltitude = -11000.0, kHighestAltitude = 100000.0;
constexpr int kMonths = 12;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A number from a field; 0 when the field holds none.
double Number(std::string_view field) {
    const std::optional<plat::NumberPrefix> n = plat::parse_number_prefix(field);
    return n ? n->value : 0;
}

// A field of whole digits within [low, high]; an empty field is `empty`.
// Anything else (a sign, a fraction, letters, a value out of its range) is
// no reading of the field.
std::optional<uint32_t> Ranged(std::string_view field, uint32_t low, uint32_t high,
                               std::optional<uint32_t> empty) {
    if (field.empty()) return empty;
    if (field.size() > 9 || !std::all_of(field.begin(), field.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    uint32_t value = 0;
    for (char c : field) value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A count or angle field; out-of-range text gives 0 or the largest count.
uint32_t Unsigned(std::string_view field) {
    const double v = Number(field);
    if (!(v > 0)) return 0;
    return v >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v);
}

std::string_view Field(const std::vector<std::string_view>& fields, size_t i) {
    return i < fields.size() ? fields[i] : std::string_view{};
}

// A height field: its value, valid only when the field holds one within the
// heights a receiver can be at.
CDoubleValue Height(std::string_view field) {
    const double v = Number(field);
    return {v, !field.empty() && v >= kLowestAltitude && v <= kHighestAltitude};
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "mm/dd/20yy" of a ddmmyy field; empty when the field is no calendar day.
std::string CalendarDate(std::string_view d) {
    if (d.size() != 6 || !AllDigits(d)) return {};
    const int day = (d[0] - '0') * 10 + (d[1] - '0');
    const int month = (d[2] - '0') * 10 + (d[3] - '0');
    const int year = 2000 + (d[4] - '0') * 10 + (d[5] - '0');
    if (month < 1 || month > kMonths || day < 1) return {};
    static constexpr int kDays[kMonths] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

}  // namespace

double CGeoCoordinate::Signed() const {
    const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(hemisphere)));
    return h == 'S' || h == 'W' ? -degrees : degrees;
}

double CGeoCoordinate::Radians() const {
    return Signed() * kRadiansPerDegree;
}

std::vector<std::string_view> SplitNmeaFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= text.size() && fields.size() < kMaxFields; ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == '*') {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

double ParseNmeaTime(std::string_view f) {
    if (f.size() < 4) return 0;
    if (!AllDigits(f.substr(0, 4))) return kNone;
    const double hours = Number(f.substr(0, 2));
    const double minutes = Number(f.substr(2, 2));
    const double seconds = Number(f.substr(4));
    if (hours >= kHoursPerDay || minutes >= kMinutesPerHour || !(seconds >= 0) ||
        !(seconds < kSecondsAfterLeap))
        return kNone;
    return hours * 3600 + minutes * 60 + seconds;
}

CGeoCoordinate ParseNmeaCoordinate(std::string_view value, std::string_view hemisphere,
                                   double max_degrees) {
    CGeoCoordinate c;
    // An empty or one-character field carries no position.
    if (value.size() < 2) return c;
    const size_t point = value.find('.');
    const size_t end = point == std::string_view::npos ? value.size() : point;
    const size_t split = end >= 2 ? end - 2 : 0;
    const double whole = Number(value.substr(0, split));
    const double minutes = Number(value.substr(split));
    c.degrees = whole + minutes / kMinutesPerDegree;
    c.hemisphere = hemisphere.empty() ? 0 : hemisphere[0];
    // The hemisphere is one of the two letters of the coordinate's axis.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c.hemisphere)));
    const bool latitude = max_degrees <= kMaxLatitude;
    const bool named = hemisphere.size() == 1 &&
                       (latitude ? letter == 'N' || letter == 'S' : letter == 'E' || letter == 'W');
    if (!named || !(whole >= 0) || !(minutes >= 0) || !(minutes < kMinutesPerDegree) ||
        !(c.degrees <= max_degrees))
        c.degrees = kNone;
    return c;
}

CGgaSentence::CGgaSentence(const std::vector<std::string_view>& f) : CNmeaSentence(kGga) {
    time_ = ParseNmeaTime(Field(f, 1));
    latitude_ = ParseNmeaCoordinate(Field(f, 2), Field(f, 3), kMaxLatitude);
    longitude_ = ParseNmeaCoordinate(Field(f, 4), Field(f, 5), kMaxLongitude);
    // A quality no receiver gives is no fix.
    fix_quality_ = static_cast<int>(Ranged(Field(f, 6), 0, kMaxFixQuality, 0).value_or(0));
    satellites_ = static_cast<int>(std::min<uint32_t>(Unsigned(Field(f, 7)), INT_MAX));
    hdop_ = Number(Field(f, 8));
    altitude_ = Height(Field(f, 9));
    geoid_ = Height(Field(f, 11));
    // A fix whose position is out of range is no fix.
    if (std::isnan(latitude_.degrees) || std::isnan(longitude_.degrees) || std::isnan(time_))
        fix_quality_ = 0;
}

bool CGgaSentence::HasFix() const {
    return fix_quality_ >= kFirstFixQuality && fix_quality_ <= kLastFixQuality;
}

CGsvSentence::CGsvSentence(const std::vector<std::string_view>& f) : CNmeaSentence(kGsv) {
    messages_ = Unsigned(Field(f, 1));
    number_ = Unsigned(Field(f, 2));
    in_view_ = static_cast<int>(std::min<uint32_t>(Unsigned(Field(f, 3)), INT_MAX));
    // The checksum is the last field; satellite fields stand before it.
    const size_t data_fields = f.empty() ? 0 : f.size() - 1;
    for (size_t i = kFirstSatelliteField;
         i + 1 <= data_fields && satellites_.size() < kMaxSatellites; i += kFieldsPerSatellite) {
        if (Field(f, i).empty()) continue;
        // A record with a field out of its range is no satellite. A
        // receiver leaves the angles and the signal empty for a satellite
        // it does not track.
        const auto prn = Ranged(Field(f, i), 1, kMaxPrn, std::nullopt);
        const auto elevation = Ranged(Field(f, i + 1), 0, kMaxElevation, 0);
        const auto azimuth = Ranged(Field(f, i + 2), 0, kMaxAzimuth, 0);
        const auto snr = Ranged(Field(f, i + 3), 0, kMaxSnr, 0);
        if (!prn || !elevation || !azimuth || !snr) continue;
        satellites_.push_back({*prn, *elevation, *azimuth, *snr});
    }
}

bool CGsvSentence::AddSatellite(const SatelliteRecord& s) {
    if (GetSatelliteCount() >= kMaxSatellites) return false;
    satellites_.push_back(s);
    return true;
}

bool CGsvSentence::Merge(const CGsvSentence& m) {
    const bool follows = m.number_ == number_ + 1 && m.messages_ == messages_ && !complete_;
    if (m.number_ == 1) {
        *this = CGsvSentence();
        messages_ = m.messages_;
        in_view_ = m.in_view_;
    } else if (!follows || number_ == 0) {
        Clear();
        return false;
    }
    if (m.messages_ == 0 || m.number_ > m.messages_) {
        Clear();
        return false;
    }
    number_ = m.number_;
    for (const auto& s : m.satellites_) AddSatellite(s);
    complete_ = number_ == messages_;
    return complete_;
}

CRmcSentence::CRmcSentence(const std::vector<std::string_view>& f) : CNmeaSentence(kRmc) {
    time_ = ParseNmeaTime(Field(f, 1));
    status_ = Field(f, 2).empty() ? 0 : Field(f, 2)[0];
    latitude_ = ParseNmeaCoordinate(Field(f, 3), Field(f, 4), kMaxLatitude);
    longitude_ = ParseNmeaCoordinate(Field(f, 5), Field(f, 6), kMaxLongitude);
    speed_ = Number(Field(f, 7));
    course_ = Number(Field(f, 8));
    date_ = CalendarDate(Field(f, 9));
}

std::string CRmcSentence::FormatDateTime() const {
    if (!std::isfinite(time_)) return date_;
    const double t = std::clamp(time_, 0.0, kMaxFormattedTime);
    const int hours = static_cast<int>(t / 3600);
    const int minutes = static_cast<int>((t - hours * 3600.0) / 60);
    const double seconds = t - hours * 3600.0 - minutes * 60.0;
    char text[48];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d:", hours, minutes);
    const std::string time = text + plat::format_number("%05.2f", seconds);
    return date_.empty() ? time : date_ + " " + time;
}

std::unique_ptr<CNmeaSentence> ParseNmeaSentence(std::string_view text) {
    const auto fields = SplitNmeaFields(text);
    if (fields.empty()) return nullptr;
    if (fields[0] == "$GPGGA") return std::make_unique<CGgaSentence>(fields);
    if (fields[0] == "$GPGSV") return std::make_unique<CGsvSentence>(fields);
    if (fields[0] == "$GPRMC") return std::make_unique<CRmcSentence>(fields);
    return nullptr;
}
