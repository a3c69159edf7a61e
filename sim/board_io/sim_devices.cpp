// The stream devices the simulator serves itself, as the platform's own
// drivers would on the instrument: the digital outputs "DIO1:" (the fan of
// the second board layout) and the battery "BAT1:". The device manager loads
// them from this library by the keys of the device image.
#include <algorithm>
#include <cmath>

#include "drivers/bio/bio_protocol.h"
#include "platform/byte_order.h"
#include "platform/devices/stream_driver.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/sync.h"
#include "sim/board_io/battery.h"
#include "sim/board_io/board_io.h"

namespace sim {
namespace {

// The devices' fixed open contexts; a handle is accepted only when it equals its device's value.
constexpr StreamContext kDioContext = 0xD10;
constexpr StreamContext kBatContext = 0xBA7;
constexpr uint32_t kDioCapable = 0xFF;

// Runs `f` on the current board's panel through its microcontroller and returns what with_panel
// gives back. With no current board it returns `none` untouched, so each caller chooses the value
// that stands for no board.
template <class F, class R>
R on_panel(F&& f, R none) {
    auto board = current_board_io();
    if (!board) return none;
    return board->microcontroller().with_panel(f);
}

// Common entries of the two devices: one fixed context each.
template <StreamContext Context>
class SimDevice : public plat::devices::StreamDriverBase {
  public:
    // Each device has a single context: init ignores its key and bus and returns Context, and open
    // accepts only that context, setting ERROR_FILE_NOT_FOUND and returning 0 for any other.
    StreamContext init(const char16_t*, const void*) { return Context; }
    int32_t deinit(StreamContext device) { return device == Context; }
    StreamContext open(StreamContext device, uint32_t, uint32_t) {
        if (device == Context) return Context;
        plat::set_last_error(plat::ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Close and read only check the handle; a read gives no bytes on a valid handle and
    // STREAM_FAILED otherwise.
    int32_t close(StreamContext open) { return checked(open); }
    uint32_t read(StreamContext open, void*, uint32_t) { return checked(open) ? 0 : STREAM_FAILED; }

  protected:
    // True only for this device's own context; any other handle sets ERROR_INVALID_HANDLE.
    static bool checked(StreamContext open) {
        if (open == Context) return true;
        plat::set_last_error(plat::ERROR_INVALID_HANDLE);
        return false;
    }
    // Sets the error and yields false, so an io_control branch can fail in a single return.
    static bool fail(uint32_t error) {
        plat::set_last_error(error);
        return false;
    }
};

class DioDevice : public SimDevice<kDioContext> {
  public:
    // Stores the first four bytes, read as a little-endian word, as the panel's dio_output and
    // reports 4 bytes written; extra bytes are ignored. A null buffer or fewer than 4 bytes writes
    // nothing and returns 0 without setting an error.
    uint32_t write(StreamContext open, const void* buffer, uint32_t size) {
        if (!checked(open)) return STREAM_FAILED;
        if (!buffer || size < 4) return 0;
        const uint32_t value = plat::get_le<uint32_t>(static_cast<const uint8_t*>(buffer));
        // The comma expression stores the value and yields true, so false comes back only when
        // on_panel finds no board.
        if (!on_panel([&](Panel& p) { return p.dio_output = value, true; }, false)) {
            plat::set_last_error(plat::ERROR_DEV_NOT_EXIST);
            return 0;
        }
        return 4;
    }
    // The capability query needs four output bytes and answers kDioCapable. Configure only checks
    // that four input bytes are given and changes nothing. Any other code fails with
    // ERROR_INVALID_FUNCTION.
    int32_t io_control(StreamContext open, uint32_t code, const uint8_t* input, uint32_t input_size,
                       uint8_t* output, uint32_t output_size, uint32_t* returned) {
        if (!checked(open)) return false;
        if (returned) *returned = 0;
        if (code == bio::IOCTL_DIO_CAPABLE) {
            if (!output || output_size < 4) return fail(plat::ERROR_NOT_ENOUGH_MEMORY);
            plat::put_le<uint32_t>(output, kDioCapable);
            if (returned) *returned = 4;
            return true;
        }
        if (code == bio::IOCTL_DIO_CONFIGURE)
            return input && input_size >= 4 ? true : fail(plat::ERROR_NOT_ENOUGH_MEMORY);
        return fail(plat::ERROR_INVALID_FUNCTION);
    }
};

class BatDevice : public SimDevice<kBatContext> {
  public:
    // Creates the battery alarm event before the base init, so that every later io_control can set
    // or clear it.
    StreamContext init(const char16_t* key, const void* bus) {
        alarm_ = plat::Event::create(battery::kAlarmEvent, true, false);
        return SimDevice::init(key, bus);
    }
    // Writes are refused quietly: 0 bytes on a valid handle.
    uint32_t write(StreamContext open, const void*, uint32_t) {
        return checked(open) ? 0 : STREAM_FAILED;
    }
    int32_t io_control(StreamContext open, uint32_t code, const uint8_t*, uint32_t, uint8_t* output,
                       uint32_t output_size, uint32_t* returned) {
        if (!checked(open)) return false;
        if (returned) *returned = 0;
        // Every io_control, whatever its code, reads the battery state now. A panel whose
        // charge_at_ms still holds kChargeFromFirstReading takes the current time, so the charge
        // starts changing from the first reading. With no board the default State is used.
        const auto state = on_panel(
            [](Panel& p) {
                const uint64_t now = plat::now_ms();
                if (p.charge_at_ms == kChargeFromFirstReading) p.charge_at_ms = now;
                return battery::state_now(p, now);
            },
            battery::State{});
        // Without a present battery every code fails with ERROR_DEV_NOT_EXIST before the code is
        // looked at. The alarm below is updated even for a code that then fails as unknown.
        if (!state.present) return fail(plat::ERROR_DEV_NOT_EXIST);
        const uint32_t word = battery::status_word(state);
        // The driver's alarm stands while the charge is complete.
        if (word & battery::kCharged)
            alarm_.set();
        else
            alarm_.reset();
        if (code == battery::IOCTL_STATUS_WORD) {
            if (!output || output_size < 4) return fail(plat::ERROR_NOT_ENOUGH_MEMORY);
            plat::put_le<uint32_t>(output, word);
            if (returned) *returned = 4;
            return true;
        }
        // The record needs battery::kRecordSize bytes of output; a smaller buffer fails with
        // ERROR_NOT_ENOUGH_MEMORY and nothing is filled.
        if (code == battery::IOCTL_RECORD) {
            if (!output || output_size < battery::kRecordSize)
                return fail(plat::ERROR_NOT_ENOUGH_MEMORY);
            battery::fill_record(state, output);
            if (returned) *returned = battery::kRecordSize;
            return true;
        }
        return fail(plat::ERROR_INVALID_FUNCTION);
    }

  private:
    plat::Event alarm_;
};

// One instance of each device, bound to the DIO and BAT entry points below; their state lasts as
// long as the library.
DioDevice dio_device;
BatDevice bat_device;

}  // namespace
}  // namespace sim

STREAM_DRIVER_ENTRIES(DIO, sim::dio_device)
STREAM_DRIVER_ENTRIES(BAT, sim::bat_device)
