/*
 * Builds the machine for the text-screen tests and evaluates what its two recorders, the port
 * observer and the int 10h spy, have seen. power_on_video() comes first, as it makes the machine
 * that the others work on. It attaches the recorders after its own mode set, so that call is not
 * in their records.
 */
#include "support/video_fixture.hpp"

#include <random>

#include "platform/devices/video.hpp"

namespace keel::testing {

// Status values 1, 1, 0, 0, 1 make one wait of five reads: the leading ones don't end it, as no
// clear bit has been seen yet. Reads after the last complete wait are left out.
std::vector<CrtWatch::Wait> CrtWatch::waits() const {
    std::vector<Wait> all;
    Wait current;
    bool seen_clear = false;
    for (const Read& r : reads_) {
        current.push_back(r);
        const bool set = (r.value & 0x01) != 0;
        if (!set) seen_clear = true;
        if (set && seen_clear) {
            all.push_back(std::move(current));
            current.clear();
            seen_clear = false;
        }
    }
    return all;
}

// watched_ holds two bytes a cell, low byte first, hence the step of 2. A cell counts once even if
// both its bytes differ.
std::uint32_t CrtWatch::changed() const {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < watched_.size(); i += 2) {
        const auto at = static_cast<std::uint16_t>(watch_offset_ + i);
        if (m_->memory().peek16(watch_segment_, at) != (watched_[i] | (watched_[i + 1] << 8))) ++n;
    }
    return n;
}

// Call it once per machine: a second call would save the spy's own address as the handler, and
// run() would then call itself without end.
void VideoBiosCalls::install(Machine& m) {
    in.clear();
    bios_ = m.vector(0x10);
    m.set_vector(0x10, m.install_native(layout::kDriverSegment, *this, "test: int 10h spy"));
}

void VideoBiosCalls::run(Machine& m, Registers& r) {
    // Recorded before the BIOS runs, which may change the registers.
    in.push_back(r);
    m.execute(bios_, r);
}

void VideoTest::power_on_video(Adapter adapter, std::optional<Card> card) {
    adapter_ = adapter;
    const bool c = colour();
    MachineConfig config = test_config();
    config.video.adapter = card.value_or(c ? Card::kVga : Card::kMda);
    config.video.monochrome =
        !c && (config.video.adapter == Card::kEga || config.video.adapter == Card::kVga);
    if (config.video.adapter == Card::kEga && !c) config.video.memory_kib = 128;

    reboot(config);

    // The mode set as a program would make it (IBM PC AT Technical
    // Reference, "VIDEO_IO" SET_MODE): it fills the data area and clears
    // the text memory to white-on-black blanks.
    call_int(0x10, {static_cast<std::uint16_t>(c ? 0x0003 : 0x0007)});
    // The mode set has stored the CRT base by now.
    status.attach(*m, m->memory().read16(layout::kBiosDataSegment, KEEL_BDA(crt_port)));
    video_bios.install(*m);
}

void VideoTest::remove_status_port() {
    m->ports().detach(&m->video());
}

// The same seed gives the same bytes, characters and attributes alike.
void VideoTest::scramble_screen(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(colour() ? 0x4000 : 0x1000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    m->memory().write_block(video_segment(), 0, bytes);
}

}  // namespace keel::testing
