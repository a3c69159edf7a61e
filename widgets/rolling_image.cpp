#include "widgets/rolling_image.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/dc.h"

namespace {
// Rows above the image: the window rises this many rows before the image
// moves back down in one copy.
constexpr int kSpareRows = 64;
}  // namespace

RollingImage RollingImage::create(int width, int height) {
    RollingImage image;
    if (width < 1 || height < 1) return image;
    image.surface_ = plat::Bitmap::create(width, height + kSpareRows);
    if (!image.surface_) return image;
    image.height_ = height;
    image.top_ = kSpareRows;
    return image;
}

uint32_t* RollingImage::Scroll(int rows, int columns) {
    if (!surface_) return nullptr;
    rows = std::clamp(rows, 1, height_);
    columns = std::clamp(columns, 0, width());
    const size_t stride = static_cast<size_t>(surface_.stride());
    if (top_ == 0) {
        // The window stands at the surface's top: the image goes back down.
        std::memmove(surface_.row(kSpareRows), surface_.row(0),
                     static_cast<size_t>(height_) * stride * sizeof(uint32_t));
        top_ = kSpareRows;
    }
    // One row up, every row of the image moved down one with it; then the
    // pixels that stay where they were are taken back from the row below,
    // top to bottom so that each is read before it is written over.
    --top_;
    const size_t tail = static_cast<size_t>(width() - columns) * sizeof(uint32_t);
    if (tail > 0)
        for (int y = 0; y < rows; ++y)
            std::memcpy(surface_.row(top_ + y) + columns, surface_.row(top_ + y + 1) + columns,
                        tail);
    const size_t whole = static_cast<size_t>(width()) * sizeof(uint32_t);
    for (int y = rows; y < height_; ++y)
        std::memcpy(surface_.row(top_ + y), surface_.row(top_ + y + 1), whole);
    return surface_.row(top_);
}

plat::Bitmap RollingImage::Copy() const {
    if (!surface_) return {};
    plat::Bitmap copy = plat::Bitmap::create(width(), height_);
    plat::Dc(copy).bit_blt(0, 0, width(), height_, surface_, 0, top_);
    return copy;
}
