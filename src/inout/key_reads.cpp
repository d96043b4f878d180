// BIOSINKEY, DOSINKEY, SCANKEY, KEYPRESS and CLRKBD: key reads and checks
// that never wait, through the keyboard BIOS or through DOS.

#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

// DL of DOS function 06h that asks for input instead of printing.
constexpr std::uint8_t kDirectInput = 0xFF;
// AL of DOS function 0Bh when a character is waiting.
constexpr std::uint8_t kCharacterWaiting = 0xFF;
// The kinds DOSINKEY and SCANKEY write.
constexpr std::int16_t kNoKey = 0, kOrdinaryKey = 1, kExtendedKey = 2;

// DOS function 06h with DL = FFh: the character, or ZF set for none.
Registers direct_input(Machine& m) {
    Registers r = registers_for(m, dos::fn::kDirectConsoleIo);
    r.set_dl(kDirectInput);
    return dos_call(m, r);
}

}  // namespace

void BIOSINKEY(Machine& m, IntegerRef ascii, IntegerRef scan) {
    KeyWord key{0, 0};
    take_key(m, key);
    ascii.set_word(m, key.ascii);
    scan.set_word(m, key.scan);
}

void DOSINKEY(Machine& m, IntegerRef code, IntegerRef kind) {
    const Registers r = direct_input(m);
    if (r.zero()) {
        code.set(m, 0);
        kind.set(m, kNoKey);
        return;
    }
    if (r.al() != 0) {
        code.set_word(m, r.al());
        kind.set(m, kOrdinaryKey);
        return;
    }
    // An extended key: its second byte follows at once.
    code.set_word(m, dos_call(m, registers_for(m, dos::fn::kInputNoEcho)).al());
    kind.set(m, kExtendedKey);
}

void SCANKEY(Machine& m, IntegerRef code, IntegerRef kind) {
    const Registers r = keyboard_bios(m, bios::int16::kStatus);
    if (r.zero()) {
        // No key: AL is whatever the status call left there.
        code.set_word(m, r.al());
        kind.set(m, kNoKey);
    } else if (r.al() != 0) {
        code.set_word(m, r.al());
        kind.set(m, kOrdinaryKey);
    } else {
        code.set_word(m, r.ah());
        kind.set(m, kExtendedKey);
    }
}

void KEYPRESS(Machine& m, IntegerRef waiting) {
    set_truth(m, waiting, dos_call(m, registers_for(m, dos::fn::kInputStatus)).al() == kCharacterWaiting);
}

// Reads what DOS has until it has nothing. The BIOS's buffer holds 15
// keys; a DOS that still says a character waits after many times that
// (int 21h or 16h pointed at a handler that answers every call at once)
// never will say otherwise, and the routine stops there.
void CLRKBD(Machine& m) {
    constexpr int kMaxReads = 256;
    for (int i = 0; i < kMaxReads && !direct_input(m).zero(); ++i) {
    }
}

}  // namespace keel
