#include "platform/devices/serial.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <optional>

#include "platform/machine.hpp"
#include "platform/ports.hpp"

namespace keel::devices {
namespace {

using namespace uart;

// The interrupt vectors of IRQ 4 (COM1, COM3) and IRQ 3 (COM2, COM4).
constexpr std::uint8_t kIrq4Vector = 0x0C;
constexpr std::uint8_t kIrq3Vector = 0x0B;
// How often a host line is asked for bytes and modem status while nothing
// is on its way: every millisecond of machine time.
constexpr std::uint64_t kHostPollCycles = Clock::kHz / 1000;
// How long the UART waits before asking again for an interrupt the CPU did
// not take (interrupts disabled).
constexpr std::uint64_t kIrqRetryCycles = 100;
// The receive FIFO's trigger levels, by FCR bits 7-6.
constexpr std::array<std::uint8_t, 4> kTriggerLevels{1, 4, 8, 14};
// A FIFO holding fewer bytes than its trigger level interrupts after four
// character times without a byte coming or going.
constexpr std::uint64_t kTimeoutCharacters = 4;
// Bytes read from the host ahead of the receiver.
constexpr std::size_t kWireChunk = 256;
constexpr std::size_t kWireLimit = 4096;
constexpr std::uint8_t kLsrErrors = kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

}  // namespace

LineSettings line_settings(std::uint16_t divisor, std::uint8_t lcr) {
    LineSettings s;
    // A divisor of 0 counts as 65536, the slowest the latch can divide.
    const std::uint32_t d = divisor ? divisor : 0x10000;
    s.baud = std::max<std::uint32_t>(1, kDivisorClock / d);
    s.data_bits = 5 + (lcr & 0x03);
    s.stop_bits = (lcr & kLcrStopBits) ? 2 : 1;
    if (!(lcr & kLcrParity))
        s.parity = LineSettings::Parity::kNone;
    else if (lcr & kLcrStick)
        s.parity = (lcr & kLcrEven) ? LineSettings::Parity::kSpace : LineSettings::Parity::kMark;
    else
        s.parity = (lcr & kLcrEven) ? LineSettings::Parity::kEven : LineSettings::Parity::kOdd;
    s.sending_break = (lcr & kLcrBreak) != 0;
    return s;
}

class Uart final : public PortDevice {
  public:
    Uart(Machine& m, std::uint16_t base, bool fifo_capable, std::uint8_t vector, bool carrier)
        : m_(m), base_(base), fifo_capable_(fifo_capable), vector_(vector), carrier_(carrier) {}

    // What is still in the transmitter leaves before the line closes.
    ~Uart() override {
        if (!line_) return;
        std::vector<std::uint8_t> rest;
        if (shift_) rest.push_back(*shift_);
        rest.insert(rest.end(), holding_.begin(), holding_.end());
        if (!rest.empty() && !loopback()) line_->send(rest);
    }

    std::uint8_t in(std::uint16_t port) override {
        advance();
        const std::uint8_t v = read_register(port);
        switch (port - base_) {
            case kData:
                if (!dlab() && !rx_.empty()) {
                    rx_.pop_front();
                    rx_activity_ = m_.clock().now();
                    if (!wire_.empty()) next_arrival_ = std::max(next_arrival_, m_.clock().now());
                }
                break;
            case kIir:
                if ((v & 0x0F) == kIirTransmitEmpty) thre_pending_ = false;
                break;
            case kLsr:
                lsr_errors_ = 0;
                break;
            case kMsr:
                deltas_ = 0;
                break;
            default:
                break;
        }
        changed();
        return v;
    }

    std::uint8_t peek(std::uint16_t port) const override { return read_register(port); }

    void out(std::uint16_t port, std::uint8_t value) override {
        advance();
        switch (port - base_) {
            case kData:
                if (dlab())
                    divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
                else
                    transmit(value);
                break;
            case kIer:
                if (dlab()) {
                    divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
                } else {
                    // Enabling the transmitter interrupt with the holding
                    // register empty raises it at once.
                    if ((value & kIerTransmitEmpty) && !(ier_ & kIerTransmitEmpty) && holding_.empty())
                        thre_pending_ = true;
                    ier_ = value & 0x0F;
                }
                break;
            case kIir:
                write_fcr(value);
                break;
            case kLcr:
                lcr_ = value;
                if (!dlab()) apply_settings();
                break;
            case kMcr: {
                const std::uint8_t before = msr_inputs();
                mcr_ = value & 0x1F;
                note_input_changes(before);
                apply_outputs();
                break;
            }
            case kScratch:
                scratch_ = value;
                break;
            default:  // LSR and MSR are read-only
                break;
        }
        changed();
    }

    void set_carrier(bool on) {
        advance();
        const std::uint8_t before = msr_inputs();
        carrier_ = on;
        note_input_changes(before);
        changed();
    }

    void connect(std::unique_ptr<SerialLine> line) {
        line_ = std::move(line);
        wire_.clear();
        applied_.reset();
        outputs_applied_.reset();
        if (line_) {
            apply_settings();
            apply_outputs();
            poll_line();
        }
        changed();
    }
    const SerialLine* line() const { return line_.get(); }

  private:
    bool dlab() const { return lcr_ & kLcrDlab; }
    bool loopback() const { return mcr_ & kMcrLoop; }
    bool fifo_on() const { return fifo_capable_ && (fcr_ & kFcrEnable); }
    std::size_t rx_capacity() const { return fifo_on() ? kFifoSize : 1; }
    std::size_t tx_capacity() const { return fifo_on() ? kFifoSize : 1; }
    std::uint8_t trigger_level() const { return kTriggerLevels[fcr_ >> 6]; }

    // One character's time on the line: start bit, data, parity and stop
    // bits at the divisor's rate, in machine cycles.
    std::uint64_t character_cycles() const {
        const LineSettings s = line_settings(divisor_, lcr_);
        const std::uint64_t bits = 1 + static_cast<std::uint64_t>(s.data_bits) +
                                   (s.parity == LineSettings::Parity::kNone ? 0 : 1) +
                                   static_cast<std::uint64_t>(s.stop_bits);
        const std::uint64_t d = divisor_ ? divisor_ : 0x10000;
        return std::max<std::uint64_t>(1, bits * Clock::kHz * d / kDivisorClock);
    }

    std::uint8_t read_register(std::uint16_t port) const {
        switch (port - base_) {
            case kData:
                if (dlab()) return static_cast<std::uint8_t>(divisor_);
                return rx_.empty() ? 0 : rx_.front();
            case kIer:
                return dlab() ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
            case kIir:
                return static_cast<std::uint8_t>(pending_source() | (fifo_on() ? kIirFifos : 0));
            case kLcr:
                return lcr_;
            case kMcr:
                return mcr_;
            case kLsr:
                return lsr();
            case kMsr:
                return static_cast<std::uint8_t>(msr_inputs() | deltas_);
            default:
                return scratch_;
        }
    }

    std::uint8_t lsr() const {
        std::uint8_t v = lsr_errors_;
        if (!rx_.empty()) v |= kLsrDataReady;
        if (holding_.empty()) v |= kLsrTransmitEmpty;
        if (holding_.empty() && !shift_) v |= kLsrIdle;
        if (fifo_on() && (lsr_errors_ & kLsrErrors)) v |= kLsrFifoError;
        return v;
    }

    // The modem status inputs: the outputs themselves in loopback, the
    // host line's where it reports them, otherwise a far end that is ready
    // (CTS, DSR) with the carrier as configured.
    std::uint8_t msr_inputs() const {
        std::uint8_t v = 0;
        if (loopback()) {
            if (mcr_ & kMcrRts) v |= kMsrCts;
            if (mcr_ & kMcrDtr) v |= kMsrDsr;
            if (mcr_ & kMcrOut1) v |= kMsrRi;
            if (mcr_ & kMcrOut2) v |= kMsrDcd;
            return v;
        }
        const ModemInputs in = reported_ ? *reported_ : ModemInputs{true, true, false, carrier_};
        if (in.cts) v |= kMsrCts;
        if (in.dsr) v |= kMsrDsr;
        if (in.ri) v |= kMsrRi;
        if (in.dcd) v |= kMsrDcd;
        return v;
    }
    void note_input_changes(std::uint8_t before) {
        const std::uint8_t after = msr_inputs();
        if ((before ^ after) & kMsrCts) deltas_ |= kMsrDcts;
        if ((before ^ after) & kMsrDsr) deltas_ |= kMsrDdsr;
        if ((before & kMsrRi) && !(after & kMsrRi)) deltas_ |= kMsrTeri;
        if ((before ^ after) & kMsrDcd) deltas_ |= kMsrDdcd;
    }

    // --- interrupts -----------------------------------------------------

    bool receive_timeout() const {
        return fifo_on() && !rx_.empty() && rx_.size() < trigger_level() &&
               m_.clock().now() >= rx_activity_ + kTimeoutCharacters * character_cycles();
    }
    // The highest-priority source that is pending and enabled.
    std::uint8_t pending_source() const {
        if ((ier_ & kIerLineStatus) && (lsr_errors_ & kLsrErrors)) return kIirLineStatus;
        if (ier_ & kIerReceived) {
            if (!rx_.empty() && (!fifo_on() || rx_.size() >= trigger_level())) return kIirReceived;
            if (receive_timeout()) return kIirTimeout;
        }
        if ((ier_ & kIerTransmitEmpty) && thre_pending_) return kIirTransmitEmpty;
        if ((ier_ & kIerModemStatus) && deltas_) return kIirModemStatus;
        return kIirNone;
    }
    // The IRQ line: the UART's interrupt output through the OUT2 gate; the
    // outputs, OUT2 among them, are inactive in loopback.
    bool irq_line() const { return (mcr_ & kMcrOut2) && !loopback() && pending_source() != kIirNone; }

    // After every change: a rising IRQ line is a request for the CPU,
    // taken at the next instruction boundary (safe point) with interrupts
    // enabled; and the next moment the UART has work is scheduled.
    void changed() {
        const bool line = irq_line();
        if (line && !irq_line_) irq_requested_ = true;
        irq_line_ = line;
        if (irq_requested_) request_delivery(m_.clock().now());
        schedule_service();
    }

    void request_delivery(std::uint64_t at) {
        if (delivery_scheduled_) return;
        delivery_scheduled_ = true;
        m_.schedule(at, [this](Machine&) {
            delivery_scheduled_ = false;
            deliver();
        });
    }

    void deliver() {
        if (!irq_requested_ || in_service_) return;
        if (!m_.interrupts_enabled()) return request_delivery(m_.clock().now() + kIrqRetryCycles);
        irq_requested_ = false;
        in_service_ = true;
        Registers r = m_.cpu();
        try {
            m_.call_as_interrupt(m_.vector(vector_), r);
        } catch (...) {
            in_service_ = false;
            throw;
        }
        in_service_ = false;
        // A new request while the handler ran is taken after it returns.
        if (irq_requested_) request_delivery(m_.clock().now());
    }

    // --- the line's work over time ---------------------------------------

    // Brings the transmitter and receiver up to the present: bytes whose
    // time on the line is over have left, bytes from the host arrive one
    // character time apart while the receiver has room.
    void advance() {
        const std::uint64_t now = m_.clock().now();
        while (shift_ && now >= shift_done_) {
            const std::uint8_t sent = *shift_;
            shift_.reset();
            if (loopback())
                arrive(sent, shift_done_);
            else if (line_)
                line_->send(std::span<const std::uint8_t>(&sent, 1));
            if (!holding_.empty()) start_sending(shift_done_);
        }
        while (!wire_.empty() && !loopback() && now >= next_arrival_ && rx_.size() < rx_capacity()) {
            arrive(wire_.front(), next_arrival_);
            wire_.pop_front();
            next_arrival_ += character_cycles();
        }
    }

    void arrive(std::uint8_t byte, std::uint64_t at) {
        rx_activity_ = std::max(rx_activity_, at);
        if (rx_.size() >= rx_capacity()) {
            // Overrun: without FIFOs the new byte destroys the one the CPU
            // did not read; with them the FIFO keeps its bytes and the new
            // one is lost.
            lsr_errors_ |= kLsrOverrun;
            if (!fifo_on()) rx_.back() = byte;
            return;
        }
        rx_.push_back(byte);
    }

    void start_sending(std::uint64_t at) {
        shift_ = holding_.front();
        holding_.pop_front();
        shift_done_ = at + character_cycles();
        if (holding_.empty()) thre_pending_ = true;
    }

    void transmit(std::uint8_t byte) {
        thre_pending_ = false;
        if (holding_.size() >= tx_capacity()) holding_.pop_back();  // overwritten, as on the chip
        holding_.push_back(byte);
        if (!shift_) start_sending(m_.clock().now());
    }

    void write_fcr(std::uint8_t value) {
        if (!fifo_capable_) return;
        // Turning the FIFOs on or off empties them.
        if ((value ^ fcr_) & kFcrEnable) value |= kFcrClearReceiver | kFcrClearTransmitter;
        if (value & kFcrClearReceiver) rx_.clear();
        if (value & kFcrClearTransmitter) holding_.clear();
        fcr_ = value & 0xC9;
    }

    void poll_line() {
        if (!line_) return;
        if (wire_.size() < kWireLimit) {
            std::array<std::uint8_t, kWireChunk> buf;
            const std::size_t n = line_->receive(buf);
            if (n && wire_.empty()) next_arrival_ = std::max(next_arrival_, m_.clock().now());
            wire_.insert(wire_.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        }
        const std::uint8_t before = msr_inputs();
        reported_ = line_->inputs();
        note_input_changes(before);
    }

    void service() {
        advance();
        if (line_ && m_.clock().now() >= next_poll_) {
            poll_line();
            next_poll_ = m_.clock().now() + kHostPollCycles;
            advance();
        }
        changed();
    }

    // The next moment something happens on its own: a byte finishes
    // sending, a byte arrives, the receive FIFO times out, the host line is
    // asked again.
    void schedule_service() {
        std::optional<std::uint64_t> at;
        auto consider = [&at](std::uint64_t t) { at = at ? std::min(*at, t) : t; };
        if (shift_) consider(shift_done_);
        if (!wire_.empty() && !loopback() && rx_.size() < rx_capacity()) consider(next_arrival_);
        if (fifo_on() && !rx_.empty() && rx_.size() < trigger_level() && (ier_ & kIerReceived) &&
            !receive_timeout())
            consider(rx_activity_ + kTimeoutCharacters * character_cycles());
        if (line_) consider(next_poll_);
        if (!at) return;
        const std::uint64_t when = std::max(*at, m_.clock().now());
        if (service_scheduled_ && service_at_ <= when) return;
        service_scheduled_ = true;
        service_at_ = when;
        const std::uint64_t generation = ++service_generation_;
        m_.schedule(when, [this, generation](Machine&) {
            if (generation != service_generation_) return;  // replaced by an earlier one
            service_scheduled_ = false;
            service();
        });
    }

    void apply_settings() {
        if (!line_) return;
        const LineSettings s = line_settings(divisor_, lcr_);
        if (applied_ && *applied_ == s) return;
        line_->configure(s);
        applied_ = s;
    }
    void apply_outputs() {
        if (!line_) return;
        // In loopback the outputs are held inactive on the connector.
        const bool dtr = !loopback() && (mcr_ & kMcrDtr);
        const bool rts = !loopback() && (mcr_ & kMcrRts);
        const std::uint8_t outputs = static_cast<std::uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0));
        if (outputs_applied_ && *outputs_applied_ == outputs) return;
        line_->set_outputs(dtr, rts);
        outputs_applied_ = outputs;
    }

    Machine& m_;
    const std::uint16_t base_;
    const bool fifo_capable_;
    const std::uint8_t vector_;

    // Registers.
    std::uint16_t divisor_ = 0x0C;  // 9600 bits a second
    std::uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, scratch_ = 0, fcr_ = 0;
    std::uint8_t lsr_errors_ = 0;  // OE, PE, FE, BI until LSR is read
    std::uint8_t deltas_ = 0;      // MSR bits 0-3 until MSR is read
    bool thre_pending_ = false;    // the transmitter interrupt, until IIR shows it or THR is written

    // Modem inputs: the configured carrier, or what the line reports.
    bool carrier_;
    std::optional<ModemInputs> reported_;

    // Receiver: the holding register or FIFO, and the bytes the host sent
    // that have not reached it yet.
    std::deque<std::uint8_t> rx_;
    std::deque<std::uint8_t> wire_;
    std::uint64_t next_arrival_ = 0;
    std::uint64_t rx_activity_ = 0;

    // Transmitter: the holding register or FIFO, and the shift register.
    std::deque<std::uint8_t> holding_;
    std::optional<std::uint8_t> shift_;
    std::uint64_t shift_done_ = 0;

    // Interrupt request.
    bool irq_line_ = false, irq_requested_ = false, delivery_scheduled_ = false, in_service_ = false;

    // Scheduled work.
    bool service_scheduled_ = false;
    std::uint64_t service_at_ = 0, service_generation_ = 0, next_poll_ = 0;

    std::unique_ptr<SerialLine> line_;
    std::optional<LineSettings> applied_;
    std::optional<std::uint8_t> outputs_applied_;
};

SerialPorts::SerialPorts() = default;
SerialPorts::~SerialPorts() = default;

std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m) {
    auto ports = std::make_unique<SerialPorts>();
    const MachineConfig::SerialSettings& c = m.config().serial;
    for (int i = 0; i < c.ports && i < 4; ++i) {
        if (c.com[i] == 0) continue;
        const auto base = static_cast<std::uint16_t>(c.com[i]);
        const std::uint8_t vector = i % 2 == 0 ? kIrq4Vector : kIrq3Vector;
        auto& uart = ports->uart_[static_cast<std::size_t>(i)];
        uart = std::make_unique<Uart>(m, base, c.uart_16550, vector, c.carrier[i]);
        const std::array<PortRange, 1> range{{{base, kPortCount}}};
        try {
            m.ports().attach(uart.get(), range);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("serial.com" + std::to_string(i + 1) + ": " + e.what());
        }
        if (!c.device[i].empty()) uart->connect(open_serial_line(c.device[i]));
    }
    return ports;
}

bool SerialPorts::present(int com) const {
    return com >= 0 && com <= 3 && uart_[static_cast<std::size_t>(com)] != nullptr;
}

void SerialPorts::set_carrier(int com, bool on) {
    if (present(com)) uart_[static_cast<std::size_t>(com)]->set_carrier(on);
}

void SerialPorts::connect(int com, std::unique_ptr<SerialLine> line) {
    if (present(com)) uart_[static_cast<std::size_t>(com)]->connect(std::move(line));
}

std::string SerialPorts::line_name(int com) const {
    if (!present(com)) return {};
    const SerialLine* line = uart_[static_cast<std::size_t>(com)]->line();
    return line ? line->name() : std::string();
}

}  // namespace keel::devices
