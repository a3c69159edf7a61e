/*
 * Keeps the pixels behind each Bitmap handle and the locks that transfers take over several
 * surfaces. Each non-empty handle shares one Data block through shared_ptr: the size, a pixel
 * buffer from calloc or malloc, and that surface's recursive mutex. The checked accessors test
 * bounds first and then write through row() under the lock. SurfacePairLock and SurfacesLock
 * gather the distinct mutexes of their surfaces, take them in ascending address order and release
 * them in reverse.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace plat {

namespace {

// The buffer comes from calloc or malloc, so it must be released with free rather than delete[].
struct FreePixels {
    void operator()(uint32_t* p) const { std::free(p); }
};

}  // namespace

// The pixels come from calloc: a large zero-filled block is fresh memory that
// the system maps page by page as it is first written, so a surface that is
// made black (the default) costs nothing until it is drawn on, and the parts
// of it never drawn on cost nothing at all.
struct Bitmap::Data {
    int width = 0;
    int height = 0;
    size_t count = 0;
    std::unique_ptr<uint32_t[], FreePixels> pixels;
    mutable std::recursive_mutex mutex;

    Data(int w, int h, bool zeroed)
        : width(w), height(h), count(static_cast<size_t>(w) * static_cast<size_t>(h)) {
        // Refuses a pixel count whose byte size would overflow size_t. With a 32-bit size_t, a
        // 40000 x 40000 surface has 1.6e9 pixels, and times 4 that wraps, so it is refused here
        // instead of getting a short block.
        if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
        void* p =
            zeroed ? std::calloc(count, sizeof(uint32_t)) : std::malloc(count * sizeof(uint32_t));
        if (!p) throw std::bad_alloc();
        pixels.reset(static_cast<uint32_t*>(p));
    }
};

Bitmap Bitmap::create(int width, int height, COLORREF fill) {
    Bitmap b;
    if (width < 1 || height < 1) return b;
    const uint32_t bits = color_bits(fill);
    // A zero colour picks calloc and needs no fill pass; any other colour gets malloc and is
    // filled by fill_n below.
    b.data_ = std::make_shared<Data>(width, height, bits == 0);
    if (bits != 0) std::fill_n(b.data_->pixels.get(), b.data_->count, bits);
    return b;
}

int Bitmap::width() const {
    return data_ ? data_->width : 0;
}
int Bitmap::height() const {
    return data_ ? data_->height : 0;
}
int Bitmap::stride() const {
    // Rows are packed with no padding, so the stride is the width in pixels.
    return data_ ? data_->width : 0;
}
uint32_t* Bitmap::pixels() {
    return data_ ? data_->pixels.get() : nullptr;
}
const uint32_t* Bitmap::pixels() const {
    return data_ ? data_->pixels.get() : nullptr;
}

COLORREF Bitmap::pixel(int x, int y) const {
    // An empty handle, or a point off the surface, gives CLR_INVALID without taking the lock.
    if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height) return CLR_INVALID;
    auto l = lock();
    return row(y)[x];
}

void Bitmap::set_pixel(int x, int y, COLORREF c) {
    if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height) return;
    auto l = lock();
    row(y)[x] = color_bits(c);
}

void Bitmap::fill(COLORREF c) {
    if (!data_) return;
    auto l = lock();
    std::fill_n(data_->pixels.get(), data_->count, color_bits(c));
}

Bitmap Bitmap::clone() const {
    if (!data_) return {};
    auto l = lock();
    Bitmap b;
    // Passing false picks malloc because memcpy overwrites every pixel next. The copy gets a new
    // mutex of its own.
    b.data_ = std::make_shared<Data>(data_->width, data_->height, false);
    std::memcpy(b.data_->pixels.get(), data_->pixels.get(), data_->count * sizeof(uint32_t));
    return b;
}

std::recursive_mutex& Bitmap::mutex() const {
    // Every empty handle shares this one static mutex, so lock() works on them, and two empty
    // handles count as the same surface in the lock classes.
    static std::recursive_mutex none;
    return data_ ? data_->mutex : none;
}

SurfacePairLock::SurfacePairLock(const Bitmap& a, const Bitmap& b) {
    std::recursive_mutex* ma = &a.mutex();
    std::recursive_mutex* mb = &b.mutex();
    // One surface passed twice is locked once, and the destructor unlocks second_ only when it is
    // set.
    if (ma == mb) {
        first_ = ma;
        second_ = nullptr;
        first_->lock();
        return;
    }
    // A fixed order by address keeps two threads copying in opposite
    // directions from deadlocking.
    if (std::less<>()(mb, ma)) std::swap(ma, mb);
    first_ = ma;
    second_ = mb;
    first_->lock();
    second_->lock();
}

SurfacePairLock::~SurfacePairLock() {
    if (second_) second_->unlock();
    first_->unlock();
}

SurfacesLock::SurfacesLock(const Bitmap& a, const Bitmap& b, const Bitmap& c) {
    // Duplicate mutexes are dropped, so count_ ends between 1 and 3 and each mutex is locked once.
    for (const Bitmap* s : {&a, &b, &c})
        if (std::find(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(count_), &s->mutex()) ==
            held_.begin() + static_cast<ptrdiff_t>(count_))
            held_[count_++] = &s->mutex();
    // This is the same std::less address order as SurfacePairLock, so threads taking two locks and
    // threads taking three lock in the same order.
    std::sort(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(count_), std::less<>());
    for (size_t i = 0; i < count_; ++i) held_[i]->lock();
}

SurfacesLock::~SurfacesLock() {
    // Unlocks in the reverse of the locking order.
    for (size_t i = count_; i > 0; --i) held_[i - 1]->unlock();
}

}  // namespace plat
