#pragma once
// Surfaces lent out for a while and kept for the next borrower: drawing a
// window in pieces and keeping the pixels under a popup both need a
// temporary surface, and making a fresh one each time costs a fresh block of
// memory to be mapped and cleared. A borrowed surface is at least the size
// asked for (its pixels beyond that, and its old contents, are left as they
// are); surfaces only grow.
#include "platform/gfx/bitmap.h"

namespace plat::detail {

class ScratchSurface {
  public:
    ScratchSurface() = default;
    // A surface at least width x height, or an empty one when a size is
    // below 1.
    static ScratchSurface borrow(int width, int height);
    ~ScratchSurface();
    ScratchSurface(ScratchSurface&& o) noexcept;
    ScratchSurface& operator=(ScratchSurface&& o) noexcept;
    ScratchSurface(const ScratchSurface&) = delete;
    ScratchSurface& operator=(const ScratchSurface&) = delete;

    explicit operator bool() const { return static_cast<bool>(bits_); }
    const Bitmap& bitmap() const { return bits_; }

  private:
    void give_back();
    Bitmap bits_;
};

}  // namespace plat::detail
