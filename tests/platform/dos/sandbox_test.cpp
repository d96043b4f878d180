#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// Drive C: is the folder "drive" inside a temporary folder that also holds
// a secret file the DOS side must never reach.
class SandboxTest : public DosTest {
  protected:
    TempDir outer;
    // Built from outer, so it must stay declared after it: members are initialised in order of
    // declaration.
    fs::path drive = outer / "drive";

    // The folder has to exist before INSIDE.TXT is written into it, and both before the reboot
    // that makes it drive C: (index 2).
    void SetUp() override {
        fs::create_directory(drive);
        outer.write("SECRET.TXT", "secret");
        outer.write("drive/INSIDE.TXT", "inside");
        MachineConfig cfg = config();
        cfg.drives[2] = drive.string();
        reboot(cfg);
    }
    // Gives up to 100 bytes of the file, or "error N" with the DOS code from AX when the open sets
    // carry. An empty file gives "", which differs from a failure. Error 2 is file not found, 3
    // path not found.
    std::string read_file(std::string_view name) {
        Registers r = dos_name(0x3D00, name);
        if (r.carry()) return "error " + std::to_string(r.ax);
        std::string s = read(r.ax, 100);
        close(r.ax);
        return s;
    }
};

// A ".." at the root is dropped, so "..\SECRET.TXT" means C:\SECRET.TXT, which does not exist:
// error 2 and not the secret's text.
TEST_F(SandboxTest, DotDotStaysAtTheRoot) {
    for (const char* name :
         {"..\\SECRET.TXT", "..\\..\\..\\SECRET.TXT", "C:\\..\\SECRET.TXT", "\\..\\..\\SECRET.TXT",
          "C:..\\SECRET.TXT", "../SECRET.TXT", "C:/../../SECRET.TXT"})
        EXPECT_EQ(read_file(name), "error 2") << name;
    // Clamped, the name reaches the file at the root of the drive.
    EXPECT_EQ(read_file("..\\..\\INSIDE.TXT"), "inside");
    EXPECT_EQ(read_file("C:\\..\\.\\INSIDE.TXT"), "inside");
    EXPECT_FALSE(dos_name(0x3B00, "..\\..").carry());
    // The buffer starts full of question marks, so reading back "" shows that 47h stored a
    // terminator. The root is reported as an empty path because the answer has no drive or leading
    // backslash.
    std::uint16_t buf = text(std::string(64, '?'));
    EXPECT_FALSE(call_int(0x21, {.ax = 0x4700, .si = buf}).carry());
    EXPECT_EQ(read_text(kData, buf), "");
    // Nothing can be created outside either.
    EXPECT_FALSE(dos_name(0x3C00, "..\\OUT.TXT").carry());
    EXPECT_FALSE(fs::exists(outer / "OUT.TXT"));
    EXPECT_TRUE(fs::exists(drive / "OUT.TXT"));
}

TEST_F(SandboxTest, LinksLeavingTheFolderAreNotFollowed) {
    // An absolute file link, a folder link, a relative link, and one that stays inside. Through UP
    // it is the folder part that cannot be found, hence error 3 below and not 2.
    fs::create_symlink(outer / "SECRET.TXT", drive / "LEAK.TXT");
    fs::create_symlink(outer.path(), drive / "UP");
    fs::create_symlink("../SECRET.TXT", drive / "REL.TXT");
    fs::create_symlink("INSIDE.TXT", drive / "ALIAS.TXT");
    EXPECT_EQ(read_file("LEAK.TXT"), "error 2");
    EXPECT_EQ(read_file("REL.TXT"), "error 2");
    EXPECT_EQ(read_file("UP\\SECRET.TXT"), "error 3");
    EXPECT_EQ(err(dos_name(0x3B00, "UP")), 3);
    EXPECT_EQ(read_file("ALIAS.TXT"), "inside");  // a link inside the folder works
    // Creating through a link name that leads out does not write outside.
    Registers r = dos_name(0x3C00, "LEAK.TXT");
    // The create may succeed or fail. What counts is that the secret keeps its content.
    if (!r.carry()) close(r.ax);
    EXPECT_EQ(outer.read("SECRET.TXT"), "secret");
    // Find does not list them.
    r = dos_name(0x4E00, "*.*", 0x16);
    std::vector<std::string> names;
    while (!r.carry()) {
        // The search record lies in the default DTA at PSP:0080h, with the found name at offset
        // 30. Each 4Fh call overwrites it, so the name is copied out first.
        names.push_back(read_text(layout::kPspSegment, 0x80 + 30));
        r = call_int(0x21, {0x4F00});
    }
    for (const std::string& n : names) EXPECT_TRUE(n != "UP" && n != "REL.TXT") << n;
}

TEST_F(SandboxTest, AFileIsNotEmptiedUnderAHandleReadingIt) {
    fs::create_symlink("INSIDE.TXT", drive / "SOFT.TXT");
    fs::create_hard_link(drive / "INSIDE.TXT", drive / "HARD.TXT");
    const std::uint16_t h = open("INSIDE.TXT", 0);
    for (const char* name : {"SOFT.TXT", "HARD.TXT", "inside.txt"})
        EXPECT_EQ(err(dos_name(0x3C00, name)), 5) << name;
    // Renaming onto a name that is the file already is refused as well.
    EXPECT_EQ(err(call_int(0x21, {.ax = 0x5600, .dx = text("INSIDE.TXT"), .di = text("HARD.TXT")})), 5);
    EXPECT_EQ(read(h, 100), "inside");
    close(h);
    // Once no handle reads it, creating it empties it as DOS does; while it
    // has a second hard link (which could be outside the folder) it stays
    // read-only.
    EXPECT_EQ(err(dos_name(0x3C00, "HARD.TXT")), 5);
    fs::remove(drive / "HARD.TXT");
    close(create("SOFT.TXT"));
    EXPECT_EQ(read_file("INSIDE.TXT"), "");
}

// A device name counts in lower case, behind a path, with an extension or with a colon. No folder
// INSIDE exists here, yet INSIDE\..\PRN.DAT still opens the printer.
TEST_F(SandboxTest, DeviceNamesOpenDevices) {
    for (const char* name :
         {"CON", "nul", "C:\\NUL.TXT", "INSIDE\\..\\PRN.DAT", "LPT1", "COM1:", "AUX.X", "CLOCK$"}) {
        Registers r = dos_name(0x3D02, name);
        ASSERT_FALSE(r.carry()) << name;
        // Bit 7 of the device word in DX is set for a character device and clear for a disk file.
        EXPECT_EQ(call_int(0x21, {0x4400, r.ax}).dx & 0x80, 0x80) << name;
        close(r.ax);
        r = dos_name(0x3C00, name);
        ASSERT_FALSE(r.carry()) << name;
        close(r.ax);
    }
    // The creates above must have opened the devices too, so the host folder still holds just the
    // file from SetUp.
    for (const auto& e : fs::directory_iterator(drive)) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "INSIDE.TXT") << "a file was made for a device: " << n;
    }
    // Writing to NUL swallows everything.
    Registers r = dos_name(0x3D01, "NUL");
    EXPECT_EQ(write(r.ax, "gone"), 4);
    close(r.ax);
}

TEST_F(SandboxTest, ControlBytesAndBadNamesAreRefused) {
    // The first literal is split because a hex escape takes in all hex digits that follow: joined,
    // \x01B would be read as one character.
    for (const char* name : {"A\x01"
                             "B.TXT",
                             "TAB\tX.TXT", "A\x7F.TXT", "X.Y.Z", ".TXT", "A\"B", "A:B.TXT"}) {
        EXPECT_TRUE(dos_name(0x3C00, name).carry()) << name;
        EXPECT_TRUE(dos_name(0x3900, name).carry()) << name;
    }
    // The one entry is INSIDE.TXT, so no refused name left a file or folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive), fs::directory_iterator()), 1);
    // A path with an empty component.
    EXPECT_EQ(err(dos_name(0x3D00, "A\\\\INSIDE.TXT")), 3);
}

TEST_F(SandboxTest, SpecialHostFilesAreNeitherShownNorOpened) {
    ASSERT_EQ(::mkfifo((drive / "PIPE").c_str(), 0666), 0);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = (drive / "SOCK").string();
    // sun_path is a small fixed array. If the temporary folder's path is too long for it and its
    // terminator, the socket checks are skipped and the pipe checks still run.
    bool have_socket = sock.size() < sizeof addr.sun_path;
    if (have_socket) {
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        // Binding is what creates the socket file in the folder.
        have_socket = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    EXPECT_EQ(read_file("PIPE"), "error 2");  // and the open did not block
    if (have_socket) {
        EXPECT_EQ(read_file("SOCK"), "error 2");
    }
    // Creating the name neither opens nor replaces the pipe.
    EXPECT_EQ(err(dos_name(0x3C00, "PIPE")), 5);
    ::close(s);
    EXPECT_TRUE(fs::is_fifo(drive / "PIPE"));
}

TEST_F(SandboxTest, CodePageNamesFromDosComeBack) {
    // "été.txt" in code page 437 bytes, and a UTF-8 host name.
    close(create("\x82t\x82.txt"));
    // An empty result means the open worked on the new, empty file. The plain letters match
    // without regard to case.
    EXPECT_EQ(read_file("\x82T\x82.TXT"), "");
    outer.write("drive/caf\xC3\xA9.txt", "utf");
    Registers r = dos_name(0x4E00, "*.TXT", 0);
    std::vector<std::string> names;
    while (!r.carry()) {
        names.push_back(read_text(layout::kPspSegment, 0x80 + 30));
        r = call_int(0x21, {0x4F00});
    }
    // The name made through DOS comes back in its code page bytes, while the one made on the host
    // in UTF-8 is listed under an alias. The order is by byte value, which puts 82h after the
    // letters.
    EXPECT_EQ(names, (std::vector<std::string>{"CAF~1.TXT", "INSIDE.TXT", "\x82T\x82.TXT"}));
}

// An alias takes six characters of the name, a tilde and number, and three of the extension. As
// LONGNA~1.TEX is a real file, longname.text becomes LONGNA~2.TEX. The number is chosen per
// extension, so longname.txt2 still gets LONGNA~1.TXT. The space in "my file" is dropped.
TEST_F(SandboxTest, LongHostNamesGetStableAliases) {
    outer.write("drive/longname.text", "1");
    outer.write("drive/longname.txt2", "2");
    outer.write("drive/my file.txt", "3");
    outer.write("drive/LONGNA~1.TEX", "taken");  // a real short name wins its own name
    auto names = [&] {
        std::vector<std::string> out;
        Registers r = dos_name(0x4E00, "*.*", 0);
        while (!r.carry()) {
            out.push_back(read_text(layout::kPspSegment, 0x80 + 30));
            r = call_int(0x21, {0x4F00});
        }
        return out;
    };
    std::vector<std::string> first = names();
    EXPECT_EQ(first, (std::vector<std::string>{"INSIDE.TXT", "LONGNA~1.TEX", "LONGNA~1.TXT", "LONGNA~2.TEX",
                                               "MYFILE~1.TXT"}));
    MachineConfig cfg = config();
    cfg.drives[2] = drive.string();
    reboot(cfg);
    // Programs may store a short name, so the same folder has to give the same aliases after a
    // restart.
    EXPECT_EQ(names(), first);
    EXPECT_EQ(read_file("LONGNA~2.TEX"), "1");
    EXPECT_EQ(read_file("MYFILE~1.TXT"), "3");
}

// A hard link inside the folder to a file outside is the same file: the
// drive reads it and changes nothing of it; deleting the name inside leaves
// the file outside.
TEST_F(SandboxTest, HardLinksToAFileOutsideAreNeverWritten) {
    fs::create_hard_link(outer / "SECRET.TXT", drive / "HARD.TXT");
    const auto mode = fs::status(outer / "SECRET.TXT").permissions();
    EXPECT_EQ(read_file("HARD.TXT"), "secret");
    for (std::uint16_t ax : {0x3D01, 0x3D02, 0x3C00})
        EXPECT_EQ(err(dos_name(ax, "HARD.TXT")), 5) << std::hex << ax;
    EXPECT_EQ(err(dos_name(0x4301, "HARD.TXT", 0x01)), 5);
    EXPECT_EQ(err(dos_name(0x4301, "HARD.TXT", 0x02)), 5);
    EXPECT_EQ(outer.read("SECRET.TXT"), "secret");
    EXPECT_EQ(fs::status(outer / "SECRET.TXT").permissions(), mode);
    EXPECT_EQ(err(dos_name(0x4100, "HARD.TXT")), 0);
    EXPECT_FALSE(fs::exists(drive / "HARD.TXT"));
    EXPECT_EQ(outer.read("SECRET.TXT"), "secret");
}

}  // namespace
}  // namespace keel::testing
