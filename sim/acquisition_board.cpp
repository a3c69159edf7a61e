/*
 * Simulates a USB data-acquisition board that takes commands on the bulk-out endpoint and answers
 * on the bulk-in endpoint, modelling spectrum sweeps, zero span, demodulated audio,
 * network-analyzer sweeps, calibration standards, term tables and firmware and calibration
 * uploads. receive_out parses each command, logs it, and runs handle_command, which either queues
 * an immediate reply or starts a Stream that the background thread in run() fills round by round
 * through next_round and paces on the platform clock. Three locks are taken in the order
 * pipe_mutex_, mutex_, model_mutex_. A generation counter, bumped by every stop, new message or
 * detach, makes run drop a round or packet computed for a stream that has since been replaced.
 */
#include "sim/acquisition_board.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "drivers/dsp/dsp_protocol.h"
#include "platform/fs/atomic_save.h"
#include "platform/fs/whole_file.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_out.h"
#include "sim/rf_units.h"

namespace sim {

namespace {

namespace msg = dsp::msg;

// Longest payload a command may carry; receive_out stalls on anything longer, and a calibration
// upload counts as good only at exactly this size.
constexpr std::size_t kMaxCommandPayload = dsp::kMaxCommandPayload;
constexpr int kPointsPerPacket = 64;  // spectrum floats per data packet
constexpr int kItemsPerPacket = 64;   // network-analyzer items per data packet
// A distance-to-fault sweep this long (seconds) or longer is streamed as it
// goes, in blocks of the frequency sweep's message number.
constexpr double kStreamedDtfSeconds = 1.0;
constexpr int kSlotsPerPacket = 500;  // 16-bit slots per audio data packet
// The driver closes a sample block once more than its threshold of slots
// has come: whole packets up to one past the threshold.
constexpr int kSlotsPerBlock =
    (static_cast<int>(dsp::kSampleBlockThreshold) / kSlotsPerPacket + 1) * kSlotsPerPacket;
// Each block starts with the level (one float in two slots); the samples
// follow it and go on across blocks without a gap.
constexpr int kLevelSlots = static_cast<int>(sizeof(float) / sizeof(std::int16_t));
// Upper bound for the point count read from a spectrum record.
constexpr int kMaxSpectrumPoints = static_cast<int>(dsp::kMaxSpectrumPoints);
// Upper bound both for network-analyzer point counts and for the last index a stored term table
// may reach.
constexpr int kMaxNaPoints = static_cast<int>(dsp::kAreaItems);
constexpr std::size_t kSmallData = 60;  // small blocks fill one 64-byte transfer
// Caps the entry count of one table-store payload, so each entry's 8 bytes are read only up to
// this many.
constexpr int kTableSlots = static_cast<int>(dsp::kTableEntriesPerPacket);
constexpr double kRatedSupplyV = 15.0;              // the board's largest supply voltage
constexpr std::uint64_t kMaxImageBytes = 4u << 20;  // a firmware image fits the board's flash
// The counted frequency is rounded to a multiple of this, so 1.0 gives whole hertz.
constexpr double kCounterResolutionHz = 1.0;
// Trigger modes of the sweep record that wait for the video level.
constexpr std::uint16_t kVideoSingle = 2, kVideoContinuous = 5;

// One network-analyzer point on the wire: two floats.
struct Item {
    // Either a level in dB and a phase in degrees, a real and imaginary part, or a
    // distance-to-fault value with zero in second, depending on the message.
    float first;
    float second;
};
// Item arrays are filled and read with memcpy from float pairs, so the struct must be exactly two
// floats with no padding.
static_assert(sizeof(Item) == 8);

// Packet types the board sends on its own: the echo after a stop and the run-state notice after a
// message starts.
enum : std::uint16_t {
    kTypeEcho = dsp::LOW_ECHO,
    kTypeRunState = dsp::LOW_RUN,
};

// A table store is a message with no sub-bits set that carries the table-store flag; its payload
// is one chunk of a term table.
bool is_table_store(std::uint16_t id) {
    return (id & dsp::kSubMask) == 0 && dsp::message_has_flag(id, dsp::kTableStore);
}

// The five fetch messages whose streams send back the error terms the board solved itself.
bool is_term_fetch(std::uint16_t id) {
    return id == msg::kFetchReflectionTracking || id == msg::kFetchSourceMatch ||
           id == msg::kFetchDirectivity || id == msg::kFetchTransmissionTracking ||
           id == msg::kFetchIsolation;
}

// Copies at most n characters and zero-fills the rest; for example "ABC" with n 6 gives A, B, C
// and three zeros, while a longer string is cut off at n with no terminator.
Bytes text_bytes(const std::string& s, std::size_t n) {
    Bytes b(n, 0);
    std::copy_n(s.begin(), std::min(n, s.size()), b.begin());
    return b;
}

// Seconds as the platform clock's milliseconds.
double ms_of(double seconds) {
    return seconds * 1000.0;
}

// A small block: the head and `data` padded with zeros to kSmallData bytes.
Bytes small_packet(std::uint16_t type, const Bytes& data) {
    // Layout is type, length, body, all little-endian, where the length is the padded body size;
    // an empty body gives 2 + 2 + 60 = 64 bytes, and data longer than kSmallData is sent whole.
    Bytes p;
    append_le<std::uint16_t>(p, type);
    Bytes body = data;
    if (body.size() < kSmallData) body.resize(kSmallData, 0);
    append_le<std::uint16_t>(p, static_cast<std::uint16_t>(body.size()));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Layout is type, length, start, count, data; the length counts the start and count words too, so
// 64 floats (256 bytes) give a length of 260 and a packet of 264 bytes.
Bytes large_packet(std::uint16_t type, int start, int count, const Bytes& data) {
    Bytes p;
    append_le<std::uint16_t>(p, type);
    append_le<std::uint16_t>(p, static_cast<std::uint16_t>(4 + data.size()));
    append_le<std::uint16_t>(p, static_cast<std::uint16_t>(start));
    append_le<std::uint16_t>(p, static_cast<std::uint16_t>(count));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// Record layout: centre at 0 and span at 8 as 64-bit hertz, video and resolution bandwidth codes
// at 16 and 18, detector at 20 capped at 3, points at 22 clamped to 1 through kMaxSpectrumPoints,
// attenuation byte at 24 and preamp byte at 26.
SpectrumSettings spectrum_settings(const Bytes& r) {
    SpectrumSettings s;
    s.centre_hz = static_cast<double>(get_le<std::uint64_t>(r, 0));
    s.span_hz = static_cast<double>(get_le<std::uint64_t>(r, 8));
    s.vbw_hz = vbw_from_record(get_le<std::uint16_t>(r, 16));
    s.rbw_hz = rbw_from_record(get_le<std::uint16_t>(r, 18));
    s.detector = static_cast<Detector>(std::min<std::uint16_t>(get_le<std::uint16_t>(r, 20), 3));
    s.points = std::clamp<int>(get_le<std::uint16_t>(r, 22), 1, kMaxSpectrumPoints);
    s.attenuation_db = get_le<std::uint8_t>(r, 24);
    s.preamp_db = get_le<std::uint8_t>(r, 26);
    return s;
}

// `table` read at `n` points evenly spread over it, interpolated linearly.
std::vector<Complex> resample(const std::vector<Complex>& table, std::size_t n) {
    std::vector<Complex> out(n);
    const double last = static_cast<double>(table.size() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n > 1 ? last * static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        const std::size_t k = std::min(static_cast<std::size_t>(x), table.size() - 2);
        const double t = x - static_cast<double>(k);
        out[i] = table[k] * (1 - t) + table[k + 1] * t;
    }
    return out;
}

// The named events that switch scene signals off, created unset unless
// someone made them already.
std::vector<plat::Event> switch_off_events(const std::vector<Signal>& signals) {
    std::vector<plat::Event> events;
    for (const Signal& sig : signals)
        events.push_back(sig.off_event.empty() ? plat::Event()
                                               : plat::Event::create(sig.off_event, true, false));
    return events;
}

}  // namespace

// The data stream one message started: packets of the current round (one
// sweep, one audio chunk) and the pause before each.
struct AcquisitionBoard::Stream {
    // The message that started the stream; next_round chooses what to compute by it.
    std::uint16_t id = 0;
    // Kept whole because next_round reads its parameters again on every round.
    Bytes payload;
    // Packets of the current round; run sends them from the front, one per pause, and asks for a
    // new round only once this is empty.
    std::deque<Bytes> pending;
    double pause_ms = 0;    // on the platform clock
    bool one_shot = false;  // one round, then the stream idles until stopped
    // Set after a one-shot round; run then has no work for the stream once pending drains, though
    // stream_ stays set until a stop or new message.
    bool done = false;
    // run checks for the value 1 to hold back the first spectrum sweep by one packet's share.
    std::uint64_t rounds = 0;
    std::uint64_t samples = 0;  // audio samples sent
    std::uint64_t slots = 0;    // audio slots sent: samples and levels
    // Decoded from a spectrum record; counter-marker queries also read it from the running stream.
    SpectrumSettings settings;
};

// The board thread starts running here, so left_out_ is filled under the model lock that
// handle_command and next_round hold whenever they call leave_out.
AcquisitionBoard::AcquisitionBoard(const Scene& scene, std::filesystem::path state_folder)
    : scene_(scene),
      state_folder_(std::move(state_folder)),
      spectrum_(scene),
      network_(scene),
      started_ms_(static_cast<double>(plat::now_ms())),
      off_events_(switch_off_events(scene.signals)),
      thread_([this] { run(); }) {
    std::lock_guard model(model_mutex_);
    // Maps a message to how many of its replies are still withheld; leave_out treats a count of
    // zero as withholding forever.
    for (const Unanswered& u : scene.board.unanswered)
        left_out_[static_cast<std::uint16_t>(u.message)] = u.replies;
}

// Without a state folder nothing is written and the save counts as done; a failure to create the
// folder is ignored and shows up as a failed atomic_save instead.
bool AcquisitionBoard::keep(const char* name, const Bytes& data) const {
    if (state_folder_.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(state_folder_, ec);
    return plat::atomic_save(state_folder_ / name, std::as_bytes(std::span(data)));
}

// quit_ is set under the state lock and the event is set so that a run() waiting without timeout
// wakes, sees quit_ and returns before the join; the log is closed only after the thread is gone.
AcquisitionBoard::~AcquisitionBoard() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.set();
    thread_.join();
    if (command_log_fd_ >= 0) ::close(command_log_fd_);
}

// Two interrupt endpoints with a polling interval of 10 and two bulk endpoints, all with the
// driver's packet size.
plat::usb::InterfaceInfo AcquisitionBoard::describe() const {
    plat::usb::InterfaceInfo info;
    info.vendor_id = dsp::kBoardVendorId;
    info.product_id = dsp::kBoardProductId;
    info.endpoints = {
        {dsp::kInterruptInEndpoint, USB_ENDPOINT_TYPE_INTERRUPT, dsp::kMaxPacketSize, 10},
        {dsp::kInterruptOutEndpoint, USB_ENDPOINT_TYPE_INTERRUPT, dsp::kMaxPacketSize, 10},
        {dsp::kBulkInEndpoint, USB_ENDPOINT_TYPE_BULK, dsp::kMaxPacketSize, 0},
        {dsp::kBulkOutEndpoint, USB_ENDPOINT_TYPE_BULK, dsp::kMaxPacketSize, 0},
    };
    return info;
}

// Takes the pipe lock before the state lock, the same order receive_out and run use, so no two
// paths can deadlock on them.
void AcquisitionBoard::attached(plat::usb::DeviceLink& link) {
    std::lock_guard pipe(pipe_mutex_);
    std::lock_guard lock(mutex_);
    link_ = &link;
}

// Dropping the stream and bumping the generation makes run discard any round it is computing or
// packet it is about to send; the wake lets it see that there is no work and go idle.
void AcquisitionBoard::detached() {
    {
        std::lock_guard pipe(pipe_mutex_);
        std::lock_guard lock(mutex_);
        link_ = nullptr;
        stream_.reset();
        ++generation_;
    }
    wake_.set();
}

bool AcquisitionBoard::streaming() const {
    std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

// A command is a four-byte head, a command word and a payload length, then the payload; for
// example 6 bytes with length 2 give a 2-byte payload, while length 3 needs 7 bytes and stalls.
// Writes to other endpoints are accepted and dropped. A stop skips the model lock so that it is
// not held up while run computes a round under that lock. Replies are flushed after the state lock
// is released but under the pipe lock, and the wake lets run pick up a new stream at once.
std::uint32_t AcquisitionBoard::receive_out(std::uint8_t endpoint,
                                            std::span<const std::uint8_t> data) {
    if (endpoint != dsp::kBulkOutEndpoint) return USB_TRANSFER_OK;  // nothing listens there
    if (data.size() < sizeof(dsp::CommandHead)) return USB_TRANSFER_STALL;
    const std::uint16_t command = plat::get_le<uint16_t>(data.data());
    const std::uint16_t length = plat::get_le<uint16_t>(data.data() + 2);
    if (length > kMaxCommandPayload || 4u + length > data.size()) return USB_TRANSFER_STALL;
    const Bytes payload(data.begin() + 4, data.begin() + 4 + length);
    std::lock_guard pipe(pipe_mutex_);
    if (command_log_fd_ >= 0) log_command(command, payload);
    Outgoing out;
    {
        std::lock_guard lock(mutex_);
        if (command == dsp::CMD_STOP) {
            handle_command(command, payload, out);  // touches no model
        } else {
            std::lock_guard model(model_mutex_);
            handle_command(command, payload, out);
        }
    }
    flush(out);
    wake_.set();
    return USB_TRANSFER_OK;
}

namespace {
// Writes a whole line at the end of a log file; false when it cannot.
bool append_line(int fd, const std::string& line) {
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

// The starting size comes from fstat, so an existing log's contents count toward kCommandLogLimit;
// on failure the size is zero and a debug line explains why nothing is recorded.
void AcquisitionBoard::set_command_log(const std::filesystem::path& file) {
    std::lock_guard pipe(pipe_mutex_);
    if (command_log_fd_ >= 0) ::close(command_log_fd_);
    command_log_ = file;
    const plat::OwnFile log = plat::open_own_file(file, true);
    command_log_fd_ = log.fd;
    struct stat st {};
    command_log_size_ =
        log && ::fstat(log.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (!log)
        plat::debug_printf("Simulated board: the command log %s %s; commands are not recorded\n",
                           file.c_str(), log.problem.c_str());
}

// Each command becomes one line of hex, the command word then each payload byte; command 0x0102
// with payload 01 FF gives "0102: 01 FF" and a newline, 12 bytes. The limit is checked before
// writing, and once the log is full or a write fails the descriptor is closed and set to -1, which
// makes receive_out stop calling this.
void AcquisitionBoard::log_command(std::uint16_t command, const Bytes& payload) {
    char field[8];
    std::snprintf(field, sizeof field, "%04X:", static_cast<unsigned>(command));
    std::string line = field;
    for (std::uint8_t b : payload) {
        std::snprintf(field, sizeof field, " %02X", static_cast<unsigned>(b));
        line += field;
    }
    line += '\n';
    const bool full = command_log_size_ + line.size() > kCommandLogLimit;
    if (full || !append_line(command_log_fd_, line)) {
        const std::string why =
            full ? "reached its limit of " + std::to_string(kCommandLogLimit >> 20) + " MB"
                 : "cannot be written";
        plat::debug_printf(
            "Simulated board: the command log %s %s; later commands are not "
            "recorded\n",
            command_log_.c_str(), why.c_str());
        ::close(command_log_fd_);
        command_log_fd_ = -1;
        return;
    }
    command_log_size_ += line.size();
}

// The link pointer is copied under the state lock and used after releasing it; detached also needs
// the pipe lock, held by every caller, to clear link_, so the link cannot be detached during the
// sends.
void AcquisitionBoard::flush(const Outgoing& out) {
    // Runs under the pipe lock only: the host may call back into the board.
    plat::usb::DeviceLink* link;
    {
        std::lock_guard lock(mutex_);
        link = link_;
    }
    if (!link) return;
    // A stop empties what the host has not yet read before its echo is sent, so the echo is the
    // first thing the host sees afterwards.
    if (out.clear) link->clear_in(dsp::kBulkInEndpoint);
    // The host cuts each packet into 64-byte USB packets, the last one short,
    // which is how the driver reads it: a first transfer of 64 bytes and one
    // transfer of the rest rounded up to 64.
    for (const Bytes& p : out.packets) link->send_in(dsp::kBulkInEndpoint, p);
}

void AcquisitionBoard::queue_small(std::uint16_t type, const Bytes& data, Outgoing& out) {
    out.packets.push_back(small_packet(type, data));
}

// Unlike small_packet, the reply is not padded: its length word is the data size exactly.
void AcquisitionBoard::reply(std::uint16_t command, const Bytes& data, Outgoing& out) {
    // Nothing else is queued until the host has read the reply.
    Bytes r;
    append_le<std::uint16_t>(r, command);
    append_le<std::uint16_t>(r, static_cast<std::uint16_t>(data.size()));
    r.insert(r.end(), data.begin(), data.end());
    out.packets.push_back(std::move(r));
    // run holds back stream packets while this is set and clears it only when the host's pipe is
    // empty, so a reply never sits behind data packets.
    reply_unread_ = true;
}

// Runs under the state lock and, for every command but a stop, the model lock. The error codes it
// leaves for CMD_ERROR_STATUS are 1 for a rejected image chunk, 2 for an unknown command and 3 for
// a rejected term table, each with the command that caused it.
void AcquisitionBoard::handle_command(std::uint16_t command, const Bytes& payload, Outgoing& out) {
    switch (command) {
        case dsp::CMD_VERSION: {
            Bytes v(dsp::kVersionInfoSize, 0);
            // Four version words are written first; word 1 is then written again with the option
            // flag taken from the scene instead of from the version.
            for (int i = 0; i < 4; ++i) put_le<std::uint16_t>(v, 2 * i, scene_.board.version[i]);
            std::uint16_t w1 = scene_.board.version[1] & ~dsp::kVersionOptionFlag;
            if (scene_.board.option_bit) w1 |= dsp::kVersionOptionFlag;
            put_le<std::uint16_t>(v, 2, w1);
            Bytes dsp = text_bytes(scene_.board.dsp_date, 6);
            Bytes fpga = text_bytes(scene_.board.fpga_date, 6);
            Bytes serial = text_bytes(scene_.board.serial, 8);
            std::copy(dsp.begin(), dsp.end(), v.begin() + dsp::kDspDateOffset);
            std::copy(fpga.begin(), fpga.end(), v.begin() + dsp::kFpgaDateOffset);
            std::copy(serial.begin(), serial.end(), v.begin() + dsp::kSerialOffset);
            reply(command, v, out);
            return;
        }
        case dsp::CMD_STATUS: {
            // Flag 8 is the voltage alert; the two readings, the supply in
            // percent of the board's rating and the temperature in degrees,
            // stand above 100 only when something is wrong.
            Bytes s;
            // For example a 16.5 V supply gives 110 percent, which sets the alarm flag and reports
            // 110; exactly 15 V gives 100 percent and no alarm, because the test is strictly
            // greater.
            const double supply_percent = 100.0 * scene_.board.supply_v / kRatedSupplyV;
            append_le<std::uint32_t>(s, supply_percent > 100.0 ? dsp::kStatusSupplyAlarm : 0u);
            append_le<std::uint16_t>(s, static_cast<std::uint16_t>(
                                            std::lround(std::clamp(supply_percent, 0.0, 65535.0))));
            append_le<std::uint16_t>(s, static_cast<std::uint16_t>(std::lround(
                                            std::clamp(scene_.board.temperature_c, 0.0, 65535.0))));
            reply(command, s, out);
            return;
        }
        case dsp::CMD_LOAD_DSP:
        case dsp::CMD_LOAD_FPGA: {
            // 0 for the DSP image and 1 for the FPGA image; the commit commands use the same
            // index.
            const int which = command - dsp::CMD_LOAD_DSP;
            // Chunk layout: offset u32 at 0, length u16 at 4, checksum u16 at 6, then the data
            // from byte 8.
            const auto offset = get_le<std::uint32_t>(payload, 0);
            const auto length = get_le<std::uint16_t>(payload, 4);
            const auto sum = get_le<std::uint16_t>(payload, 6);
            std::uint32_t status = 0;
            if (8u + length > payload.size() || dsp::checksum(payload.data() + 8, length) != sum) {
                status = 1;
                // A bad chunk marks the whole image bad until the next commit, whatever chunks
                // follow.
                image_bad_[which] = true;
                error_code_ = 1;
                error_component_ = command;
            } else if (std::uint64_t{offset} + length > kMaxImageBytes) {
                // Past the end of the board's flash: the image is refused.
                status = 1;
                image_bad_[which] = true;
                error_code_ = 1;
                error_component_ = command;
            } else {
                Bytes& image = images_[which];
                const std::size_t end = std::size_t{offset} + length;
                // Chunks may come in any order: the image grows to cover the chunk and gaps stay
                // zero.
                if (image.size() < end) image.resize(end, 0);
                std::copy_n(payload.begin() + 8, length, image.begin() + offset);
            }
            Bytes r;
            append_le<std::uint32_t>(r, status);
            reply(command, r, out);
            return;
        }
        case dsp::CMD_6:
        case dsp::CMD_7: {
            const int which = command - dsp::CMD_6;
            // A committed image stays in the board's flash.
            const bool ok = !images_[which].empty() && !image_bad_[which] &&
                            keep(which == 0 ? "dsp.bin" : "fpga.bin", images_[which]);
            // Cleared whether or not the commit worked, so the next upload starts from an empty
            // image.
            images_[which].clear();
            image_bad_[which] = false;
            Bytes r;
            append_le<std::uint32_t>(r, ok ? 0u : 1u);
            reply(command, r, out);
            return;
        }
        case dsp::CMD_CALIBRATION: {
            // Kept whatever its size; only the answer depends on the size and the save.
            calibration_ = payload;
            const bool ok =
                payload.size() == kMaxCommandPayload && keep("calibration.bin", calibration_);
            Bytes r;
            append_le<std::uint32_t>(r, ok ? 0u : 1u);
            reply(command, r, out);
            return;
        }
        case dsp::CMD_9:
        case dsp::CMD_10:
            reply(command, Bytes(4, 0), out);
            return;
        // Read and clear: the last error is reported once, then reset to zero.
        case dsp::CMD_ERROR_STATUS: {
            Bytes r;
            append_le<std::uint16_t>(r, error_code_);
            append_le<std::uint16_t>(r, error_component_);
            append_le<std::uint32_t>(r, 0);
            error_code_ = error_component_ = 0;
            reply(command, r, out);
            return;
        }
        case dsp::CMD_43:
            reply(command, Bytes(dsp::kStatusRecordSize, 0), out);
            return;
        case dsp::CMD_STOP:
            // Every unread data packet goes; exactly one echo follows.
            stream_.reset();
            ++generation_;
            reply_unread_ = false;
            out.clear = true;
            queue_small(kTypeEcho, {}, out);
            return;
        case dsp::CMD_5:
        case dsp::run_command(dsp::CLASS_VNA):
        case dsp::run_command(dsp::CLASS_SPECTRUM):
            return;
        default:
            break;
    }
    // The first parameter block of an upload: the board forgets the terms it
    // corrected with until new ones come.
    if (command == msg::kVna13) uploaded_terms_.clear();
    if (is_table_store(command)) {
        store_table(command, payload);
        // The empty acknowledgement is withheld while the scene leaves this message unanswered;
        // leave_out uses up one count here.
        if (!leave_out(command)) reply(command, {}, out);
        return;
    }
    if (command == msg::kOption) {
        // Byte 1 of the option payload switches the bias supply; the command gets no answer.
        bias_on_ = payload.size() > 1 && payload[1] != 0;
        return;
    }
    if (command == msg::kBiasCurrent || command == msg::kCounterMarkers) {
        answer_query(command, payload, out);
        return;
    }
    const std::uint16_t cls = command & dsp::kClassMask;
    // Only network-analyzer and spectrum messages with no sub-bits and a nonzero message number
    // start a stream; everything else lands on error 2.
    if ((cls == dsp::CLASS_VNA || cls == dsp::CLASS_SPECTRUM) && (command & dsp::kSubMask) == 0 &&
        dsp::message_number(command) != 0) {
        start_message(command, payload, out);
        return;
    }
    error_code_ = 2;
    error_component_ = command;
}

// Payload: first entry index u32 at 0, entry count u16 at 4, checksum u16 at 6, then eight bytes
// per entry as two floats. A chunk is rejected if short, if its checksum is wrong or if it would
// reach past kMaxNaPoints entries. A chunk with first index 0 starts the table over, and later
// chunks extend it: first 64 with 64 entries leaves at least 128 entries.
void AcquisitionBoard::store_table(std::uint16_t id, const Bytes& payload) {
    const auto first = get_le<std::uint32_t>(payload, 0);
    const auto entries = std::min<int>(get_le<std::uint16_t>(payload, 4), kTableSlots);
    const auto sum = get_le<std::uint16_t>(payload, 6);
    const std::size_t bytes = static_cast<std::size_t>(entries) * 8;
    if (8 + bytes > payload.size() || dsp::checksum(payload.data() + 8, bytes) != sum ||
        std::uint64_t{first} + static_cast<std::uint64_t>(entries) > kMaxNaPoints) {
        error_code_ = 3;
        error_component_ = id;
        return;
    }
    std::vector<Complex>& t = uploaded_terms_[id];
    if (first == 0) t.clear();
    if (t.size() < first + static_cast<std::size_t>(entries))
        t.resize(first + static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const std::size_t o = 8 + static_cast<std::size_t>(i) * 8;
        t[first + static_cast<std::size_t>(i)] =
            Complex(get_le<float>(payload, o), get_le<float>(payload, o + 4));
    }
}

// The bias current goes out in milliamperes times 255: 0.02 A is 20 mA and is sent as 5100. While
// the bias is off the value is zero.
void AcquisitionBoard::answer_query(std::uint16_t id, const Bytes& payload, Outgoing& out) {
    // Queries ride on a running stream; an idle board keeps silent so that no
    // stray packet sits in the pipe ahead of the next command's reply. The
    // bias supply's current is the exception: while the bias is on the host
    // listens for it without a sweep.
    Bytes r;
    if (id == msg::kBiasCurrent) {
        if (!stream_ && !bias_on_) return;
        const double ma = bias_on_ ? network_.bias_current_a() * 1000.0 : 0.0;
        append_le<std::uint32_t>(r, static_cast<std::uint32_t>(std::lround(ma * 255.0)));
        queue_small(id, r, out);
        return;
    }
    if (!stream_) return;
    // Counter markers: six enable bytes, then six marker frequencies; a
    // carrier near a marker is counted to the counter's resolution.
    const SpectrumSettings& s = stream_->settings;
    // 80 bytes: six enable flags at 0, six counted frequencies as doubles from 8, six levels as
    // floats from 56, ending at 56 + 6 × 4 = 80.
    r.assign(80, 0);
    for (int m = 0; m < 6; ++m) {
        if (get_le<std::uint8_t>(payload, static_cast<std::size_t>(m)) == 0) continue;
        const double marker = static_cast<double>(
            get_le<std::uint64_t>(payload, 8 + 8 * static_cast<std::size_t>(m)));
        double counted = marker;
        double best = 1e300;
        for (const Signal& sig : scene_.signals) {
            const double d = std::abs(sig.frequency_hz - marker);
            // Only signals with no bandwidth count, and only within the larger of the resolution
            // bandwidth and the step; the nearest wins, and with none the marker's own frequency
            // is returned.
            if (sig.bandwidth_hz <= 0 && d <= std::max(s.rbw_hz, s.step_hz()) && d < best) {
                best = d;
                counted =
                    std::round(sig.frequency_hz / kCounterResolutionHz) * kCounterResolutionHz;
            }
        }
        r[static_cast<std::size_t>(m)] = 1;
        put_le<double>(r, 8 + 8 * static_cast<std::size_t>(m), counted);
        // The level adds the noise floor and the carrier's filtered power in milliwatts before
        // turning back to dBm.
        const double level = mw_to_dbm(dbm_to_mw(spectrum_.noise_floor_dbm(s)) +
                                       spectrum_.filtered_power_mw(s, counted));
        put_le<float>(r, 56 + 4 * static_cast<std::size_t>(m), static_cast<float>(level));
    }
    queue_small(id, r, out);
}

// Bumping the generation drops anything run was doing for the previous stream, which this new one
// replaces.
void AcquisitionBoard::start_message(std::uint16_t id, const Bytes& payload, Outgoing& out) {
    ++generation_;
    stream_ = std::make_shared<Stream>();
    stream_->id = id;
    stream_->payload = payload;
    const std::uint16_t cls = id & dsp::kClassMask;
    if (cls == dsp::CLASS_SPECTRUM) {
        stream_->settings = spectrum_settings(payload);
        if (id == msg::kZeroSpan) stream_->settings.span_hz = 0;
    } else {
        const int low = dsp::message_number(id);
        // Sweep numbers 1 to 3 read points u32 at 0, start at 4 and stop at 12; other messages
        // read start at 0, stop at 8 and points u16 at 16. A payload too short for its layout
        // keeps the previous sweep range, and points are clamped to 2 through kMaxNaPoints.
        if (low >= 1 && low <= 3 && payload.size() >= 20) {
            na_points_ = std::clamp<int>(static_cast<int>(get_le<std::uint32_t>(payload, 0)), 2,
                                         kMaxNaPoints);
            na_start_ = static_cast<double>(get_le<std::uint64_t>(payload, 4));
            na_stop_ = static_cast<double>(get_le<std::uint64_t>(payload, 12));
        } else if (payload.size() >= 18) {
            na_start_ = static_cast<double>(get_le<std::uint64_t>(payload, 0));
            na_stop_ = static_cast<double>(get_le<std::uint64_t>(payload, 8));
            na_points_ = std::clamp<int>(get_le<std::uint16_t>(payload, 16), 2, kMaxNaPoints);
        }
        // Network-analyzer messages other than the sweeps 1 to 4 run once; spectrum streams never
        // set this and keep sweeping until stopped.
        stream_->one_shot = !(low >= 1 && low <= 4);
    }
    Bytes run(4, 0);
    run[0] = 1;
    queue_small(kTypeRunState, run, out);
    // Due now, so run computes the first round as soon as it wakes.
    next_due_ms_ = static_cast<double>(plat::now_ms());
}

// Caches one result keyed on kind, frequencies and the term tables in use; any change recomputes
// and empties the cached levels. The returned reference stays valid only until a call with another
// key.
const std::vector<Complex>& AcquisitionBoard::measured_sweep(int kind,
                                                             const std::vector<double>& f) {
    LastSweep& last = last_sweep_;
    if (last.kind != kind || last.f != f || last.terms != uploaded_terms_) {
        last.values = compute_sweep(kind, f);
        last.levels.clear();
        last.kind = kind;
        last.f = f;
        last.terms = uploaded_terms_;
    }
    return last.values;
}

// Levels are built once per cached sweep, as magnitude in dB and phase in degrees for each point
// in turn, the same pair layout as Item.
const std::vector<float>& AcquisitionBoard::measured_levels(int kind,
                                                            const std::vector<double>& f) {
    const std::vector<Complex>& values = measured_sweep(kind, f);
    std::vector<float>& levels = last_sweep_.levels;
    if (levels.empty()) {
        levels.reserve(values.size() * 2);
        for (const Complex& c : values) {
            levels.push_back(static_cast<float>(amplitude_to_db(std::abs(c))));
            levels.push_back(static_cast<float>(std::arg(c) * 180 / kPi));
        }
    }
    return levels;
}

// Each frequency is modelled raw for its kind; the transmission and reflection sweeps are then
// corrected with whatever term tables are present.
std::vector<Complex> AcquisitionBoard::compute_sweep(int kind, const std::vector<double>& f) const {
    // An uploaded term table covers the calibrated sweep, over the same
    // frequencies as this one; a sweep of other points reads it interpolated.
    std::map<std::uint16_t, std::vector<Complex>> resampled;
    // A table that is missing or has fewer than two entries counts as absent; one of another
    // length is resampled into a map entry, whose address stays valid while the map lives.
    const auto term = [&](std::uint16_t id) -> const std::vector<Complex>* {
        const auto it = uploaded_terms_.find(id);
        if (it == uploaded_terms_.end() || it->second.size() < 2 || f.empty()) return nullptr;
        if (it->second.size() == f.size()) return &it->second;
        std::vector<Complex>& t = resampled[id];
        t = resample(it->second, f.size());
        return &t;
    };
    const std::vector<Complex>* et = term(msg::kStoreTransmissionTracking);
    const std::vector<Complex>* ex = term(msg::kStoreIsolation);
    const std::vector<Complex>* ed = term(msg::kStoreDirectivity);
    const std::vector<Complex>* es = term(msg::kStoreSourceMatch);
    const std::vector<Complex>* er = term(msg::kStoreReflectionTracking);
    std::vector<Complex> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        switch (kind) {
            case msg::kMeasureOpen:
                out[i] = network_.raw_reflection(f[i], network_.standard(Standard::Open, f[i]));
                break;
            case msg::kMeasureShort:
                out[i] = network_.raw_reflection(f[i], network_.standard(Standard::Short, f[i]));
                break;
            case msg::kMeasureLoad:
                out[i] = network_.raw_reflection(f[i], network_.standard(Standard::Load, f[i]));
                break;
            case msg::kMeasureThrough:
                out[i] = network_.raw_transmission(f[i], 1.0);
                break;
            case msg::kMeasureIsolation:
                out[i] = network_.raw_transmission(f[i], 0.0);
                break;
            case msg::kTransmissionSweep: {
                const Complex m = network_.raw_transmission(f[i], network_.dut_s21(f[i]));
                // Transmission is corrected only with a tracking table; the isolation term is
                // taken as zero when absent.
                out[i] = et ? NetworkModel::correct_transmission(m, (*et)[i],
                                                                 ex ? (*ex)[i] : Complex(0.0))
                            : m;
                break;
            }
            default: {
                const Complex m = network_.raw_reflection(f[i], network_.dut_s11(f[i]));
                // Reflection is corrected only when directivity, source match and reflection
                // tracking are all present.
                out[i] = ed && es && er
                             ? NetworkModel::correct_reflection(m, (*ed)[i], (*es)[i], (*er)[i])
                             : m;
            }
        }
    }
    return out;
}

// Fills the stream's next round of packets: one sweep, one audio chunk, one
// acknowledgement.
void AcquisitionBoard::next_round(Stream& st) {
    const double scale = scene_.time_scale;
    const std::uint16_t id = st.id;
    const std::uint16_t cls = id & dsp::kClassMask;
    if (id == msg::kDemodulationAudio) {
        // Audio: each block starts with the level, then the samples.
        const int modulation = get_le<std::uint16_t>(st.payload, 40);
        // Where this packet falls in its block, counted in slots; it is also the packet's start
        // field. A block is kSlotsPerBlock slots, which for a threshold of 1200 slots would be
        // (1200 / 500 + 1) × 500 = 1500.
        const int in_block = static_cast<int>(st.slots % kSlotsPerBlock);
        const int levels = in_block == 0 ? kLevelSlots : 0;
        // With a four-byte float and two-byte slots the level takes 2 slots, so the first packet
        // of a block carries 498 samples and the rest 500.
        const int count = kSlotsPerPacket - levels;
        const std::vector<std::int16_t> pcm =
            spectrum_.audio(st.settings, modulation, st.samples, count);
        Bytes data;
        if (levels)
            append_le<float>(data, static_cast<float>(spectrum_.audio_level_dbm(st.settings)));
        const std::size_t head = data.size();
        data.resize(head + pcm.size() * sizeof(std::int16_t));
        std::memcpy(data.data() + head, pcm.data(), pcm.size() * sizeof(std::int16_t));
        st.pending.push_back(large_packet(id, in_block, kSlotsPerPacket, data));
        st.samples += static_cast<std::uint64_t>(count);
        st.slots += kSlotsPerPacket;
        // The pause is the playing time of the samples just made, so audio goes out at the audio
        // rate, scaled by the scene's time scale.
        st.pause_ms = ms_of(scale * count / SpectrumModel::kAudioRate);
    } else if (cls == dsp::CLASS_SPECTRUM) {
        const SpectrumSettings& s = st.settings;
        const bool zero_span = id == msg::kZeroSpan;
        std::vector<bool> switched_off(off_events_.size());
        for (std::size_t i = 0; i < off_events_.size(); ++i)
            switched_off[i] = off_events_[i] && off_events_[i].is_set();
        // Gives the model the seconds since the board was made and which signals have been
        // switched off by their events.
        spectrum_.set_elapsed((static_cast<double>(plat::now_ms()) - started_ms_) / 1000.0,
                              switched_off);
        // Zero-span sweep time in milliseconds at offset 40; normal sweeps take their time from
        // the model.
        const double duration_ms = zero_span ? get_le<std::uint32_t>(st.payload, 40) : 0.0;
        // In zero span a video trigger (modes 2 and 5) starts each trace at a
        // rising edge of the burst plus its delay; a burst below its level
        // gives no trace.
        const auto trigger = get_le<std::uint16_t>(st.payload, 32);
        const bool video = zero_span && (trigger == kVideoSingle || trigger == kVideoContinuous);
        // The trigger level is hundredths of a dB at offset 36, so -1500 is -15.0; when the burst
        // never reaches it the round has no packets and waits one sweep time.
        if (video && !spectrum_.burst_reaches(get_le<std::int16_t>(st.payload, 36) / 100.0)) {
            st.pause_ms = ms_of(scale * duration_ms / 1000.0);
            return;
        }
        // The delay is tenths of a millisecond at offset 38, so 25 is 2.5 ms.
        const double delay_ms = video ? get_le<std::uint16_t>(st.payload, 38) / 10.0 : 0.0;
        std::vector<float> trace =
            zero_span ? spectrum_.zero_span(s, duration_ms, delay_ms) : spectrum_.sweep(s);
        const std::uint16_t type = zero_span ? msg::kZeroSpan : msg::kSweep;
        int packets = 0;
        // Split into packets of 64 points; 401 points make seven packets, the last holding 401 −
        // 384 = 17.
        for (int i = 0; i < s.points; i += kPointsPerPacket) {
            const int n = std::min(kPointsPerPacket, s.points - i);
            Bytes data(static_cast<std::size_t>(n) * 4);
            std::memcpy(data.data(), trace.data() + i, data.size());
            st.pending.push_back(large_packet(type, i, n, data));
            ++packets;
        }
        Bytes r;
        if (id == msg::kOccupiedBandwidth) {
            const auto mode = get_le<std::uint16_t>(st.payload, 40);
            const auto value = get_le<std::uint16_t>(st.payload, 42);
            // Mode 0 passes the value in thousandths to the percent method and any other mode
            // passes it in tenths to the down method; the result goes out rounded as a 64-bit
            // integer.
            const double obw = mode == 0 ? spectrum_.occupied_bandwidth_percent(s, value / 1000.0)
                                         : spectrum_.occupied_bandwidth_down(s, value / 10.0);
            append_le<std::uint64_t>(r, static_cast<std::uint64_t>(std::llround(obw)));
        } else if (id == msg::kChannelPower) {
            const double w = static_cast<double>(get_le<std::uint64_t>(st.payload, 40));
            append_le<float>(r, static_cast<float>(spectrum_.channel_power_dbm(s, s.centre_hz, w)));
        } else if (id == msg::kAdjacentChannelPower) {
            const AdjacentPower a = spectrum_.adjacent_power(
                s, static_cast<double>(get_le<std::uint64_t>(st.payload, 40)),
                static_cast<double>(get_le<std::uint64_t>(st.payload, 48)),
                static_cast<double>(get_le<std::uint64_t>(st.payload, 56)));
            for (double v :
                 {a.channel_dbm, a.lower_dbm, a.upper_dbm, a.lower_ratio_db, a.upper_ratio_db})
                append_le<float>(r, static_cast<float>(v));
        }
        // The measurement result follows the trace's packets in the same round.
        if (!r.empty()) st.pending.push_back(small_packet(id, r));
        const double t = zero_span ? duration_ms / 1000.0 : spectrum_.sweep_time_s(s);
        // The sweep time is shared out over the packets, so one sweep's packets span one sweep
        // time.
        st.pause_ms = ms_of(scale * t / std::max(packets, 1));
    } else {
        // The network-analyzer frequencies come from the last range a message set, so fetches and
        // measurements use the range of the preceding sweep.
        const std::vector<double> f = sweep_frequencies(na_start_, na_stop_, na_points_);
        const int low = dsp::message_number(id);
        std::vector<Item> items;
        double duration = 0.3;
        std::uint16_t block_id = id;
        if (low == 1 || low == 2 || low == 3) {
            const std::vector<float>& levels =
                measured_levels(low == 2 ? msg::kTransmissionSweep : msg::kReflectionSweep, f);
            items.resize(levels.size() / 2);
            std::memcpy(items.data(), levels.data(), items.size() * sizeof(Item));
            // 0.3 ms per point: 401 points take about 0.12 s per sweep.
            duration = 0.3e-3 * na_points_;
        } else if (low == 4) {
            DtfSettings d;
            // Distance-to-fault parameters: start in millimetres at 24, stop in metres as a float
            // at 28 but not below 0.2, velocity factor in ten-thousandths at 32 with zero meaning
            // the scene cable's, loss per metre at 36 and window byte at 40.
            d.start_m = get_le<std::uint32_t>(st.payload, 24) / 1000.0;
            d.stop_m = std::max(0.2, static_cast<double>(get_le<float>(st.payload, 28)));
            d.velocity_factor = get_le<std::uint32_t>(st.payload, 32) / 10000.0;
            if (d.velocity_factor <= 0) d.velocity_factor = scene_.dut.cable.velocity_factor;
            d.loss_db_per_m = get_le<float>(st.payload, 36);
            d.window = get_le<std::uint8_t>(st.payload, 40);
            d.points = na_points_;
            const std::vector<double> dtf =
                NetworkModel::distance_to_fault(f, measured_sweep(msg::kReflectionSweep, f), d);
            for (double v : dtf) items.push_back({static_cast<float>(v), 0.0f});
            duration = scene_.board.dtf_sweep_ms > 0 ? scene_.board.dtf_sweep_ms / 1000.0
                                                     : 0.3e-3 * na_points_;
            // A sweep of one second or more sends its blocks under the same message with its
            // number replaced by 1.
            if (duration >= kStreamedDtfSeconds)
                block_id = static_cast<std::uint16_t>((id & ~dsp::kLowMask) | 1);
        } else if (is_term_fetch(id)) {
            // A fetch of a term the board never solved sends zeros; a solved table is cut or
            // padded to the current point count.
            std::vector<Complex> t = computed_terms_[id];
            t.resize(static_cast<std::size_t>(na_points_));
            for (const Complex& c : t)
                items.push_back({static_cast<float>(c.real()), static_cast<float>(c.imag())});
            duration = 0.05;
        } else {
            if (id == msg::kMeasureOpen || id == msg::kMeasureShort || id == msg::kMeasureLoad ||
                id == msg::kMeasureThrough || id == msg::kMeasureIsolation) {
                // Each measured standard is kept under its own message for the solve messages that
                // follow.
                standards_[id] = measured_sweep(id, f);
            } else if (id == msg::kSolveOnePort || id == msg::kSolveTwoPort ||
                       id == msg::kSolveTwoPortAgain) {
                auto o = standards_.find(msg::kMeasureOpen),
                     s = standards_.find(msg::kMeasureShort),
                     l = standards_.find(msg::kMeasureLoad);
                if (id == msg::kSolveOnePort && o != standards_.end() && s != standards_.end() &&
                    l != standards_.end()) {
                    // The solve uses as many points as the shortest of the three standards.
                    const std::size_t n =
                        std::min({o->second.size(), s->second.size(), l->second.size()});
                    auto& ed = computed_terms_[msg::kFetchDirectivity];
                    auto& es = computed_terms_[msg::kFetchSourceMatch];
                    auto& er = computed_terms_[msg::kFetchReflectionTracking];
                    ed.resize(n);
                    es.resize(n);
                    er.resize(n);
                    for (std::size_t i = 0; i < n; ++i)
                        NetworkModel::solve_one_port(o->second[i], s->second[i], l->second[i],
                                                     ed[i], es[i], er[i]);
                    // The board corrects its sweeps with the terms it solved.
                    uploaded_terms_[msg::kStoreDirectivity] = ed;
                    uploaded_terms_[msg::kStoreSourceMatch] = es;
                    uploaded_terms_[msg::kStoreReflectionTracking] = er;
                } else if (id != msg::kSolveOnePort) {
                    auto thru = standards_.find(msg::kMeasureThrough),
                         iso = standards_.find(msg::kMeasureIsolation);
                    std::vector<Complex> ex =
                        iso != standards_.end() ? iso->second : std::vector<Complex>();
                    if (thru != standards_.end()) {
                        ex.resize(thru->second.size());
                        std::vector<Complex> et(thru->second.size());
                        // Transmission tracking is the through measurement minus isolation;
                        // isolation missing counts as zeros.
                        for (std::size_t i = 0; i < et.size(); ++i) et[i] = thru->second[i] - ex[i];
                        computed_terms_[msg::kFetchTransmissionTracking] = et;
                        uploaded_terms_[msg::kStoreTransmissionTracking] = et;
                    }
                    // Stored even without a through, possibly empty; compute_sweep treats an empty
                    // table as absent.
                    computed_terms_[msg::kFetchIsolation] = ex;
                    uploaded_terms_[msg::kStoreIsolation] = ex;
                }
            }
            // Measurements and solves answer with one empty acknowledgement after their duration.
            st.pending.push_back(small_packet(id, {}));
            st.pause_ms = ms_of(scale * duration);
        }
        if (!items.empty()) {
            int packets = 0;
            for (std::size_t i = 0; i < items.size(); i += kItemsPerPacket) {
                const std::size_t n = std::min<std::size_t>(kItemsPerPacket, items.size() - i);
                Bytes data(n * 8);
                std::memcpy(data.data(), items.data() + i, data.size());
                st.pending.push_back(
                    large_packet(block_id, static_cast<int>(i), static_cast<int>(n), data));
                ++packets;
            }
            // The duration is shared out over the data packets, as for spectrum sweeps.
            st.pause_ms = ms_of(scale * duration / packets);
        }
        if (st.one_shot) st.done = true;
    }
    // A message the scene leaves unanswered gets none of this round's
    // replies, whatever its stream.
    if (leave_out(id)) st.pending.clear();
    ++st.rounds;
}

// A count of zero withholds every time; a positive count withholds that many times and is then
// removed, so 2 gives true, true and then false.
bool AcquisitionBoard::leave_out(std::uint16_t id) {
    const auto it = left_out_.find(id);
    if (it == left_out_.end()) return false;
    if (it->second == 0) return true;
    if (--it->second == 0) left_out_.erase(it);
    return true;
}

// Waits release the state lock so commands can be handled meanwhile; receive_out, detached and the
// destructor set the wake event to cut a wait short.
void AcquisitionBoard::run() {
    // The waits are the platform's: on a virtual clock the board's time is
    // the program's, so a virtual wait of one sweep time sees one sweep.
    const auto wait = [this](std::unique_lock<std::mutex>& lock, uint32_t timeout_ms) {
        lock.unlock();
        wake_.wait(timeout_ms);
        lock.lock();
    };
    std::unique_lock lock(mutex_);
    while (!quit_) {
        Stream* st = stream_.get();
        // No work means no stream, no host, or a finished one-shot stream with nothing left to
        // send.
        const bool has_work = st && link_ && !(st->done && st->pending.empty());
        if (!has_work) {
            wait(lock, plat::INFINITE);
            continue;
        }
        // The host's pipe holds what is queued; wait for it to drain while a
        // reply is unread or the pipe is full.
        const std::size_t queued = link_->queued_in(dsp::kBulkInEndpoint);
        // An empty pipe means the host has read the last reply.
        if (reply_unread_ && queued == 0) reply_unread_ = false;
        if (reply_unread_ || queued >= kMaxQueuedBytes) {
            wait(lock, 1);
            continue;
        }
        const double now = static_cast<double>(plat::now_ms());
        if (now < next_due_ms_) {
            wait(lock, static_cast<uint32_t>(std::ceil(next_due_ms_ - now)));
            continue;
        }
        // The shared pointer keeps the stream alive if a stop or new message resets stream_ while
        // the round is computed.
        if (st->pending.empty()) {
            // The round is computed without the state lock: a stop or a new
            // message meanwhile bumps the generation and the round goes.
            const std::shared_ptr<Stream> computing = stream_;
            const std::uint64_t started = generation_;
            lock.unlock();
            {
                std::lock_guard model(model_mutex_);
                next_round(*computing);
            }
            lock.lock();
            // Every change of stream_ bumps the generation, so past this check st still points at
            // the current stream.
            if (started != generation_) continue;
            // A round without packets (a trigger that did not come) waits
            // its time for the next one.
            if (st->pending.empty()) {
                next_due_ms_ = now + st->pause_ms;
                continue;
            }
            // A spectrum sweep sends each packet once its share of the sweep
            // is swept: the first sweep of a message waits for its first
            // share, and every later one starts as the one before ends, a
            // share before its first packet.
            const std::uint16_t id = st->id;
            if (st->rounds == 1 && (id & dsp::kClassMask) == dsp::CLASS_SPECTRUM &&
                id != msg::kDemodulationAudio) {
                next_due_ms_ = now + st->pause_ms;
                continue;
            }
        }
        Outgoing out;
        out.packets.push_back(std::move(st->pending.front()));
        st->pending.pop_front();
        // After a stall the schedule lags now by at most 0.05 ms instead of sending a burst to
        // catch up: due at 1000 with a 10 ms pause but now at 1100 gives 1099.95, so one packet
        // goes at once and the next waits a full pause.
        next_due_ms_ = std::max(next_due_ms_ + st->pause_ms, now - ms_of(0.05));
        const std::uint64_t generation = generation_;
        lock.unlock();
        {
            // A stop or a new message that came meanwhile drops the packet.
            std::lock_guard pipe(pipe_mutex_);
            bool current;
            {
                std::lock_guard again(mutex_);
                current = generation == generation_;
            }
            if (current) flush(out);
        }
        lock.lock();
    }
}

}  // namespace sim
