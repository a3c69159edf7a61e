#pragma once
#include <cstdint>
#include <functional>

#include "platform/kernel/message_queue.h"

namespace plat::detail {
// Forgets the queue of a thread that has ended.
void drop_thread_queue(uint32_t tid);
// Takes out of thread `tid`'s queue the messages `drop` picks (under the
// queue's lock: a message posted meanwhile is looked at too, or comes after).
void remove_thread_messages(uint32_t tid, const std::function<bool(const Message&)>& drop);
// The first message of the calling thread's queue that `pick` picks, taken
// out of the queue when `remove`; false when none is queued.
bool peek_message_if(const std::function<bool(const Message&)>& pick, Message& out, bool remove);
}  // namespace plat::detail
