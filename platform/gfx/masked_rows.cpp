// The row loops of the masked transfer, kept apart so that they alone are
// built to run on vectors (see CMakeLists.txt).
#include "platform/gfx/raster.h"

namespace plat::detail {

void masked_copy(uint32_t* __restrict to, const uint32_t* __restrict from,
                 const uint8_t* __restrict mask, size_t n) {
    // A select without a branch: every pixel of the run is read and written
    // back, the masked ones from `from`.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t keep = static_cast<uint32_t>(mask[i] != 0) - 1u;
        to[i] = (from[i] & ~keep) | (to[i] & keep);
    }
}

}  // namespace plat::detail
