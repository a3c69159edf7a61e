/*
 * Implements the locked byte ring. Push writes at write_ and drops the oldest byte when the ring
 * is full; PopByte reads at read_ and counts every byte taken.
 */
#include "instrument/byte_ring.h"

#include <mutex>

uint8_t CByteRing::PopByte() {
    std::lock_guard lock(mutex_);
    if (read_ == write_) return 0;
    const uint8_t b = buffer_[read_];
    read_ = (read_ + 1) % kSize;
    ++taken_;
    return b;
}

uint32_t CByteRing::GetCount() const {
    std::lock_guard lock(mutex_);
    // Adding kSize keeps the unsigned difference right: write 5 and read 2040 give 13. At most
    // kSize − 1 bytes are held, since equal indices mean empty.
    return (write_ + kSize - read_) % kSize;
}

uint32_t CByteRing::GetTaken() const {
    std::lock_guard lock(mutex_);
    return taken_;
}

void CByteRing::Push(uint32_t count, const uint8_t* bytes) {
    if (count >= kSize) return;
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < count; ++i) {
        buffer_[write_] = bytes[i];
        write_ = (write_ + 1) % kSize;
        if (write_ == read_) read_ = (read_ + 1) % kSize;  // full: drop the oldest
    }
}
