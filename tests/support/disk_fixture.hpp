#pragma once
// A machine and host for the disk routines: drive C: is a fresh temporary
// folder, A: an empty diskette drive, and D: a second folder whose drive settings a
// test may choose (write-protected, capacity-limited). Helpers call the
// routines by name and read what a call must leave unchanged: the int 24h
// vector, the job file table and the disk transfer area.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/library_data.hpp"
#include "host/host.hpp"
#include "platform/layout.hpp"
#include "support/dos_fixture.hpp"
#include "support/dos_spy.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

// The host's own critical-error handler stands in for QuickBASIC's prompt:
// it counts the times it is reached and answers fail.
struct HostCritical final : NativeCode {
    int calls = 0;
    void run(Machine&, Registers& r) override {
        ++calls;
        r.set_al(3);
    }
};

class DiskTest : public MachineTest {
public:
    static constexpr std::uint16_t kFar = 0x5000;  // a far block for DFREAD and the listings
    static constexpr std::uint16_t kPspJft = 0x18;

    TempDir c, d;
    // The test's stand-ins.
    FakeBios fake_bios;
    HostCritical host_critical;
    DosSpy spy;  // installed by the tests that watch int 21h

    MachineConfig disk_config(std::string_view version = "5.00", std::string_view d_options = "") {
        MachineConfig cfg = test_config();
        cfg.dos.version = std::string(version);
        cfg.drives[2] = c.path().string();
        cfg.drives[3] = "path=" + d.path().string() + (d_options.empty() ? "" : ";") + std::string(d_options);
        return cfg;
    }
    MachineConfig config() override { return disk_config(); }
    void powered_on() override {
        fake_bios.install(*m);
        host_critical.calls = 0;
        m->set_vector(0x24, m->install_native(layout::kHostCodeSegment, host_critical, "test: host int 24h"));
    }

    static Argument I(IntegerRef r) { return Argument::integer(r); }
    static Argument S(StringRef r) { return Argument::string(r); }
    void call(std::string_view name, std::initializer_list<Argument> args) { host->call(name, args); }
    // Calls a routine whose last argument is a status, and gives the status.
    std::int16_t status_call(std::string_view name, std::initializer_list<Argument> before) {
        IntegerRef st = integer(-99);
        std::vector<Argument> args(before);
        args.push_back(Argument::integer(st));
        host->call(name, std::span<const Argument>(args.data(), args.size()));
        return get(st);
    }

    // FOPEN1 (access 2 by default) or FCREATE, expecting success.
    std::int16_t open(std::string_view name, std::int16_t access = 2) {
        IntegerRef h = integer(), st = integer(-99);
        call("FOPEN1", {S(str(name)), I(integer(access)), I(integer(0)), I(h), I(st)});
        EXPECT_EQ(get(st), 0) << name;
        return get(h);
    }
    std::int16_t create(std::string_view name, std::int16_t attribute = 0) {
        IntegerRef h = integer(), st = integer(-99);
        call("FCREATE", {S(str(name)), I(integer(attribute)), I(h), I(st)});
        EXPECT_EQ(get(st), 0) << name;
        return get(h);
    }
    void fclose(std::int16_t handle) { call("FCLOSE1", {I(integer(handle))}); }
    // The file pointer, asked of DOS (42h, AL = 1, offset 0).
    std::uint32_t position(std::int16_t handle) {
        Registers r = call_int(0x21, {0x4201, static_cast<std::uint16_t>(handle)});
        EXPECT_FALSE(r.carry());
        return static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    }

    FarAddress crit_vector() { return m->vector(0x24); }
    std::array<std::uint8_t, 20> handle_table() {
        std::array<std::uint8_t, 20> t{};
        m->memory().read_block(layout::kPspSegment, kPspJft, t);
        return t;
    }
    FarAddress dta() {
        Registers r = call_int(0x21, {0x2F00});
        return FarAddress{r.bx, r.es};
    }
    std::string filename() {
        std::string s;
        for (std::uint16_t i = 0; i < kFilenameSize; ++i) {
            std::uint8_t ch = m->memory().read8(layout::kHostDataSegment, static_cast<std::uint16_t>(kFilenameOffset + i));
            if (!ch) break;
            s += static_cast<char>(ch);
        }
        return s;
    }
    std::string far_bytes(std::uint16_t seg, std::uint16_t off, std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(m->memory().read8(seg, static_cast<std::uint16_t>(off + i)));
        return s;
    }
};

}  // namespace keel::testing
