/*
 * Drives a USB DSP board as a stream device. attach gives each board its pipes and acquisition
 * thread, makes it current_, and on the first board creates the named event, mutex and file
 * mapping that all boards share. Stream entries enter through Call on current_, and io_control
 * sends each code to a helper that writes a framed command over the bulk pipes and, for most
 * codes, reads the echoed reply. start arms an acquisition: the thread reads packets into the
 * shared block under memory_mutex_ and sets driver_event_, and IOCTL_DSP_READ_BLOCK fetches the
 * block and wakes the thread. detach refuses new calls, waits for running ones, joins the thread,
 * and frees the shared objects when the last board goes.
 */
#include "drivers/dsp/dsp_driver.h"

#include "drivers/dsp/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/devices/device_manager.h"
#include "platform/fs/device_path.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_out.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"

namespace dsp {

namespace {

// Timeout for command replies and direct stream reads; the acquisition thread reads its packets
// with no timeout at all.
constexpr uint32_t kReadTimeoutMs = 30000;
constexpr uint32_t kWriteTimeoutMs = 5000;
// One idle pass of the acquisition thread; with kIdlePasses, about 100 × 5 ms = 500 ms with
// neither busy_ nor stopping_ set returns it to state 0, though a wake can end a pass early.
constexpr uint32_t kPassMs = 5;
constexpr uint32_t kIdlePasses = 100;
// release_shared_objects waits this long for memory_mutex_ and releases the objects even if it
// never gets it.
constexpr uint32_t kReleaseWaitMs = 1000;
// After this many read_block calls in a row that find a block still unfetched, transfer_status_
// becomes STATUS_NOT_FETCHED.
constexpr uint32_t kUnfetchedPasses = 30;
// When no acquisition runs, the first ten non-echo packets are dropped silently; the eleventh
// stores STATUS_UNEXPECTED and the count starts again.
constexpr uint32_t kUnexpectedLimit = 10;
// Last error when a reply is shorter than its 4-byte header, has kSubMask bits set, or echoes
// another command.
constexpr uint32_t ERROR_ECHO_MISMATCH = 1117;
// transfer_status_ while a packet read is under way.
constexpr uint32_t STATUS_READING = 234;
// transfer_status_ once a complete block has waited unfetched for kUnfetchedPasses passes.
constexpr uint32_t STATUS_NOT_FETCHED = 14;

// Codes that pass while an acquisition runs.
bool allowed_while_busy(uint32_t code) {
    // While busy_ is set, io_control refuses every other code with ERROR_BUSY; the listed codes
    // stop or start acquisitions (start checks busy_ itself) or fetch blocks and their times.
    switch (code) {
        case IOCTL_DSP_POWER_STOP:
        case IOCTL_DSP_DRIVER_INFO:
        case IOCTL_DSP_STOP:
        case IOCTL_DSP_START_OTHER:
        case IOCTL_DSP_START_SPECTRUM:
        case IOCTL_DSP_START_VNA:
        case IOCTL_DSP_READ_BLOCK:
        case IOCTL_DSP_0012:
        case IOCTL_DSP_BLOCK_TIMES:
            return true;
        default:
            return false;
    }
}

// Only USB_CLOSE_DEVICE acts; the context is the raw BoardDevice pointer that attach registered,
// and detach always returns true, so a close answers 1 and any other code 0.
int32_t notification(void* context, uint32_t code, void*) {
    if (code != USB_CLOSE_DEVICE) return 0;
    return DspDriver::instance().detach(static_cast<BoardDevice*>(context)) ? 1 : 0;
}

}  // namespace

// Enters a stream call on the current device: refuses it (71) while that
// device closes, and keeps the device's in-flight count so that detach can
// wait for the call to leave.
class DspDriver::Call {
  public:
    // Reading current_ and checking closing() both happen under devices_mutex_, the lock detach
    // holds to set kClosing, so a call either sees the flag or has raised calls before detach
    // begins waiting. The shared_ptr keeps the device alive after detach erases it from devices_.
    explicit Call(DspDriver& driver) {
        std::lock_guard lock(driver.devices_mutex_);
        device_ = driver.current_;
        if (!device_) {
            // device_ stays null, so the destructor touches no count.
            error_ = plat::ERROR_INVALID_HANDLE;
        } else if (device_->closing()) {
            error_ = plat::ERROR_REQ_NOT_ACCEP;
            // Dropped so that the destructor does not lower a count this call never raised.
            device_.reset();
        } else {
            std::lock_guard calls(device_->calls_mutex);
            ++device_->calls;
        }
    }
    ~Call() {
        if (!device_) return;
        std::lock_guard calls(device_->calls_mutex);
        // detach's wait checks for zero, so only the last call leaving needs to notify.
        if (--device_->calls == 0) device_->calls_done.notify_all();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Null means the call was refused, and error() gives the reason.
    BoardDevice* device() const { return device_.get(); }
    uint32_t error() const { return error_; }

  private:
    std::shared_ptr<BoardDevice> device_;
    uint32_t error_ = 0;
};

DspDriver& DspDriver::instance() {
    static DspDriver* driver = new DspDriver();  // lives as long as the library
    return *driver;
}

// ---- Attach and detach ----------------------------------------------------

bool DspDriver::create_shared_objects() {
    // The second and later boards reuse the objects the first one made. Any failure releases
    // whatever was made, and the caller sees false.
    if (block_) return true;
    driver_event_ = plat::Event::create(kDriverEventName, true, false);
    memory_mutex_ = plat::Mutex::create(kMemoryMutexName, true);
    mapping_ = plat::FileMapping::create(kFileMappingName, kSharedBlockSize);
    // A mapping smaller than kSharedBlockSize is refused as well, since SharedBlock is laid over
    // its whole size.
    if (!driver_event_ || !memory_mutex_ || !mapping_ || mapping_.size() < kSharedBlockSize) {
        release_shared_objects();
        return false;
    }
    // Created owned, or opened: either way held once more here.
    std::lock_guard made(memory_mutex_, std::adopt_lock);
    std::lock_guard lock(memory_mutex_);
    // The block view is built and its head cleared while both holds on memory_mutex_ are kept;
    // both end when the method returns.
    block_ = std::make_unique<SharedBlock>(mapping_.data());
    block_->clear_head();
    return true;
}

// When the wait succeeds the mutex is adopted, so it is unlocked at the end of the inner scope,
// after the block, mapping and event are dropped and before the mutex handle itself is closed.
void DspDriver::release_shared_objects() {
    {
        std::unique_lock<plat::Mutex> held;
        if (memory_mutex_ && memory_mutex_.wait(kReleaseWaitMs))
            held = std::unique_lock(memory_mutex_, std::adopt_lock);
        block_.reset();
        mapping_ = {};
        driver_event_ = {};
    }
    memory_mutex_ = {};
}

// Runs under global_. If the pipes or the shared objects fail, the pipes are closed, and the
// shared objects are released only if no other board still uses them.
bool DspDriver::attach(UsbDeviceHandle usb, const UsbFunctions* functions,
                       const UsbInterfaceDescriptor* iface) {
    plat::debug_output(kVersionText);
    if (!usb || !functions || !iface || functions->version != USB_FUNCTIONS_VERSION) return false;
    std::lock_guard lock(global_);
    auto device = std::make_shared<BoardDevice>();
    device->usb = usb;
    device->functions = functions;
    if (!device->pipes.open(usb, functions, iface) || !create_shared_objects()) {
        device->pipes.close();
        if (devices_.empty()) release_shared_objects();
        return false;
    }
    // The acquisition starts idle. This is done here rather than by the new
    // thread, which might otherwise clear a start made before it first ran.
    {
        std::lock_guard memory(memory_mutex_);
        block_->reset();
        acquisition_state_ = 0;
        stopping_ = false;
        busy_ = false;
    }
    BoardDevice* raw = device.get();
    // The thread gets the raw pointer. devices_, and then detach's local shared_ptr, keep the
    // device alive until detach has joined the thread.
    device->thread = plat::Thread::start(
        [this, raw] {
            acquisition_thread(*raw);
            return 0u;
        },
        {.stack_size = 0, .suspended = true, .priority = 1});
    device->thread.resume();
    {
        // The newest board becomes current_, so every stream call goes to it from here on.
        std::lock_guard devices(devices_mutex_);
        devices_.push_back(device);
        current_ = device;
    }
    // Activation happens once, for the first board. If it fails, detach undoes this board's setup
    // and, being the last board, releases the shared objects.
    if (!attached_) {
        active_device_ = plat::devices::activate_device(kClientDriverKey);
        if (!active_device_) {
            plat::debug_output("VornDSP: activating DSP1: failed\n");
            detach(raw);
            return false;
        }
        attached_ = true;
    }
    // Registered only after everything has succeeded; raw is the key detach searches devices_ for.
    functions->register_notification_routine(usb, &notification, raw);
    return true;
}

// A device that is not in devices_ returns true, so a second close notification for the same board
// does nothing.
bool DspDriver::detach(BoardDevice* raw) {
    busy_ = false;
    std::lock_guard lock(global_);
    std::shared_ptr<BoardDevice> device;
    {
        std::lock_guard devices(devices_mutex_);
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const auto& d) { return d.get() == raw; });
        if (it == devices_.end()) return true;
        device = *it;
        // Set under devices_mutex_; from here every new Call on this device is refused.
        device->flags |= BoardDevice::kClosing;
    }
    // Release calls blocked on the board, then wait for every call inside.
    device->pipes.abort_all();
    {
        std::unique_lock calls(device->calls_mutex);
        device->calls_done.wait(calls, [&] { return device->calls == 0; });
    }
    // Lets the thread leave its infinite wait and see closing(). abort_all above has already
    // released any bulk read it was blocked in.
    device->wake.set();
    // Joined before the pipes close, so the thread never reads from a closed pipe.
    device->thread.join();
    device->pipes.close();
    {
        std::lock_guard devices(devices_mutex_);
        std::erase(devices_, device);
        // Stream calls fall back to the most recently attached board that is left.
        current_ = devices_.empty() ? nullptr : devices_.back();
    }
    // With the last board gone, the next attach activates the device and creates the shared
    // objects again.
    if (devices_.empty()) {
        if (active_device_) plat::devices::deactivate_device(active_device_);
        active_device_ = 0;
        attached_ = false;
        release_shared_objects();
    }
    return true;
}

// ---- Shared block ---------------------------------------------------------

void DspDriver::store_status(uint16_t code) {
    {
        // The status is written under memory_mutex_, and the event is set only afterwards, so a
        // client woken by it finds the status stored.
        std::lock_guard lock(memory_mutex_);
        block_->store_status(code);
    }
    driver_event_.set();
}

// When a block is handed out, the read times are copied to fetched_times_, so
// IOCTL_DSP_BLOCK_TIMES reports the block the client holds rather than the one still being
// assembled.
bool DspDriver::fetch(uint8_t* output, uint32_t output_size, uint32_t* bytes_returned) {
    uint32_t returned = 0, error = 0;
    bool ok;
    {
        std::lock_guard lock(memory_mutex_);
        ok = block_->fetch(output, output_size, &returned, &error);
        if (returned) fetched_times_ = read_times_;
    }
    if (bytes_returned) *bytes_returned = returned;
    // The last error is set only on failure; a successful fetch leaves it unchanged.
    if (!ok) plat::set_last_error(error);
    return ok;
}

// ---- Acquisition ----------------------------------------------------------

void DspDriver::acquisition_thread(BoardDevice& device) {
    // State 0 sleeps until woken and moves to state 1 once busy_ is set. State 1 reads packets
    // while busy_ or stopping_ holds, and otherwise counts idle passes back to state 0. The loop
    // ends once detach has set closing and woken the thread.
    std::vector<uint8_t> packet(kPacketBufferSize);
    uint32_t idle = 0;
    while (!device.closing()) {
        if (acquisition_state_ == 0) {
            if (stopping_) {
                // A stop that arrives while idle still gets one read, so the board's echo can
                // reach the block; stopping_ is cleared whatever that read returns.
                read_block(device, packet.data());
                stopping_ = false;
            }
            // A start, a stop and the detach wake the thread: idle, it has
            // nothing to look at before then.
            device.wake.wait(plat::INFINITE);
            // start sets busy_ under this same mutex, so the switch to state 1 and the block reset
            // cannot interleave with it.
            std::lock_guard lock(memory_mutex_);
            if (busy_) {
                acquisition_state_ = 1;
                block_->reset();
                idle = 0;
            }
        } else if (busy_ || stopping_) {
            // The next packet is read as soon as it may be: the read itself
            // waits for the board. A complete block that waits unfetched
            // holds the reading until the client fetches it (the fetch
            // wakes the thread), a pass at the longest.
            idle = 0;
            // false means nothing was read (a block waits unfetched, or the read failed), so the
            // thread waits a pass or until it is woken.
            if (!read_block(device, packet.data())) device.wake.wait(kPassMs);
        } else {
            device.wake.wait(kPassMs);
            // Any busy_ or stopping_ seen during a pass ends the idle run only for that pass; the
            // count is reset on the next read.
            if (!busy_ && !stopping_ && ++idle > kIdlePasses) acquisition_state_ = 0;
        }
    }
}

// Returns false when no packet was read. Returns true once one was read, even a dropped unexpected
// packet, in which case driver_event_ stays unset.
bool DspDriver::read_block(BoardDevice& device, uint8_t* packet) {
    bool waiting;
    {
        std::lock_guard lock(memory_mutex_);
        // A waiting block holds the reading only while busy_; during a stop the read goes ahead so
        // the echo can arrive.
        waiting = busy_ && block_->block_waiting();
    }
    if (waiting) {
        if (++unfetched_passes_ >= kUnfetchedPasses) transfer_status_ = STATUS_NOT_FETCHED;
        return false;
    }
    unfetched_passes_ = 0;
    transfer_status_ = STATUS_READING;
    const PacketRead read = read_packet(
        packet,
        [&](uint8_t* buffer, uint32_t size, uint32_t* error) {
            return bulk_read(device, buffer, size, plat::INFINITE, error);
        },
        stopping_);
    // A failed read stores its status and sets the event through store_status, and
    // transfer_status_ takes the read's error; with pause set the thread then waits up to a second
    // or until woken.
    if (read.status) {
        transfer_status_ = read.error;
        store_status(read.status);
        if (read.pause) device.wake.wait(1000);
        return false;  // a failing pipe is tried again at the pass's pace
    }
    transfer_status_ = 0;
    const size_t received = read.received;
    // Taken right after the read completes, before the lock, so the tick is not delayed by a
    // client holding memory_mutex_.
    const uint32_t read_tick = plat::tick_count();

    const uint16_t type = plat::get_le<uint16_t>(packet);
    {
        std::lock_guard lock(memory_mutex_);
        // Only an acquisition still running assembles packets. newest_tick follows every packet.
        // first_tick and first_end are set only for a large-block packet holding a full
        // BlockHeader whose 16-bit field at offset 4 is 0; with bytes 6–7 equal to 10 00,
        // first_end becomes 16.
        if (busy_ && !stopping_) {
            block_->store_packet(packet, received, assembly_);
            read_times_.newest_tick = read_tick;
            if (is_large_block_type(type) && received >= sizeof(BlockHeader) &&
                plat::get_le<uint16_t>(packet + 4) == 0) {
                read_times_.first_tick = read_tick;
                read_times_.first_end = plat::get_le<uint16_t>(packet + 6);
            }
        } else if (message_number(type) == LOW_ECHO) {
            stopping_ = false;
            acquisition_state_ = 0;
            block_->store_echo(packet, received);
            unexpected_packets_ = 0;
        } else {
            if (++unexpected_packets_ <= kUnexpectedLimit) return true;
            block_->store_status(STATUS_UNEXPECTED);
            unexpected_packets_ = 0;
        }
    }
    driver_event_.set();
    return true;
}

// ---- Transport ------------------------------------------------------------

uint32_t DspDriver::bulk_read(BoardDevice& device, void* buffer, uint32_t size, uint32_t timeout_ms,
                              uint32_t* error) {
    return device.pipes.bulk_in(buffer, size, timeout_ms, error);
}

uint32_t DspDriver::bulk_write(BoardDevice& device, const void* buffer, uint32_t size,
                               uint32_t* error) {
    uint32_t n = device.pipes.bulk_out(buffer, size, kWriteTimeoutMs, error);
    // Kept for IOCTL_DSP_STOP, which returns stop's result but reports this write error.
    last_write_error_ = *error;
    return n;
}

// Builds a little-endian frame of command, length and payload in command_, under command_mutex_,
// which also keeps each reply read paired with its own write. For example, command 0x0010 with a
// 3-byte payload writes 10 00 03 00 followed by the payload, 7 bytes in all.
bool DspDriver::send_command(BoardDevice& device, uint16_t command, const void* payload,
                             uint32_t length, void* reply, uint32_t reply_size, bool with_reply) {
    if (!payload) length = 0;
    if (length > kMaxCommandPayload) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::lock_guard lock(command_mutex_);
    plat::put_le<uint16_t>(command_, command);
    plat::put_le<uint16_t>(command_ + 2, static_cast<uint16_t>(length));
    if (length) std::memcpy(command_ + 4, payload, length);
    uint32_t error = 0;
    // The byte count is ignored; only the error decides success.
    bulk_write(device, command_, 4 + length, &error);
    if (error) {
        plat::set_last_error(error);
        return false;
    }
    if (!with_reply) {
        // Only the no-reply path clears the last error on success.
        plat::set_last_error(0);
        return true;
    }
    uint32_t n = bulk_read(device, reply_, kReplyBufferSize, kReadTimeoutMs, &error);
    if (error) {
        plat::set_last_error(error);
        return false;
    }
    const uint16_t echo = n >= 4 ? plat::get_le<uint16_t>(reply_) : 0;
    if (n < 4 || (echo & kSubMask) || echo != command) {
        plat::set_last_error(ERROR_ECHO_MISMATCH);
        return false;
    }
    if (reply && reply_size) {
        // The copy takes the smaller of the declared length and the bytes actually received after
        // the header, then zero-fills the rest. With n = 10 and a declared length of 20, 6 bytes
        // are copied; if that length exceeds reply_size, the whole output is zeroed instead.
        const uint32_t data = std::min<uint32_t>(plat::get_le<uint16_t>(reply_ + 2), n - 4);
        auto* out = static_cast<uint8_t*>(reply);
        if (data <= reply_size) {
            std::memcpy(out, reply_ + 4, data);
            std::memset(out + data, 0, reply_size - data);
        } else {
            std::memset(out, 0, reply_size);
        }
    }
    return true;
}

// The input's first 16 bits are the command, bytes 2–3 are skipped, and the rest is the payload; a
// 12-byte input sends an 8-byte payload. An id for which message_min_size has no value is refused.
bool DspDriver::send_message(BoardDevice& device, const uint8_t* input, uint32_t size) {
    const uint16_t id = plat::get_le<uint16_t>(input);
    const auto minimum = message_min_size(id);
    if (!minimum || size < *minimum || size - 4 > kMaxCommandPayload) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return send_command(device, id, input + 4, size - 4, nullptr, 0, false);
}

// memory_mutex_ is held while the command goes out and is taken again when start calls this with
// it already held. The event is reset so a client does not see an older signal, and the wake lets
// the thread read the echo.
bool DspDriver::stop(BoardDevice& device) {
    std::lock_guard lock(memory_mutex_);
    busy_ = false;
    stopping_ = true;
    bool sent = send_command(device, CMD_STOP, nullptr, 0, nullptr, 0, false);
    driver_event_.reset();
    device.wake.set();
    return sent;
}

// reply_class is stored even when the input is then refused.
bool DspDriver::start(BoardDevice& device, uint16_t reply_class, const uint8_t* input,
                      uint32_t input_size) {
    plat::set_last_error(0);
    {
        std::lock_guard lock(memory_mutex_);
        assembly_.reply_class = reply_class;
    }
    if (!input || input_size < 4) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const uint16_t id = plat::get_le<uint16_t>(input);
    {
        std::lock_guard lock(memory_mutex_);
        assembly_.last_message_id = id;
    }
    // The start's class decides with the id's number.
    const uint16_t as_started = static_cast<uint16_t>(reply_class | message_number(id));
    // A query goes straight to the board and leaves the acquisition state unchanged, unless a stop
    // is still pending.
    const bool query = message_has_flag(as_started, kQuery);
    if (query && !stopping_) return send_message(device, input, input_size);

    std::lock_guard lock(memory_mutex_);
    if (busy_ || stopping_) {
        // A spectrum or VNA start that arrives during a running acquisition stops it, yet still
        // fails with ERROR_BUSY; the client has to start again.
        if (reply_class != CLASS_OTHER && busy_ && !stopping_) stop(device);
        plat::set_last_error(plat::ERROR_BUSY);
        return false;
    }
    const bool start_only = message_has_flag(as_started, kStartOnly);
    if (!start_only && !send_message(device, input, input_size)) return false;
    // Bytes 2–3 of the input give assembly_.expected, including for start-only messages, which are
    // never sent.
    assembly_.expected = plat::get_le<uint16_t>(input + 2);
    if (reply_class == CLASS_SPECTRUM) {
        assembly_.sample_capacity = kSampleCapacity;
        assembly_.sample_counter = 0;
    }
    block_->reset();
    read_times_ = {};
    busy_ = true;
    device.wake.set();
    return true;
}

// The input is a UTF-16LE path that ends at the first zero unit or at the input's end; an odd last
// byte is ignored.
bool DspDriver::download(BoardDevice& device, uint16_t command, const uint8_t* input,
                         uint32_t input_size) {
    if (!input || input_size < 2) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::u16string path;
    for (uint32_t i = 0; i + 1 < input_size; i += 2) {
        char16_t c = plat::get_le<uint16_t>(input + i);
        if (!c) break;
        path.push_back(c);
    }
    auto host = plat::host_path(path);
    std::ifstream file;
    if (host) file.open(*host, std::ios::binary);
    if (!file) {
        plat::set_last_error(plat::ERROR_FILE_NOT_FOUND);
        return false;
    }
    uint8_t payload[8 + kDownloadChunk];
    // Each chunk is sent as a 4-byte file offset, a 2-byte length, a 2-byte checksum and the data,
    // and each waits for its echo; the first failure ends the download. A file of 2.5 chunks sends
    // three commands, the last one short. An exact multiple ends on an empty read, and an empty
    // file sends nothing and returns true.
    for (uint32_t offset = 0;; offset += kDownloadChunk) {
        file.read(reinterpret_cast<char*>(payload + 8), kDownloadChunk);
        const auto got = static_cast<uint16_t>(file.gcount());
        if (got == 0) break;
        plat::put_le<uint32_t>(payload, offset);
        plat::put_le<uint16_t>(payload + 4, got);
        plat::put_le<uint16_t>(payload + 6, checksum(payload + 8, got));
        if (!send_command(device, command, payload, 8u + got, nullptr, 0, true)) return false;
        if (got < kDownloadChunk) break;
    }
    return true;
}

// The input is an id, an entry count and 8-byte entries. Each packet is a fixed kTablePayloadSize:
// the first entry index, the count, a checksum and the entries, zero-padded. If
// kTableEntriesPerPacket is E, then 2E + 1 entries go out in three packets, the last carrying one
// entry.
bool DspDriver::upload_table(BoardDevice& device, const uint8_t* input, uint32_t input_size) {
    if (!input || input_size < 4) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const uint16_t id = plat::get_le<uint16_t>(input);
    const uint32_t entries = plat::get_le<uint16_t>(input + 2);
    // input_size is at least 4 here, so input_size - 4 cannot wrap.
    if (entries * 8u > input_size - 4) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    uint8_t payload[kTablePayloadSize];
    // Every packet goes even after one failed; the table counts as stored
    // only when the board answered each of them.
    bool all_answered = true;
    for (uint32_t first = 0; first < entries; first += kTableEntriesPerPacket) {
        const uint32_t n = std::min<uint32_t>(kTableEntriesPerPacket, entries - first);
        const uint8_t* src = input + 4 + first * 8;
        std::memset(payload, 0, sizeof payload);
        plat::put_le<uint32_t>(payload, first);
        plat::put_le<uint16_t>(payload + 4, static_cast<uint16_t>(n));
        plat::put_le<uint16_t>(payload + 6, checksum(src, n * 8));
        std::memcpy(payload + 8, src, n * 8);
        if (!send_command(device, id, payload, sizeof payload, nullptr, 0, true))
            all_answered = false;
    }
    // The block of the table's id is its acknowledgement: without it the
    // client's own watchdog finds the table missing and sends it again.
    if (all_answered) {
        {
            std::lock_guard lock(memory_mutex_);
            block_->store_small(id, kStatusBlockSize, nullptr, 0, kStatusBlockSize);
        }
        driver_event_.set();
    }
    // The call reports success even when a packet went unanswered; only the missing
    // acknowledgement block shows it.
    plat::set_last_error(0);
    return true;
}

// ---- Stream entries -------------------------------------------------------

StreamContext DspDriver::init(const char16_t* /*active_key*/, const void* /*bus_context*/) {
    // kContext is the only context the other stream entries accept.
    busy_ = false;
    stopping_ = false;
    return kContext;
}

bool DspDriver::deinit(StreamContext context) {
    return context == kContext;
}

// Fails with ERROR_ACCESS_DENIED until a board is attached.
StreamContext DspDriver::open(StreamContext context, uint32_t /*access*/, uint32_t /*share*/) {
    if (context != kContext) {
        plat::set_last_error(plat::ERROR_FILE_NOT_FOUND);
        return 0;
    }
    {
        std::lock_guard devices(devices_mutex_);
        if (!current_) {
            plat::set_last_error(plat::ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    busy_ = false;
    stopping_ = false;
    return kContext;
}

bool DspDriver::close(StreamContext) {
    // Only busy_ is cleared; a pending stop stays pending.
    busy_ = false;
    return true;
}

uint32_t DspDriver::read(StreamContext context, void* buffer, uint32_t size) {
    // An empty request returns 0 before any device is looked up.
    if (!buffer || !size) return 0;
    Call call(*this);
    if (context != kContext || !call.device()) {
        plat::set_last_error(plat::ERROR_INVALID_HANDLE);
        return STREAM_FAILED;
    }
    uint32_t error = 0;
    uint32_t n = bulk_read(*call.device(), buffer, size, kReadTimeoutMs, &error);
    if (error) {
        plat::set_last_error(error);
        return STREAM_FAILED;
    }
    return n;
}

uint32_t DspDriver::write(StreamContext context, const void* buffer, uint32_t size) {
    Call call(*this);
    if (context != kContext || !call.device()) {
        plat::set_last_error(plat::ERROR_INVALID_HANDLE);
        return STREAM_FAILED;
    }
    uint32_t error = 0;
    uint32_t n = bulk_write(*call.device(), buffer, size, &error);
    // The last error is always written here, and is 0 on success.
    plat::set_last_error(error);
    return error ? STREAM_FAILED : n;
}

bool DspDriver::reply_call(BoardDevice& device, uint16_t command, uint32_t min_out, uint8_t* output,
                           uint32_t output_size, uint32_t* bytes_returned) {
    if (!output || output_size < min_out) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!send_command(device, command, nullptr, 0, output, output_size, true)) return false;
    // The whole output size is reported, since send_command zero-fills everything past the reply
    // data.
    if (bytes_returned) *bytes_returned = output_size;
    return true;
}

bool DspDriver::payload_call(BoardDevice& device, uint16_t command, uint32_t min_in,
                             const uint8_t* input, uint32_t input_size) {
    if (!input || input_size < min_in) {
        plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The whole input is the payload; the reply is awaited for its echo check, and its data is
    // discarded.
    return send_command(device, command, input, input_size, nullptr, 0, true);
}

bool DspDriver::io_control(StreamContext context, uint32_t code, const uint8_t* input,
                           uint32_t input_size, uint8_t* output, uint32_t output_size,
                           uint32_t* bytes_returned) {
    if (bytes_returned) *bytes_returned = 0;
    if (context != kContext) {
        plat::set_last_error(plat::ERROR_INVALID_HANDLE);
        return false;
    }
    Call call(*this);
    if (!call.device()) {
        plat::set_last_error(call.error());
        return false;
    }
    BoardDevice& device = *call.device();
    // Checked after Call has been entered, so a refused code still briefly counts as a call in
    // flight.
    if (busy_ && !allowed_while_busy(code)) {
        plat::set_last_error(plat::ERROR_BUSY);
        return false;
    }
    switch (code) {
        case IOCTL_DSP_POWER_STOP:
            // Only a running or idling acquisition is stopped, and a VNA-class last message also
            // gets CMD_VNA_END.
            if (acquisition_state_ != 0) {
                stop(device);
                uint16_t last_id;
                {
                    std::lock_guard lock(memory_mutex_);
                    last_id = assembly_.last_message_id;
                }
                if ((last_id & kClassMask) == CLASS_VNA)
                    send_command(device, CMD_VNA_END, nullptr, 0, nullptr, 0, false);
            }
            return false;
        case IOCTL_DSP_DRIVER_INFO: {
            if (!output || output_size < sizeof(DriverInfo)) return false;
            // The output is zero-filled past DriverInfo, and its whole size is reported.
            DriverInfo info{kDriverVersion, 0, acquisition_state_, transfer_status_};
            std::memset(output, 0, output_size);
            std::memcpy(output, &info, sizeof info);
            if (bytes_returned) *bytes_returned = output_size;
            return true;
        }
        case IOCTL_DSP_VERSION:
            return reply_call(device, CMD_VERSION, kVersionInfoSize, output, output_size,
                              bytes_returned);
        case IOCTL_DSP_STATUS:
            return reply_call(device, CMD_STATUS, kStatusRecordSize, output, output_size,
                              bytes_returned);
        case IOCTL_DSP_LOAD_DSP:
            return download(device, CMD_LOAD_DSP, input, input_size);
        case IOCTL_DSP_LOAD_FPGA:
            return download(device, CMD_LOAD_FPGA, input, input_size);
        case IOCTL_DSP_COMMAND5:
            return send_command(device, CMD_5, nullptr, 0, nullptr, 0, false);
        case IOCTL_DSP_COMMAND6:
            return reply_call(device, CMD_6, kWordReplySize, output, output_size, bytes_returned);
        case IOCTL_DSP_COMMAND7:
            return reply_call(device, CMD_7, kWordReplySize, output, output_size, bytes_returned);
        case IOCTL_DSP_STOP: {
            bool sent = stop(device);
            plat::set_last_error(last_write_error_);
            return sent;
        }
        case IOCTL_DSP_START_OTHER:
            return start(device, CLASS_OTHER, input, input_size);
        case IOCTL_DSP_START_SPECTRUM:
            return start(device, CLASS_SPECTRUM, input, input_size);
        case IOCTL_DSP_START_VNA:
            return start(device, CLASS_VNA, input, input_size);
        case IOCTL_DSP_COMMAND9:
            return payload_call(device, CMD_9, kCommand9MinInput, input, input_size);
        case IOCTL_DSP_ERROR_STATUS:
            return reply_call(device, CMD_ERROR_STATUS, kStatusRecordSize, output, output_size,
                              bytes_returned);
        case IOCTL_DSP_RUN: {
            if (!input || input_size < kRunMinInput) return false;
            const uint16_t id = plat::get_le<uint16_t>(input);
            // The acquisition is then armed the same way start arms it: block and times cleared,
            // busy_ set, thread woken.
            bool sent = send_command(device, run_command(id), nullptr, 0, nullptr, 0, false);
            std::lock_guard lock(memory_mutex_);
            block_->reset();
            read_times_ = {};
            busy_ = true;
            device.wake.set();
            return sent;
        }
        case IOCTL_DSP_READ_BLOCK:
            if (!output) {
                plat::set_last_error(plat::ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
            {
                uint32_t fetched = 0;
                const bool ok = fetch(output, output_size, &fetched);
                if (bytes_returned) *bytes_returned = fetched;
                // A fetched block frees the reading of the next packet.
                if (fetched) device.wake.set();
                return ok;
            }
        case IOCTL_DSP_BLOCK_TIMES: {
            if (!output || output_size < sizeof(BlockTimes)) {
                plat::set_last_error(plat::ERROR_INSUFFICIENT_BUFFER);
                return false;
            }
            BlockTimes times;
            {
                std::lock_guard lock(memory_mutex_);
                times = fetched_times_;
            }
            // Layout of 12 bytes: newest tick at 0, first tick at 4, first_end at 8, and zero at
            // 10.
            plat::put_le<uint32_t>(output, 0, times.newest_tick);
            plat::put_le<uint32_t>(output, 4, times.first_tick);
            plat::put_le<uint16_t>(output, 8, times.first_end);
            plat::put_le<uint16_t>(output, 10, 0);
            if (bytes_returned) *bytes_returned = sizeof(BlockTimes);
            return true;
        }
        case IOCTL_DSP_COMMAND10:
            return payload_call(device, CMD_10, kCommand10MinInput, input, input_size);
        case IOCTL_DSP_CALIBRATION:
            return payload_call(device, CMD_CALIBRATION, kCalibrationMinInput, input, input_size);
        case IOCTL_DSP_UPLOAD_TABLE:
            return upload_table(device, input, input_size);
        case IOCTL_DSP_COMMAND43:
            return reply_call(device, CMD_43, kStatusRecordSize, output, output_size,
                              bytes_returned);
        default:
            plat::set_last_error(plat::ERROR_NOT_SUPPORTED);
            return false;
    }
}

}  // namespace dsp
