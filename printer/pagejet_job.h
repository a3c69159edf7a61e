#pragma once
// The Pagejet driver's one job record and the job-stream operations that
// write the printer's command language through the printer port.
//
// One print job at a time: the engine calls the driver from one thread at a
// time, so the record is not locked.
#include <array>
#include <cstdint>
#include <vector>

namespace pagejet {

inline constexpr uint32_t kSendBufferSize = 1024;
inline constexpr int32_t kClosedPort = -1;
inline constexpr int kFullInk = 8192;
inline constexpr uint32_t kRandomSeed = 119;

// Dot values: what one printed dot removes from the accumulated value.
inline constexpr int16_t kDotK = 10649;
inline constexpr int16_t kDotC = 9011;
inline constexpr int16_t kDotM = 9830;
inline constexpr int16_t kDotY = 9011;

// A pixel as the halftone's chain along a row meets it: its ink with the
// error from above it, and what the error carried into it must pass for a
// dot.
struct ChainCell {
    int16_t inked;
    int16_t passes;
};
// The chain's cells of a row are laid out by segment, from a multiple of
// the pitch each: the segments' cells meet the processor's caches at
// different places.
inline constexpr int kChainSegments = 8;
inline constexpr int kChainSegmentPitch = 4096 + 24;
// With 256-bit vectors the chain runs as this many segments, one in each
// 16-bit lane of two vectors.
inline constexpr int kChainLanes = 32;

// Compression methods of a plane row.
inline constexpr int kModeRaw = 0;
inline constexpr int kModePackBits = 2;
inline constexpr int kModeDeltaRow = 3;

enum Plane : int { kPlaneK = 0, kPlaneC = 1, kPlaneM = 2, kPlaneY = 3 };

// Sees every plane row the halftone made, before it is compressed (tests).
using RowObserver = void (*)(int plane, const uint8_t* bits, uint32_t count, void* context);

// One ink plane: this line's values, the error carried from the previous
// row, the last row sent (the delta-row reference) and its dot value.
struct PlaneState {
    std::vector<int16_t> values;
    std::vector<int16_t> error;
    std::vector<uint8_t> seed;
    int16_t dot = 0;
    // What the halftone's chain carried into each of its vector lanes on
    // the plane's last row made forwards and backwards: its guess for the
    // next row in that direction (any guess makes the same dots).
    std::array<std::array<int16_t, kChainLanes>, 2> lane_guesses{};
};

struct PrintJobContext {
    int32_t port = kClosedPort;
    std::array<uint8_t, kSendBufferSize> send_buffer{};
    uint32_t fill = 0;
    int compression = kModeRaw;  // the last mode announced to the printer
    int rows_sent = 0;           // on this page; its parity sets the halftone direction
    bool color = false;
    bool three_planes = false;
    int dpi = 0;
    int raster_lines = 0;
    int pixels_per_line = 0;
    int bytes_per_row = 0;
    int paper = 0;
    uint32_t random_state = kRandomSeed;
    // The halftone's passes run on 256-bit vectors where the processor has
    // them (set up with the job; the same bytes either way).
    bool wide_vectors = false;

    // Raster buffers (empty until a job is set up).
    std::array<PlaneState, 4> planes;    // K, C, M, Y (C, M, Y only with colour)
    std::vector<uint8_t> k_bits;         // K output, the mask of C, M and Y
    std::vector<uint8_t> color_bits;     // C, M, Y output in turn
    std::vector<uint8_t> compressed;     // one encoded row
    std::vector<uint8_t> packed;         // one row in PackBits coding
    std::vector<int16_t> pixel_errors;   // N + 2: the halftone's error of each pixel of a row,
                                         // and a guard entry of 0 at each end
    std::vector<int16_t> free_values;    // N: a masked row's values, 0 under the mask
    std::vector<int16_t> inked_above;    // N: its errors from above, the ink added under the mask
    std::vector<int16_t> toss_limits;    // N: the sum a pixel must pass for a dot in the halftone
    std::vector<ChainCell> chain_cells;  // the halftone's chain along a row, by segment
    std::vector<int16_t> chain_errors;   // the errors the chain makes, laid out as its cells
    std::vector<int16_t> chain_passes;   // N: what the error carried into a pixel passes for a dot
    // The chain's inked sums, passes and errors of a row run in vector
    // lanes, the lanes' i-th cells side by side (N + 1024 each).
    std::vector<int16_t> lane_inked;
    std::vector<int16_t> lane_passes;
    std::vector<int16_t> lane_errors;
    std::vector<int16_t> k_gamma;
    std::vector<int16_t> cmy_gamma;
    std::vector<uint8_t> value_table;
    std::vector<uint8_t> landscape_line;  // 3 bytes per pixel, landscape pages only
    std::vector<uint8_t> last_line;       // 3 bytes per pixel: the line the planes' values are of
    bool last_line_held = false;
    bool last_line_blank = false;       // no ink in any plane of it
    int blank_rows_from = -1;           // the first row without ink whose errors wait (-1: none)
    std::vector<int16_t> blank_values;  // N zeros: the values of a row without ink

    RowObserver observer = nullptr;
    void* observer_context = nullptr;
};

// The driver's one job record.
PrintJobContext& job();

// The generator of the halftone's perturbation: values 0..32767, seeded at
// every page start. Inline: the halftone draws one per pixel of partial ink
// (from a copy of the state it keeps in a register through a row); for a
// run of such pixels it makes eight steps at once from the same constants.
inline constexpr uint32_t kRandomMultiplier = 214013;
inline constexpr uint32_t kRandomIncrement = 2531011;
inline int PagejetRandomStep(uint32_t& state) {
    state = state * kRandomMultiplier + kRandomIncrement;
    return int((state >> 16) & 0x7FFF);
}

int PagejetWriteBytes(PrintJobContext& j, const uint8_t* bytes, uint32_t count);
int PagejetWriteString(PrintJobContext& j, const char* text);
int PagejetFlush(PrintJobContext& j);
int32_t PagejetOpenPort(PrintJobContext& j, const char16_t* port_name);
void PagejetClosePort(PrintJobContext& j);
void PagejetBeginPage(PrintJobContext& j);
void PagejetEndRaster(PrintJobContext& j);
void PagejetEndPage(PrintJobContext& j);
void PagejetSetCompression(PrintJobContext& j, int mode);
int PagejetSendRow(PrintJobContext& j, const uint8_t* bytes, uint32_t count, int plane);

// Allocates the buffers and tables of a job of `pixels_per_line` x
// `raster_lines`; false (everything freed) when memory runs out.
bool PagejetSetupJob(PrintJobContext& j, bool color, int paper, int dpi, int pixels_per_line,
                     int raster_lines, bool landscape);
void PagejetFreeJob(PrintJobContext& j);

}  // namespace pagejet
