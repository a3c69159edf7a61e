/*
 * Drives the power sensors over a device port. The base class reads line-framed replies from the
 * port's ring, matches an identification reply against a chain of candidate sensor objects, and
 * hands readings on to the listener. The K630-family class runs a poll state machine that PollSend
 * and PollReceive advance: stop output and ask for the model (U, F), send the settings (G), start
 * readings (D), take readings, and run the zero sequence (U, wait, Z). Each send stores the reply
 * letter it expects in expected_, and the reply checks compare a reply's first byte against it.
 * Requests from the power meter arrive through atomics and the shared screen fields.
 */
#include "instrument/sensors/power_sensor.h"

#include "instrument/sensors/power_sensor_models.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "files/formats/number_format.h"
#include "platform/text/number_text.h"

namespace sp = sensor_protocol;

namespace {

constexpr size_t kDrainPiece = 50;
constexpr size_t kIdentReplyMax = 2048;
constexpr size_t kFReplyMax = 10;
constexpr size_t kGReplyMin = 15;
constexpr size_t kGReplyMax = 24;
constexpr size_t kReadingMax = 130;
constexpr size_t kReadingMin = 8;   // letter, comma, data and the six tail bytes
constexpr size_t kReadingHead = 2;  // "D,"
constexpr size_t kReadingTail = 6;
constexpr size_t kAckTailMin = 18;
constexpr size_t kRawMin = 108;
constexpr int kZeroWaitPolls = 21;
constexpr uint32_t kReadingKind = 1;  // type 0x0101
constexpr double kDbmFloor = -30.0;

constexpr uint32_t kSerialBaud = 9600;
constexpr uint32_t kSerialBits = 8;

// Poll states of the K630 family.
enum PollState {
    // kStop equals CPowerSensor::kPollStart, so ResetPoll puts the K630 machine at the step that
    // stops output and sends F.
    kStop = 2,
    kIdentify = 3,
    kConfigure = 4,
    kConfigReply = 5,
    kStartReading = 6,
    kReading = 7,
    kZeroStop = 8,
    kZeroWait = 9,
    kReadOnly = 10,
    kZeroSent = 11,
    kUnknown = 12,
};

}  // namespace

// ---------------------------------------------------------------- CPowerSensor

CPowerSensor::CPowerSensor(CDevicePort* port, ISensorListener* listener, bool serial_form)
    : port_(port), listener_(listener), serial_form_(serial_form) {}

CPowerSensor::~CPowerSensor() = default;

// Walks to the chain's last member and gives it ownership of the new sensor, so the head owns the
// whole chain through next_.
void CPowerSensor::AppendSensor(std::unique_ptr<CPowerSensor> sensor) {
    CPowerSensor* last = this;
    while (last->next_) last = last->next_.get();
    last->next_ = std::move(sensor);
}

// Example: 1 W gives 10 log10(1000) = 30 dBm and 1 uW gives -30 dBm; zero, negative or anything
// below 1 uW (0.1 uW would be -40) comes back as -30.
double CPowerSensor::WattsToDbm(double watts) {
    if (watts <= 0) return kDbmFloor;
    const double dbm = 10 * std::log10(1000 * watts);
    return dbm < kDbmFloor ? kDbmFloor : dbm;
}

std::string CPowerSensor::ReadReply(size_t max) {
    std::string text;
    // The line feed that ends a reply stays in the text; a reply still arriving when the ring runs
    // empty comes back cut short.
    while (text.size() < max && port_->GetCount() > 0) {
        const char c = static_cast<char>(port_->PopByte());
        if (text.empty() && (c == '\n' || c == '\r')) continue;
        if (c == '\r' && serial_form_) continue;
        text.push_back(c);
        if (c == '\n') break;
    }
    return text;
}

void CPowerSensor::Drain() {
    // ReadReply returns empty only once the ring holds nothing but line ends, so the loop stops
    // when the ring is empty.
    while (!ReadReply(kDrainPiece).empty()) {
    }
}

void CPowerSensor::ConfigureLine() {
    const uint32_t settings[4] = {kSerialBaud, kSerialBits, 0, 0};
    if (serial_form_) port_->Configure(settings);
}

bool CPowerSensor::Send(std::string_view bytes, char reply_letter) {
    // The letter is stored before the write, whether or not the write succeeds; success is a
    // nonzero count from Write.
    expected_ = reply_letter;
    return port_->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
}

bool CPowerSensor::SendIdentify() {
    return Send(sp::kIdentify, 'I');
}

bool CPowerSensor::IsAccepted(std::string_view r) const {
    // Example: after a Z, a reply beginning "Z,ACK" is accepted; anything shorter than five bytes
    // is not.
    return r.size() >= 5 && r[0] == expected_ && r.substr(1, 4) == ",ACK";
}

bool CPowerSensor::IsRefused(std::string_view reply) {
    // A NAK byte anywhere in the reply marks it refused, whatever its letter.
    return reply.find(static_cast<char>(sp::kNak)) != std::string_view::npos;
}

CPowerSensor* CPowerSensor::Identify() {
    std::string reply = ReadReply(kIdentReplyMax);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    if (reply.empty() || reply[0] == '$') return nullptr;
    // A reply starting with 'D' is a reading, so the sensor is already sending; the head stops its
    // output and no member is chosen this round.
    if (reply[0] == 'D') {
        StopOutput();
        return nullptr;
    }
    // The first member in chain order whose AcceptModel takes the text wins; AcceptModel has set
    // that member's model code, which becomes the port mode, and only that member keeps the reply
    // and is marked identified.
    for (CPowerSensor* s = this; s; s = s->next_.get()) {
        if (!s->AcceptModel(reply)) continue;
        port_->SetPortMode(s->model_code_);
        state_ = 1;
        s->ident_reply_ = reply;
        s->identified_ = true;
        return s;
    }
    return nullptr;
}

void CPowerSensor::Resume() {
    paused_ = false;
    // TakeSettingsRequest clears this flag as it returns it, so one resume asks for one settings
    // send.
    reconfigure_ = true;
}

void CPowerSensor::SendMode(char letter) {
    // Only stored here; a model that takes mode letters reads it with TakeModeLetter, and
    // HandReading drops it on models that do not.
    mode_letter_ = letter;
}

void CPowerSensor::HandReading(const CSensorReading& reading) {
    // Requests this model never carries out are dropped first; otherwise they would stay pending,
    // and configuring clears only when no settings, mode letter or zero request is pending.
    if (!SendsSettings()) reconfigure_ = false;
    if (!TakesModeLetter()) mode_letter_ = 0;
    PowerScreenFields* fields = Fields();
    if (fields && !reconfigure_ && mode_letter_ == 0 && !fields->zero_request)
        fields->configuring = false;
    if (listener_) listener_->OnSensorReading(reading);
}

// --------------------------------------------------------------- CPowerSensorC

CPowerSensorC::CPowerSensorC(CDevicePort* port, ISensorListener* listener, bool serial_form)
    : CPowerSensor(port, listener, serial_form) {
    // The family's first code stands until an identification names the model; the field value
    // starts at the default filter, 10000.
    model_code_ = sp::kK630;
    field_after_scale_ = config3_;
    // Stops any output the sensor may already be sending; serial framing is still off, so the
    // plain "U" goes out.
    SendU();
}

CPowerSensorC::~CPowerSensorC() {
    // Only a sensor marked running after a D is told to stop.
    if (running_) SendU();
}

bool CPowerSensorC::SendF() {
    // serial_framing_ is set only by the announce seen in ReadIdentification; before that each
    // command uses its plain form.
    return Send(serial_framing_ ? "F\n" : "F", 'F');
}
bool CPowerSensorC::SendD() {
    return Send(serial_framing_ ? "D\n" : "D\r", 'D');
}
bool CPowerSensorC::SendU() {
    return Send(serial_framing_ ? "U\n\r" : "U", 'U');
}

bool CPowerSensorC::SendZ() {
    // The state moves to kZeroSent before the write, whatever the write returns.
    state_ = kZeroSent;
    return Send(serial_framing_ ? "Z\n" : "Z", 'Z');
}

bool CPowerSensorC::SendG() {
    // The settings are copied out of the atomics once, so the G text and the stored fields agree
    // even if the power meter changes them meanwhile.
    digit1_ = kind_.load();
    config2_ = ccdf_limit_.load();
    config3_ = filter_.load();
    // With the defaults (kind 1, 150, 0.15, 0, 10000) and printf-style %1.5e this gives
    // "G,1,1.50000e+02,1.50000e-01,0,1.00000e+04 \r"; kind and digit2_ are one character each, so
    // only 0 to 9 give a digit.
    const std::string text = std::string("G,") + char('0' + digit1_) + "," +
                             plat::format_number("%1.5e", config1_) + "," +
                             plat::format_number("%1.5e", config2_) + "," + char('0' + digit2_) +
                             "," + plat::format_number("%1.5e", double(config3_)) + " \r";
    return Send(text, 'G');
}

void CPowerSensorC::StopOutput() {
    running_ = false;
    SendU();
}

bool CPowerSensorC::AcceptModel(std::string_view reply) {
    // Matches by prefix in table order, so an entry whose text begins a later entry's text takes
    // that entry's replies.
    for (const auto& m : sp::kK630Family) {
        if (reply.substr(0, std::strlen(m.text)) == m.text) {
            model_code_ = m.code;
            return true;
        }
    }
    return false;
}

bool CPowerSensorC::ReadIdentification() {
    const std::string reply = ReadReply(kFReplyMax);
    if (reply.size() < 2) return false;
    // The announce switches to serial framing, drains the rest and jumps to kConfigure; because
    // the state has left kIdentify, PollReceive does not mark the model unknown for this false.
    if (reply.rfind(sp::kSerialAnnounce, 0) == 0) {
        serial_framing_ = true;
        state_ = kConfigure;
        Drain();
        return false;
    }
    if (reply[0] != expected_) return false;
    // "F,<model>,ACK": the model text follows the letter and comma.
    const std::string_view text = std::string_view(reply).substr(reply.size() > 2 ? 2 : 1);
    identified_ = AcceptModel(text);
    return identified_;
}

std::string CPowerSensorC::WidenExponent(std::string_view n) {
    // Only a sign and exactly two characters at the very end are widened: "1.5e-03" (e at 3, size
    // 7) becomes "1.5e-003", while "1.5e-003" or "1.5e3" come back unchanged.
    const size_t e = n.find_last_of("eE");
    if (e == std::string_view::npos || e + 4 != n.size() || (n[e + 1] != '+' && n[e + 1] != '-'))
        return std::string(n);
    std::string wide(n.substr(0, e + 2));
    wide += '0';
    wide += n.substr(e + 2);
    return wide;
}

void CPowerSensorC::ShortenExponents(std::string& t) {
    auto digit = [&](size_t i) {
        return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
    };
    // Needs e or E, a sign and three digits with no fourth digit after them; the first of the
    // three is removed, so "1.5e-003" becomes "1.5e-03".
    for (size_t i = 0; i + 5 <= t.size(); ++i) {
        if ((t[i] == 'e' || t[i] == 'E') && (t[i + 1] == '+' || t[i + 1] == '-') && digit(i + 2) &&
            digit(i + 3) && digit(i + 4) && !digit(i + 5))
            t.erase(i + 2, 1);
    }
}

bool CPowerSensorC::ReadG() {
    const std::string reply = ReadReply(kGReplyMax);
    // A refused G is sent again.
    if (reply.size() < kGReplyMin || reply[0] != expected_ || IsRefused(reply)) return false;
    const size_t end = reply.find(',', 2);
    // The first number runs from after "G," to the next comma, or to the end when there is none.
    const std::string number =
        WidenExponent(std::string_view(reply).substr(2, end == std::string::npos ? end : end - 2));
    const std::optional<plat::NumberPrefix> n = plat::parse_number_prefix(number);
    const double v = n ? n->value : 0;
    // Truncated and clamped: an unreadable, zero or negative number gives 0, anything at or above
    // UINT32_MAX gives UINT32_MAX. Example: "G,1.23e+02,..." widens to "1.23e+002" and sets
    // source_ to 123.
    source_ = v > 0 ? (v >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v)) : 0;
    return true;
}

std::unique_ptr<CSensorReading> CPowerSensorC::ParseReading(std::string reply) const {
    if (reply.size() < kReadingMin || reply[0] != expected_ || IsRefused(reply)) return nullptr;
    auto reading = std::make_unique<CSensorReading>(kReadingKind, source_);
    reading->SetData(reinterpret_cast<const uint8_t*>(reply.data()),
                     static_cast<uint32_t>(reply.size()), kReadingHead, kReadingTail);
    reading->SetScale(scale_);
    std::string_view body(reply);
    // A reply of 18 bytes or more whose last five bytes are ",ACK" and one more byte loses those
    // five, so the acknowledgement is not read as a field.
    if (body.size() >= kAckTailMin && body.substr(body.size() - 5, 4) == ",ACK")
        body.remove_suffix(5);
    body.remove_prefix(kReadingHead);
    uint32_t key = 1;
    // Fields go to keys 1 to 12 in order; a field with no sign after its last e or E sets nothing
    // but still uses its key. Example: "D,1.0e-03, 2.5E+01,ACK\n" (23 bytes) loses ",ACK\n" and
    // sets key 1 to 0.001, key 2 to 25.
    while (!body.empty() && key <= kMaxFields) {
        const size_t comma = body.find(',');
        std::string number;
        for (char c : body.substr(0, comma))
            if (c != ' ') number.push_back(c);
        const size_t e = number.find_last_of("eE");
        if (e != std::string::npos && e + 1 < number.size() &&
            (number[e + 1] == '+' || number[e + 1] == '-')) {
            const std::string wide = WidenExponent(number);
            const std::optional<plat::NumberPrefix> n = plat::parse_number_prefix(wide);
            // A number that does not parse is stored as 0.
            reading->SetFieldValue(key, n ? files::ToFloat(n->value) : 0.0f);
        }
        ++key;
        if (comma == std::string_view::npos) break;
        body.remove_prefix(comma + 1);
    }
    ApplyLimits(*reading);
    return reading;
}

void CPowerSensorC::ApplyLimits(CSensorReading& r) const {
    // k is the family's full scale.
    const float k = sp::kK630FullScale;
    auto clamp = [&](uint32_t key, float above, float to) {
        if (r.GetFieldValue(int(key) - 1) > above) r.SetFieldValue(key, to);
    };
    // Burst and peak above 2.7 full scales become 5.67 full scales; forward and reflected above
    // 1.5 and 0.15 full scales are held at those limits.
    clamp(sp::key::kBurst, 2.7f * k, 5.67f * k);
    clamp(sp::key::kPeak, 2.7f * k, 5.67f * k);
    clamp(sp::key::kForward, 1.5f * k, 1.5f * k);
    clamp(sp::key::kReflected, 0.15f * k, 0.15f * k);
}

bool CPowerSensorC::TakeReading() {
    // Every reply that came in is taken, so a reading never waits behind an
    // older one.
    bool any = false;
    for (std::string reply = ReadReply(kReadingMax); !reply.empty();
         reply = ReadReply(kReadingMax)) {
        if (auto reading = ParseReading(reply)) {
            HandReading(*reading);
            any = true;
        } else if (reply.size() >= kRawMin) {
            raw_.assign(reply.begin(), reply.end());
        }
    }
    return any;
}

bool CPowerSensorC::PollSend() {
    // A failed send returns false and leaves the state as it was, so the same send is tried at the
    // next call.
    switch (state_) {
        case kStop:
            StopOutput();
            if (!SendF()) return false;
            state_ = kIdentify;
            return true;
        case kIdentify:
        case kConfigReply:
        case kStartReading:
            if (!SendD()) return false;
            running_ = true;
            state_ = kReading;
            return true;
        case kConfigure:
            if (!SendG()) return false;
            state_ = kConfigReply;
            return true;
        case kReading:
            // Nothing is sent while reading; clearing running_ also means the destructor sends no
            // U.
            running_ = false;
            return false;
        case kZeroWait:
            // kZeroWait and kUnknown both send Z; SendZ moves the machine to kZeroSent.
            return SendZ();
        case kUnknown:
            return SendZ();
        default:
            return true;
    }
}

bool CPowerSensorC::SendDue() const {
    // The identification and the G answer end their steps without a send:
    // the G and the first D go out at the next send step.
    return state_ == kStop || state_ == kConfigure || state_ == kStartReading;
}

bool CPowerSensorC::PollReceive() {
    PowerScreenFields* fields = Fields();
    switch (state_) {
        case kIdentify: {
            const bool ok = ReadIdentification();
            if (ok)
                state_ = kConfigure;
            else if (state_ == kIdentify)
                state_ = kUnknown;
            return ok;
        }
        case kConfigReply:
            if (!ReadG()) {
                state_ = kConfigure;
                return false;
            }
            // A fresh G answer clears the zero-done flag before readings restart.
            if (fields) fields->zero_done = false;
            state_ = kStartReading;
            return true;
        case kStartReading:
            // Reached when no send step ran since the G answer; D goes out from here so readings
            // start either way.
            if (!SendD()) return false;
            running_ = true;
            state_ = kReading;
            return true;
        case kReading: {
            const bool ok = TakeReading();
            // A zero request wins; TakeSettingsRequest is then not called, so a settings request
            // stays pending for a later pass.
            if (fields && fields->zero_request) {
                state_ = kZeroStop;
            } else if (TakeSettingsRequest()) {
                // The new settings go out in a G of their own.
                StopOutput();
                state_ = kConfigure;
            }
            return ok;
        }
        case kZeroStop:
            StopOutput();
            wait_count_ = 0;
            state_ = kZeroWait;
            return true;
        case kZeroWait:
            Drain();
            // Each receive step drains; after 22 steps with no Z sent, the machine returns to
            // kZeroStop and sends U again.
            if (++wait_count_ > kZeroWaitPolls) state_ = kZeroStop;
            return true;
        case kReadOnly:
            return TakeReading();
        case kZeroSent: {
            // Readings still on their way stand before the answer.
            bool accepted = false, refused = false;
            for (std::string reply = ReadReply(kReadingMax);
                 !reply.empty() && !accepted && !refused; reply = ReadReply(kReadingMax)) {
                // Replies before the answer, such as readings, are dropped.
                accepted = IsAccepted(reply);
                // A refusal counts only when it carries the Z letter and a NAK byte.
                refused = !accepted && reply[0] == expected_ && IsRefused(reply);
            }
            // Without the answer the zeroing goes on (the sensor thread gives
            // up after its count).
            if (!accepted && !refused) return true;
            // The answer ends the request; the power meter ends its zeroing
            // at the next reading, or reports the refusal.
            if (fields) {
                fields->zero_request = false;
                fields->zero_done = false;
                if (refused) fields->zero_refused = true;
            }
            // Either answer restarts readings through kStartReading.
            state_ = kStartReading;
            return true;
        }
        case kStop:
        case kConfigure:
            // No answer is due here: what came in is a reading still being
            // sent, which would hold the machine; go on with the send step.
            Drain();
            // The send step runs at once, so U and F, or G, may go out from here.
            return PollSend();
        default:
            // Any other state, such as kUnknown, only empties the ring.
            Drain();
            return true;
    }
}

std::unique_ptr<CPowerSensor> MakePowerSensor(int32_t code, CDevicePort* port,
                                              ISensorListener* listener, bool serial_form) {
    // Each call builds a new object, and a K630-family sensor sends U from its constructor, so
    // building one writes to the port.
    switch (code) {
        case sp::kK630:
        case 17:
        case sp::kK640:
        case sp::kK650:
        case sp::kK660:
        case sp::kK670:
            return std::make_unique<CPowerSensorC>(port, listener, serial_form);
        case sp::kK610:
        case 2:
        case 14:
            return std::make_unique<CPowerSensorA>(port, listener, serial_form);
        case sp::kK610M:
            return std::make_unique<CPowerSensorB>(port, listener, serial_form);
        case sp::kK615:
        case 15:
            return std::make_unique<CPowerSensorD>(port, listener, serial_form);
        default:
            return nullptr;
    }
}
