/*
 * Exercises the configuration path in the order a setting travels it: TOML text becomes a
 * MachineConfig, single "key=value" overrides change it, and building a Machine from it can still
 * refuse it. Errors are matched by fragments of their text, so rewording a message can break these
 * tests. The last test covers the calendar arithmetic on its own.
 */
#include <gtest/gtest.h>

#include "platform/config.hpp"
#include "platform/machine.hpp"

namespace keel {
namespace {

TEST(Config, ThePrintedDefaultReadsBackAsTheDefault) {
    MachineConfig d;
    std::string text = print_config(d);
    EXPECT_NE(text.find("[clock]"), std::string::npos);
    EXPECT_NE(text.find("model = 0xFC"), std::string::npos);
    MachineConfig back = load_config(text, "default.toml");
    // Comparing the two printed texts covers every key that print_config writes, without listing
    // fields here.
    EXPECT_EQ(print_config(back), text);
}

TEST(Config, FileAndOverrides) {
    MachineConfig c = load_config("[bios]\nmodel = 0xFF\n[clock]\nstart = \"1990-01-02 03:04:05\"\n", "m.toml");
    EXPECT_EQ(c.bios.model, 0xFF);
    EXPECT_EQ(c.clock.start, "1990-01-02 03:04:05");
    apply_setting(c, "clock.mode=real");
    EXPECT_EQ(c.clock.mode, ClockMode::kReal);
    apply_setting(c, "memory.conventional_kib=512");
    EXPECT_EQ(c.memory.conventional_kib, 512);
    apply_setting(c, "bios.date=\"01/10/86\"");
    EXPECT_EQ(c.bios.date, "01/10/86");
    // A text key takes what follows "=" as it stands, even where TOML would
    // read a date or a number in it.
    apply_setting(c, "clock.start=1999-12-31 23:59:59");
    EXPECT_EQ(c.clock.start, "1999-12-31 23:59:59");
    // Read as a number, 3.30 would lose its last zero.
    apply_setting(c, "dos.version=3.30");
    EXPECT_EQ(c.dos.version, "3.30");
    apply_setting(c, "bios.date=01/10/86");
    EXPECT_EQ(c.bios.date, "01/10/86");
}

TEST(Config, BadInputNamesTheKey) {
    struct Case {
        const char* toml;
        // A fragment to find in what(), not the whole message. The inputs break one rule each: 600
        // is 37 * 16 + 8, "1/1/90" has six characters, and 640.0 is refused for being written as a
        // float.
        const char* message;
    } cases[] = {
        {"[bios]\nmodle = 1\n", "unknown configuration key bios.modle"},
        {"[bios]\nmodel = 300\n", "bios.model must be a whole number from 0 to 255"},
        {"[clock]\nmode = \"fast\"\n", "clock.mode must be one of virtual, real"},
        {"[clock]\nstart = \"1994-02-30 00:00:00\"\n", "clock.start"},
        {"[bios]\ndate = \"1/1/90\"\n", "bios.date must be eight characters"},
        {"[memory]\nconventional_kib = 600\n", "multiple of 16"},
        {"[memory]\nconventional_kib = 8e60\n", "memory.conventional_kib must be a whole number"},
        {"[memory]\nconventional_kib = 640.0\n", "memory.conventional_kib must be a whole number"},
        {"[memory\n", "m.toml:1"},
        // A host line needs the port it is behind.
        {"[serial]\ndevice3 = \"pty\"\n", "serial.device3 needs COM3 (serial.com3 and serial.ports)"},
        {"[serial]\ncom1 = 0\ndevice1 = \"/dev/ttyS0\"\n", "serial.device1 needs COM1"},
        {"[video]\nadapter = \"cga\"\nmonochrome = true\n", "video.monochrome is for an EGA or VGA"},
    };
    for (const Case& c : cases) {
        try {
            load_config(c.toml, "m.toml");
            // Reached only when the load succeeds; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.toml;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    MachineConfig c;
    // No "=" at all, then a well-formed setting with an unknown key.
    EXPECT_THROW(apply_setting(c, "nonsense"), std::runtime_error);
    EXPECT_THROW(apply_setting(c, "clock.nope=1"), std::runtime_error);
}

// A port base that lands on another device's ports is refused when the
// machine is built, naming the key.
TEST(Config, APortBaseOverAnotherDevicesPortsNamesTheKey) {
    // A parallel port's three registers from 0x5F run into 0x60, the keyboard's port; 0x3F9 lies
    // inside the UART block that starts at 0x3F8.
    for (const char* setting : {"parallel.lpt3=0x5F", "serial.com2=0x3F9"}) {
        MachineConfig c;
        // Outside the try, so the setting itself must be accepted and only construction may throw.
        apply_setting(c, setting);
        try {
            Machine m(c);
            ADD_FAILURE() << setting;
        } catch (const std::runtime_error& e) {
            // "serial.com2=0x3F9" gives "serial.com2".
            const std::string key = std::string(setting).substr(0, std::string(setting).find('='));
            EXPECT_NE(std::string(e.what()).find(key + ": port "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("claimed twice"), std::string::npos) << e.what();
        }
    }
}

TEST(Config, CivilTimeArithmetic) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    // 2000 is a leap year because 400 divides it, so one second carries from 29 February into
    // March.
    EXPECT_EQ(civil_from_seconds(seconds_from_civil({2000, 2, 29, 23, 59, 59}) + 1), (CivilTime{2000, 3, 1, 0, 0, 0}));
    // A "T" may separate date and time as well as a space.
    EXPECT_EQ(parse_civil_time("1992-06-10T08:00:00"), (CivilTime{1992, 6, 10, 8, 0, 0}));
    EXPECT_THROW(parse_civil_time("1993-02-29 00:00:00"), std::invalid_argument);
}

}  // namespace
}  // namespace keel
