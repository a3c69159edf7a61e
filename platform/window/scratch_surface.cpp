#include "platform/window/scratch_surface.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace plat::detail {

namespace {

class Pool {
  public:
    Bitmap take(int width, int height) {
        Bitmap b;
        {
            std::lock_guard lock(mutex_);
            // The smallest free surface that fits; else the largest, grown.
            auto best = free_.end();
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                const bool fits = it->width() >= width && it->height() >= height;
                const bool best_fits =
                    best != free_.end() && best->width() >= width && best->height() >= height;
                if (best == free_.end() || (fits && (!best_fits || area(*it) < area(*best))) ||
                    (!fits && !best_fits && area(*it) > area(*best)))
                    best = it;
            }
            if (best != free_.end()) {
                b = std::move(*best);
                free_.erase(best);
            }
        }
        if (b.width() >= width && b.height() >= height) return b;
        // A fresh surface is as large as the screen at least: its memory is
        // taken only as it is drawn on, so the size costs nothing until a
        // later, larger borrower uses it instead of a surface of its own.
        return Bitmap::create(std::max({width, b.width(), kScreenWidth}),
                              std::max({height, b.height(), kScreenHeight}));
    }

    void give_back(Bitmap b) {
        std::lock_guard lock(mutex_);
        if (free_.size() < kKept) free_.push_back(std::move(b));
    }

  private:
    static long area(const Bitmap& b) { return static_cast<long>(b.width()) * b.height(); }
    static constexpr size_t kKept = 4;
    std::mutex mutex_;
    std::vector<Bitmap> free_;  // guarded by mutex_
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

ScratchSurface ScratchSurface::borrow(int width, int height) {
    ScratchSurface s;
    if (width < 1 || height < 1) return s;
    s.bits_ = pool().take(width, height);
    return s;
}

ScratchSurface::~ScratchSurface() {
    give_back();
}

ScratchSurface::ScratchSurface(ScratchSurface&& o) noexcept : bits_(std::exchange(o.bits_, {})) {}

ScratchSurface& ScratchSurface::operator=(ScratchSurface&& o) noexcept {
    if (this != &o) {
        give_back();
        bits_ = std::exchange(o.bits_, {});
    }
    return *this;
}

void ScratchSurface::give_back() {
    if (bits_) pool().give_back(std::exchange(bits_, {}));
}

}  // namespace plat::detail
