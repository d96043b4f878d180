#pragma once
// A machine whose drive C: is a fresh temporary folder, with small stand-ins
// for the BIOS services DOS calls (int 10h teletype and cursor, int 16h
// keys, int 17h printer), and helpers for int 21h.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "keel-dos-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }
    void write(std::string_view rel, std::string_view content) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << content;
    }
    std::string read(std::string_view rel) const {
        std::ifstream in(path_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_;
};

// Small stand-ins for the BIOS services DOS calls: what they saw, and what
// they will answer.
class FakeBios {
  public:
    std::string teletype;                // characters of int 10h 0Eh
    std::vector<Registers> video;        // every int 10h call
    std::uint16_t cursor = 0;            // row:column of page 0
    std::deque<std::uint16_t> keys;      // scan code:character, for int 16h
    std::string printer;                 // bytes of int 17h 00h
    std::uint8_t printer_status = 0x90;  // int 17h AH answer: not busy, selected

    FakeBios() = default;
    FakeBios(const FakeBios&) = delete;
    FakeBios& operator=(const FakeBios&) = delete;

    // Points int 10h, 16h and 17h of a machine at the stand-ins, with
    // nothing seen and the answers as at the start.
    void install(Machine& m) {
        teletype.clear();
        video.clear();
        cursor = 0;
        keys.clear();
        printer.clear();
        printer_status = 0x90;
        constexpr std::uint16_t kSeg = layout::kBiosSegment;
        m.set_vector(0x10, m.install_native(kSeg, video_entry_, "test: int 10h"));
        m.set_vector(0x16, m.install_native(kSeg, keyboard_entry_, "test: int 16h"));
        m.set_vector(0x17, m.install_native(kSeg, printer_entry_, "test: int 17h"));
    }

  private:
    void int10(Registers& r) {
        video.push_back(r);
        switch (r.ah()) {
            case 0x02:
                cursor = r.dx;
                break;
            case 0x03:
                r.dx = cursor;
                break;
            case 0x0E: {
                teletype += static_cast<char>(r.al());
                int row = cursor >> 8, col = cursor & 0xFF;
                if (r.al() == '\r')
                    col = 0;
                else if (r.al() == '\n')
                    ++row;
                else if (r.al() == '\b')
                    col = col ? col - 1 : 0;
                else if (r.al() != 7 && ++col == 80)
                    col = 0, ++row;
                if (row > 24) row = 24;
                cursor = static_cast<std::uint16_t>(row << 8 | col);
                break;
            }
            default:
                break;
        }
    }
    void int16(Registers& r) {
        if (r.ah() == 0x01) {
            r.set_zero(keys.empty());
            if (!keys.empty()) r.ax = keys.front();
            return;
        }
        if (r.ah() == 0x00) {
            if (keys.empty()) throw std::runtime_error("a test read a key it did not provide");
            r.ax = keys.front();
            keys.pop_front();
        }
    }
    void int17(Registers& r) {
        if (r.ah() == 0x00 && !(printer_status & 0x29)) printer += static_cast<char>(r.al());
        r.set_ah(printer_status);
    }

    // One entry point of the stand-in, as native code.
    class Entry final : public NativeCode {
      public:
        Entry(FakeBios& bios, void (FakeBios::*service)(Registers&)) : bios_(bios), service_(service) {}
        void run(Machine&, Registers& r) override { (bios_.*service_)(r); }

      private:
        FakeBios& bios_;
        void (FakeBios::*service_)(Registers&);
    };
    Entry video_entry_{*this, &FakeBios::int10};
    Entry keyboard_entry_{*this, &FakeBios::int16};
    Entry printer_entry_{*this, &FakeBios::int17};
};

// A machine whose drive C: is a fresh temporary folder, with the stand-in
// BIOS in place, and helpers for the int 21h functions the tests call most.
class DosTest : public MachineTest {
  protected:
    static constexpr std::uint16_t kData = layout::kHostDataSegment;

    TempDir c;
    FakeBios fake_bios;

    MachineConfig config() override {
        MachineConfig cfg = test_config();
        cfg.drives[2] = c.path().string();
        return cfg;
    }
    void powered_on() override { fake_bios.install(*m); }

    FakeBios& bios() { return fake_bios; }

    // A zero-terminated text in the data segment; each call gets fresh room.
    std::uint16_t text(std::string_view s) {
        std::uint16_t at = next_text_;
        for (std::size_t i = 0; i < s.size(); ++i)
            m->memory().write8(kData, static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(s[i]));
        m->memory().write8(kData, static_cast<std::uint16_t>(at + s.size()), 0);
        next_text_ = static_cast<std::uint16_t>(next_text_ + ((s.size() + 16) & ~15u));
        if (next_text_ > 0xE000) next_text_ = 0x4000;
        return at;
    }
    std::string read_text(std::uint16_t seg, std::uint16_t off, std::size_t max = 128) {
        std::string out;
        for (std::size_t i = 0; i < max; ++i) {
            std::uint8_t ch = m->memory().read8(seg, static_cast<std::uint16_t>(off + i));
            if (!ch) break;
            out += static_cast<char>(ch);
        }
        return out;
    }

    // A function that takes a name at DS:DX.
    Registers dos_name(std::uint16_t ax, std::string_view name, std::uint16_t cx = 0) {
        return call_int(0x21, {ax, 0, cx, text(name)});
    }
    // Error number of a failed call, 0 on success.
    static std::uint16_t err(const Registers& r) { return r.carry() ? r.ax : 0; }

    std::uint16_t open(std::string_view name, std::uint8_t mode = 2) {
        Registers r = dos_name(static_cast<std::uint16_t>(0x3D00 | mode), name);
        EXPECT_FALSE(r.carry()) << name << ": error " << r.ax;
        return r.ax;
    }
    std::uint16_t create(std::string_view name, std::uint16_t attributes = 0) {
        Registers r = dos_name(0x3C00, name, attributes);
        EXPECT_FALSE(r.carry()) << name << ": error " << r.ax;
        return r.ax;
    }
    std::uint16_t write(std::uint16_t handle, std::string_view bytes) {
        std::uint16_t at = text(bytes);
        Registers r = call_int(0x21, {0x4000, handle, static_cast<std::uint16_t>(bytes.size()), at});
        EXPECT_FALSE(r.carry()) << "write: error " << r.ax;
        return r.ax;
    }
    std::string read(std::uint16_t handle, std::uint16_t count) {
        Registers r = call_int(0x21, {0x3F00, handle, count, 0xE800});
        EXPECT_FALSE(r.carry()) << "read: error " << r.ax;
        std::string out;
        for (std::uint16_t i = 0; i < r.ax; ++i)
            out += static_cast<char>(m->memory().read8(kData, static_cast<std::uint16_t>(0xE800 + i)));
        return out;
    }
    void close(std::uint16_t handle) { EXPECT_FALSE(call_int(0x21, {0x3E00, handle}).carry()); }

  private:
    std::uint16_t next_text_ = 0x4000;
};

}  // namespace keel::testing
