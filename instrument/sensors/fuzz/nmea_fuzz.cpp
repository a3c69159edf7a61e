// libFuzzer target over the NMEA framer, checksum, parser and store: any
// byte stream, and any text handed straight to the parser. Whatever the
// reader hands on lies within its field's range: a fix's position, time and
// quality, and every satellite's number, elevation, azimuth and SNR.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "instrument/sensors/gps_receiver.h"
#include "instrument/sensors/nmea.h"

namespace {

// A value out of its range is a finding: the fuzzer stops on it.
void Require(bool held) {
    if (!held) std::abort();
}

bool Hemisphere(const CGeoCoordinate& c, char a, char b) {
    const char h = static_cast<char>(c.hemisphere & ~0x20);  // upper case
    return h == a || h == b;
}

void RequirePosition(const CGeoCoordinate& latitude, const CGeoCoordinate& longitude) {
    Require(latitude.degrees >= 0 && latitude.degrees <= kMaxLatitude);
    Require(longitude.degrees >= 0 && longitude.degrees <= kMaxLongitude);
    Require(Hemisphere(latitude, 'N', 'S') && Hemisphere(longitude, 'E', 'W'));
}

void RequireSatellites(const CGsvSentence& set) {
    Require(set.GetSatelliteCount() <= CGsvSentence::kMaxSatellites);
    for (const SatelliteRecord& s : set.Satellites()) {
        Require(s.prn >= 1 && s.prn <= kMaxPrn);
        Require(s.elevation <= kMaxElevation && s.azimuth <= kMaxAzimuth && s.snr <= kMaxSnr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGpsReceiver gps(nullptr);
    gps.OnBytes(static_cast<uint32_t>(size), data);
    CGgaSentence gga;
    CGsvSentence gsv;
    CRmcSentence rmc;
    Require(gps.GetGga(gga) == gga.HasFix());
    Require(gga.GetFixQuality() >= 0 && gga.GetFixQuality() <= int(kMaxFixQuality));
    if (gga.HasFix()) {
        RequirePosition(gga.Latitude(), gga.Longitude());
        Require(gga.GetTime() >= 0 && gga.GetTime() < 24 * 3600 + 1);
    }
    if (gps.GetGsv(gsv)) RequireSatellites(gsv);
    if (gps.GetRmc(rmc)) {
        (void)rmc.FormatDateTime();
        // A position is within range, or none (NaN).
        Require(std::isnan(rmc.GetLatitude()) || std::fabs(rmc.GetLatitude()) <= kMaxLatitude);
        Require(std::isnan(rmc.GetLongitude()) || std::fabs(rmc.GetLongitude()) <= kMaxLongitude);
    }
    char text[300];
    uint32_t length = 0, status = 0;
    gps.GetFixText(text, sizeof text, &length, &status);
    gps.GetFixText(text, 1, &length, &status);
    const std::string_view as_text(reinterpret_cast<const char*>(data), size);
    if (auto s = ParseNmeaSentence(as_text)) {
        if (s->GetKind() == CNmeaSentence::kGsv) {
            CGsvSentence set;
            RequireSatellites(static_cast<CGsvSentence&>(*s));
            set.Merge(static_cast<CGsvSentence&>(*s));
            set.Merge(static_cast<CGsvSentence&>(*s));
            RequireSatellites(set);
        }
    }
    return 0;
}
