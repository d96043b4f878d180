#include <gtest/gtest.h>

#include "platform/dos/dos.hpp"
#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// What a critical-error handler answers: each answer in turn, the last one
// from then on (fail when there is none); on a retry it may clear the
// fault, as swapping the disk would.
struct Script {
    std::vector<std::uint8_t> answers;
    bool clear_on_retry = false;
    int drive = -1;  // the drive to clear; -1 the printer
};

// A critical-error handler that records what DOS passed and answers from a
// script.
class CriticalHandler final : public NativeCode {
  public:
    std::vector<Registers> calls;

    // A new script, and no calls seen yet.
    void answer(Script script) {
        script_ = std::move(script);
        calls.clear();
    }
    void run(Machine& m, Registers& r) override {
        calls.push_back(r);
        const std::uint8_t a = script_.answers.empty() ? 3 : script_.answers.front();
        if (script_.answers.size() > 1) script_.answers.erase(script_.answers.begin());
        if (a == 1 && script_.clear_on_retry) {
            if (script_.drive >= 0)
                dos::set_drive_fault(m, script_.drive, std::nullopt);
            else
                dos::set_printer_fault(m, std::nullopt);
        }
        r.set_al(a);
    }

  private:
    Script script_;
};

class CriticalTest : public DosTest {
  protected:
    TempDir d_dir;
    void SetUp() override {
        MachineConfig cfg = config();
        cfg.drives[3] = "path=" + d_dir.path().string() + ";write_protected=true";
        cfg.drives[4] = "path=" + d_dir.path().string() + ";fault=general_failure";
        d_dir.write("OLD.TXT", "old");
        reboot(cfg);
        m->set_vector(0x24, m->install_native(layout::kLibraryCodeSegment, handler, "test int 24h"));
    }
    CriticalHandler handler;
    std::string device_name(const Registers& r) {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += static_cast<char>(m->memory().read8(r.bp, static_cast<std::uint16_t>(r.si + 10 + i)));
        return s;
    }
};

TEST_F(CriticalTest, DriveNotReadyWithEachAnswer) {
    struct Case {
        std::uint8_t answer;
        std::uint16_t error;
    };
    // Opening reads the directory, where DOS refuses ignore: it fails with 83.
    for (Case k : {Case{3, 21}, Case{0, 83}}) {
        handler.answer({{k.answer}});
        EXPECT_EQ(err(dos_name(0x3D00, "A:\\FILE.TXT")), k.error) << int(k.answer);
        ASSERT_EQ(handler.calls.size(), 1u);
        const Registers& r = handler.calls[0];
        EXPECT_EQ(r.ah() & 0x80, 0);      // a disk
        EXPECT_EQ(r.ah() & 0x01, 0);      // reading
        EXPECT_EQ((r.ah() >> 1) & 3, 2);  // the directory
        EXPECT_EQ(r.ah() & 0x38, 0x18);   // retry and fail allowed, ignore not
        EXPECT_EQ(r.al(), 0);             // drive A
        EXPECT_EQ(r.di & 0xFF, 2);        // drive not ready
    }
    // Retry asks again; the fault stays, so the second answer decides.
    handler.answer({{1, 1, 3}});
    EXPECT_EQ(err(dos_name(0x3D00, "A:\\FILE.TXT")), 21);
    EXPECT_EQ(handler.calls.size(), 3u);
    // Abort ends the program through DOS.
    handler.answer({{2}});
    EXPECT_THROW(dos_name(0x3D00, "A:\\FILE.TXT"), ProgramExit);
    EXPECT_EQ(dos::exit_code(*m), 0);
}

TEST_F(CriticalTest, RetrySucceedsOnceTheFaultIsGone) {
    handler.answer({{1}, true, 4});
    Registers r = dos_name(0x3D00, "E:\\OLD.TXT");
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].di & 0xFF, 0x0C);  // general failure
    EXPECT_EQ(handler.calls[0].al(), 4);
    EXPECT_EQ(read(r.ax, 10), "old");
}

TEST_F(CriticalTest, WriteProtected) {
    // Creating writes the directory: fail gives 19, ignore 83.
    handler.answer({{3}});
    EXPECT_EQ(err(dos_name(0x3C00, "D:\\NEW.TXT")), 19);
    EXPECT_EQ(handler.calls.at(0).ah() & 0x07, 0x05);  // writing, directory area
    EXPECT_EQ(handler.calls.at(0).di & 0xFF, 0);
    handler.answer({{0}});
    EXPECT_EQ(err(dos_name(0x4100, "D:\\OLD.TXT")), 83);
    EXPECT_TRUE(fs::exists(d_dir / "OLD.TXT"));
    // Reading is fine; writing file data allows ignore, which DOS takes as done.
    std::uint16_t h = open("D:\\OLD.TXT");
    EXPECT_EQ(read(h, 10), "old");
    EXPECT_TRUE(handler.calls.empty() || handler.calls.size() == 1u);
    handler.answer({{0}});
    std::uint16_t at = text("new");
    Registers r = call_int(0x21, {0x4000, h, 3, at});
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(handler.calls.at(0).ah() & 0x3F, 0x3F);  // writing, data area, all answers allowed
    handler.answer({{3}});
    EXPECT_EQ(err(call_int(0x21, {0x4000, h, 3, at})), 19);
    close(h);
    EXPECT_EQ(d_dir.read("OLD.TXT"), "old");
}

// DOS 2 tells the handler no answers; from 3.00 on AH's bits 3-5 say which
// it accepts: fail and retry always, ignore only for file data.
TEST_F(CriticalTest, TheAnswersAllowedFollowTheDosVersion) {
    const struct {
        const char* version;
        std::uint8_t directory, data;  // AH & 38h
    } cases[] = {{"2.11", 0x00, 0x00}, {"3.00", 0x18, 0x38}, {"3.10", 0x18, 0x38}, {"3.30", 0x18, 0x38},
                 {"6.22", 0x18, 0x38}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.version);
        MachineConfig cfg = config();
        cfg.dos.version = k.version;
        cfg.drives[3] = "path=" + d_dir.path().string() + ";write_protected=true";
        reboot(cfg);
        m->set_vector(0x24, m->install_native(layout::kLibraryCodeSegment, handler, "test int 24h"));
        handler.answer({{3}});
        (void)dos_name(0x3C00, "D:\\NEW.TXT");  // the directory: a write
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0].ah() & 0x3F, 0x05 | k.directory);
        const std::uint16_t h = open("D:\\OLD.TXT");
        handler.answer({{3}});
        (void)call_int(0x21, {0x4000, h, 3, text("new")});  // file data: a write
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0].ah() & 0x3F, 0x07 | k.data);
        close(h);
    }
}

TEST_F(CriticalTest, PrinterFaults) {
    struct Case {
        std::optional<dos::Fault> fault;
        std::uint8_t status;  // int 17h answer
        std::uint8_t code;
    };
    for (Case k : {Case{dos::Fault::kOutOfPaper, 0x90, 9}, Case{std::nullopt, 0x30, 9},
                   Case{std::nullopt, 0x18, 10}, Case{std::nullopt, 0x11, 2}}) {
        dos::set_printer_fault(*m, k.fault);
        bios().printer_status = k.status;
        handler.answer({{3}});
        std::uint16_t at = text("AB");
        EXPECT_EQ(err(call_int(0x21, {0x4000, 4, 2, at})), 19 + k.code);
        ASSERT_EQ(handler.calls.size(), 1u);
        const Registers& r = handler.calls[0];
        EXPECT_EQ(r.ah() & 0x81, 0x81);  // a character device, writing
        EXPECT_EQ(r.di & 0xFF, k.code);
        EXPECT_EQ(device_name(r), "PRN     ");
        // Ignore takes the bytes as printed.
        handler.answer({{0}});
        Registers w = call_int(0x21, {0x4000, 4, 2, at});
        EXPECT_FALSE(w.carry());
        EXPECT_EQ(w.ax, 2);
    }
    // Retry after paper is loaded prints everything.
    bios().printer_status = 0x90;
    bios().printer.clear();
    dos::set_printer_fault(*m, dos::Fault::kOutOfPaper);
    handler.answer({{1}, true, -1});
    EXPECT_EQ(write(4, "XYZ"), 3);
    EXPECT_EQ(bios().printer, "XYZ");
}

TEST_F(CriticalTest, ClosingAWrittenFileWritesItsEntryOnTheFailedDrive) {
    const std::uint16_t h = create("C:\\NEW.DAT");
    EXPECT_EQ(write(h, "new"), 3);
    const std::uint16_t quiet = open("C:\\NEW.DAT", 0);
    struct Case {
        std::uint8_t answer;
        std::uint16_t error;
    };
    dos::set_drive_fault(*m, 2, dos::Fault::kGeneralFailure);
    for (Case k : {Case{3, 31}, Case{0, 83}, Case{1, 0}}) {
        handler.answer({{k.answer}, true, 2});
        const std::uint16_t dup = call_int(0x21, {0x4500, h}).ax;
        Registers r = call_int(0x21, {0x3E00, dup});
        EXPECT_EQ(r.carry() ? r.ax : 0, k.error) << int(k.answer);
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0].ah() & 0x3F, 0x1D);  // writing the directory; retry and fail, no ignore
        EXPECT_EQ(err(call_int(0x21, {0x3E00, dup})), 6);               // released whatever the answer
        dos::set_drive_fault(*m, 2, dos::Fault::kGeneralFailure);
    }
    // A handle of a file that was not written leaves the directory alone.
    handler.answer({});
    EXPECT_FALSE(call_int(0x21, {0x3E00, quiet}).carry());
    EXPECT_TRUE(handler.calls.empty());
    // Abort ends the program, whose handles then close without asking again.
    handler.answer({{2}});
    EXPECT_THROW(call_int(0x21, {0x3E00, h}), ProgramExit);
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(c.read("NEW.DAT"), "new");
}

TEST_F(CriticalTest, TheHostsHandlerAnswersFail) {
    reboot(config());
    EXPECT_EQ(err(dos_name(0x3D00, "A:\\FILE.TXT")), 21);
    EXPECT_EQ(err(call_int(0x21, {.ax = 0x4700, .dx = 1, .si = text(std::string(64, ' '))})), 21);  // the probe of an empty diskette drive
}

}  // namespace
}  // namespace keel::testing
