/*
 * Keeps the registers as plain 16-bit words that callers may read and write directly. The byte
 * halves and the single flags have no storage of their own: accessors mask and shift them out of
 * the words, so a half always agrees with its full register.
 */
#pragma once
// The 8086 register file as the services and routines see it: the general
// registers with their 8-bit halves, the index and pointer registers, the
// segment registers and FLAGS (Intel 8086 Family User's Manual, ch. 2).

#include <cstdint>

namespace keel {

namespace flag {
// Each mask is the bit's own position in FLAGS, so masks can be combined with | and tested against
// the raw word.
constexpr std::uint16_t kCarry = 0x0001;
constexpr std::uint16_t kParity = 0x0004;
constexpr std::uint16_t kAuxCarry = 0x0010;
constexpr std::uint16_t kZero = 0x0040;
constexpr std::uint16_t kSign = 0x0080;
constexpr std::uint16_t kTrap = 0x0100;
constexpr std::uint16_t kInterrupt = 0x0200;
constexpr std::uint16_t kDirection = 0x0400;
constexpr std::uint16_t kOverflow = 0x0800;
// Bit 1 always reads as 1 on every x86.
constexpr std::uint16_t kReserved1 = 0x0002;
}  // namespace flag

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ds = 0, es = 0, ss = 0;
    // Starts at 0202h: interrupts enabled, every other flag clear.
    std::uint16_t flags = flag::kReserved1 | flag::kInterrupt;

    std::uint8_t al() const { return lo(ax); }
    std::uint8_t ah() const { return hi(ax); }
    std::uint8_t bl() const { return lo(bx); }
    std::uint8_t bh() const { return hi(bx); }
    std::uint8_t cl() const { return lo(cx); }
    std::uint8_t ch() const { return hi(cx); }
    std::uint8_t dl() const { return lo(dx); }
    std::uint8_t dh() const { return hi(dx); }
    void set_al(std::uint8_t v) { set_lo(ax, v); }
    void set_ah(std::uint8_t v) { set_hi(ax, v); }
    void set_bl(std::uint8_t v) { set_lo(bx, v); }
    void set_bh(std::uint8_t v) { set_hi(bx, v); }
    void set_cl(std::uint8_t v) { set_lo(cx, v); }
    void set_ch(std::uint8_t v) { set_hi(cx, v); }
    void set_dl(std::uint8_t v) { set_lo(dx, v); }
    void set_dh(std::uint8_t v) { set_hi(dx, v); }

    // With a mask of several bits, true if at least one of them is set.
    bool flag(std::uint16_t mask) const { return (flags & mask) != 0; }
    // Bits outside the mask keep their values: setting carry turns 0202h into 0203h. Bit 1 is not
    // protected, so a mask that includes it can clear it.
    void set_flag(std::uint16_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
    bool carry() const { return flag(flag::kCarry); }
    void set_carry(bool on) { set_flag(flag::kCarry, on); }
    bool zero() const { return flag(flag::kZero); }
    void set_zero(bool on) { set_flag(flag::kZero, on); }

private:
    static std::uint8_t lo(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
    static std::uint8_t hi(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
    // Keeps the high byte: 1234h with ABh becomes 12ABh.
    static void set_lo(std::uint16_t& r, std::uint8_t v) { r = static_cast<std::uint16_t>((r & 0xFF00) | v); }
    // Keeps the low byte: 1234h with ABh becomes AB34h.
    static void set_hi(std::uint16_t& r, std::uint8_t v) { r = static_cast<std::uint16_t>((r & 0x00FF) | (v << 8)); }
};

}  // namespace keel
