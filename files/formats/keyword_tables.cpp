#include "files/formats/keyword_tables.h"

#include <cstring>
#include <span>
#include <unordered_map>

namespace files::tag {

namespace {

struct Row {
    std::u16string_view key;
    int32_t id;
};

// VNA levels table: 10 rows.
constexpr Row kVnaLevelsTable[] = {
    {u"maximum level", 171},      {u"minimum level", 172}, {u"gain maximum level", 177},
    {u"gain minimum level", 178}, {u"offset", 173},        {u"match type", 174},
    {u"measurement class", 179},  {u"name", 180},          {u"Has Calibration", 182},
    {u"1port measure unit", 222},
};

// Power table: 24 rows.
constexpr Row kPowerTable[] = {
    {u"measurement class", 5},
    {u"measurement id", 6},
    {u"creation date", 10},
    {u"change date", 11},
    {u"file save date", 12},
    {u"setup label", 13},
    {u"setup location", 14},
    {u"operator", 15},
    {u"notes", 16},
    {u"factory setting", 98},
    {u"Copyright", 76},
    {u"external power sensor", 158},
    {u"display flags", 159},
    {u"current filter", 160},
    {u"element type", 161},
    {u"forward/reflected 10:1 ratio", 162},
    {u"forward scale", 163},
    {u"reflected scale", 164},
    {u"ccdf limit", 165},
    {u"input offset", 166},
    {u"match offset", 167},
    {u"duty cycle", 168},
    {u"forward code", 169},
    {u"reflected code", 170},
};

// Structure table: 33 rows.
constexpr Row kStructureTable[] = {
    {u"head", 1},
    {u"/head", 2},
    {u"body", 3},
    {u"/body", 4},
    {u"band", 31},
    {u"/band", 35},
    {u"marker", 36},
    {u"/marker", 44},
    {u"limit", 52},
    {u"/limit", 53},
    {u"cable", 60},
    {u"/cable", 66},
    {u"html", 84},
    {u"/html", 85},
    {u"trigger", 103},
    {u"/trigger", 104},
    {u"bandwidth", 105},
    {u"/bandwidth", 106},
    {u"segment", 137},
    {u"/segment", 138},
    {u"trace entry", 140},
    {u"/trace entry", 141},
    {u"antenna", 153},
    {u"/antenna", 157},
    {u"serial number", 181},
    {u"unit serial number", 211},
    {u"rf module serial number", 212},
    {u"App revision", 7},
    {u"file type", 22},
    {u"DSP revision", 8},
    {u"FPGA revision", 9},
    {u"title", 23},
    {u"subtitle", 24},
};

// General table: 12 rows.
constexpr Row kGeneralTable[] = {
    {u"measurement class", 5}, {u"measurement id", 6},  {u"creation date", 10},
    {u"change date", 11},      {u"file save date", 12}, {u"setup label", 13},
    {u"setup location", 14},   {u"operator", 15},       {u"notes", 16},
    {u"factory setting", 98},  {u"Copyright", 76},      {u"setup file revision", 186},
};

// Setup table: 117 rows.
constexpr Row kSetupTable[] = {
    {u"frequency start", 17},
    {u"frequency stop", 18},
    {u"frequency center", 19},
    {u"frequency span", 20},
    {u"amplitude offset", 25},
    {u"data points", 26},
    {u"data sweep", 27},
    {u"amplitude start", 28},
    {u"amplitude stop", 29},
    {u"amplitude units", 30},
    {u"band name", 32},
    {u"band start", 33},
    {u"band stop", 34},
    {u"band span", 50},
    {u"band center", 51},
    {u"marker label", 40},
    {u"marker id", 42},
    {u"marker type", 37},
    {u"marker state", 38},
    {u"current marker", 39},
    {u"marker delta", 41},
    {u"marker delta index", 43},
    {u"upper limit state", 56},
    {u"upper limit value", 55},
    {u"lower limit state", 58},
    {u"lower limit value", 57},
    {u"limit alarm", 59},
    {u"power output", 68},
    {u"cable name", 61},
    {u"cable dielectric", 62},
    {u"cable loss feet", 64},
    {u"cable loss meter", 65},
    {u"cable loss 450", 224},
    {u"cable loss 824", 225},
    {u"cable loss 894", 226},
    {u"cable loss 960", 227},
    {u"cable loss 1000", 228},
    {u"cable loss 1700", 229},
    {u"cable loss 1920", 230},
    {u"cable loss 2000", 231},
    {u"cable loss 2500", 232},
    {u"dtf unit", 67},
    {u"cable type", 69},
    {u"dtf start", 70},
    {u"dtf stop", 71},
    {u"dtf smooth", 72},
    {u"dtf vp", 73},
    {u"full power scale", 74},
    {u"reflected power scale", 75},
    {u"if immunity", 63},
    {u"power limit", 86},
    {u"power offset", 87},
    {u"power filter", 88},
    {u"power measure", 89},
    {u"power unit", 90},
    {u"resolution bandwidth", 91},
    {u"resolution bandwidth mode", 92},
    {u"video bandwidth", 93},
    {u"video bandwidth mode", 94},
    {u"reference level", 95},
    {u"db reference level", 96},
    {u"resolution level", 97},
    {u"attenuation level", 99},
    {u"averages", 83},
    {u"preamp level", 101},
    {u"attenuation mode", 100},
    {u"preamp mode", 102},
    {u"scale setting", 107},
    {u"measure unit", 108},
    {u"averaging mode", 109},
    {u"averaging count", 110},
    {u"detection mode", 111},
    {u"peak hold", 112},
    {u"peak hold mode", 113},
    {u"trigger mode", 114},
    {u"trigger rising edge", 115},
    {u"trigger falling edge", 116},
    {u"trigger level", 120},
    {u"trigger voltage level", 117},
    {u"trigger delay", 118},
    {u"rbw to vbw ratio", 121},
    {u"span to rbw ratio", 119},
    {u"trigger type", 122},
    {u"method setting", 123},
    {u"percent threshold", 126},
    {u"dB threshold", 127},
    {u"channel number", 128},
    {u"modulation type", 130},
    {u"sideband frequency", 131},
    {u"volume type", 132},
    {u"channel width", 129},
    {u"adj channel width", 184},
    {u"center distance", 133},
    {u"start me", 134},
    {u"log file name", 135},
    {u"log to file", 136},
    {u"factory", 98},
    {u"dcbias type", 151},
    {u"favorite", 145},
    {u"last used date", 21},
    {u"reference stepping", 146},
    {u"threshod", 125},
    {u"threshod percent", 124},
    {u"threshod mode", 149},
    {u"threshold", 127},
    {u"threshold percent", 126},
    {u"threshold mode", 150},
    {u"center distance", 58},
    {u"marker frequency", 45},
    {u"marker amplitude", 46},
    {u"marker fc frequency", 48},
    {u"marker fc amplitude", 49},
    {u"freq counter", 152},
    {u"marker pixel index", 47},
    {u"volume type", 60},
    {u"sideband frequency", 65},
    {u"play time", 147},
    {u"antenna name", 148},
    {u"antenna start", 154},
    {u"antenna stop", 155},
    {u"antenna gain", 156},
    {u"antenna span", 223},
    {u"cable loss interference immunity", 185},
    {u"waterfall mode", 187},
    {u"FSBeep mode", 183},
    {u"gps data", 175},
    {u"gps location", 176},
};

// Trace data table: 42 rows.
constexpr Row kTraceDataTable[] = {
    {u"location", 139},
    {u"system time", 142},
    {u"specan data", 143},
    {u"vector data", 144},
    {u"sa data", 77},
    {u"/end sa data", 80},
    {u"vna data", 78},
    {u"/end vna data", 81},
    {u"dtf data", 79},
    {u"/end dtf data", 82},
    {u"occ thres percent", 189},
    {u"occ thres mode", 188},
    {u"occ thres db", 190},
    {u"occ bw", 191},
    {u"cp int bw", 192},
    {u"cp power", 193},
    {u"acp int bw", 194},
    {u"acp adj bw", 195},
    {u"acp spacing", 196},
    {u"acp power", 197},
    {u"acp hipower", 198},
    {u"acp lopower", 199},
    {u"demod type", 200},
    {u"demod freq", 201},
    {u"demod time", 202},
    {u"c2i carrier", 203},
    {u"c2i ifpower", 204},
    {u"c2i powerdiff", 205},
    {u"zerospan time", 206},
    {u"fs antenna name", 207},
    {u"fs start freq", 208},
    {u"fs stop freq", 209},
    {u"fs gain", 210},
    {u"calib type", 213},
    {u"adc sat gain", 214},
    {u"2port avg gain", 215},
    {u"2port b amps", 216},
    {u"2port b volts", 217},
    {u"2port bias", 218},
    {u"cable loss", 219},
    {u"dtf cable type", 220},
    {u"dtf loss", 221},
};

// The search order.
constexpr std::span<const Row> kTables[] = {kVnaLevelsTable, kPowerTable, kStructureTable,
                                            kGeneralTable,   kSetupTable, kTraceDataTable};

// FNV-1a over the key's code units: short keys hash in a few steps, where
// the library's byte hash takes many.
struct KeyHash {
    size_t operator()(std::u16string_view key) const {
        uint64_t h = 14695981039346656037ull;
        for (char16_t c : key) {
            h ^= c;
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

// Keys compared as blocks of bytes, not a code unit at a time.
struct KeyEqual {
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};

}  // namespace

int32_t FindKeyword(std::u16string_view key) {
    // Every line of a file asks for its keyword: the tables are indexed once
    // (read-only after), the first row of a key in table order answering.
    static const std::unordered_map<std::u16string_view, int32_t, KeyHash, KeyEqual> index = [] {
        std::unordered_map<std::u16string_view, int32_t, KeyHash, KeyEqual> keys;
        for (std::span<const Row> table : kTables)
            for (const Row& row : table) keys.emplace(row.key, row.id);
        return keys;
    }();
    const auto it = index.find(key);
    return it == index.end() ? kNone : it->second;
}

}  // namespace files::tag
