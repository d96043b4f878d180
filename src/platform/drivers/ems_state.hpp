#pragma once
// The expanded memory manager's state: a part of the machine, m.ems(),
// present when the configuration loads the manager. Private to the driver.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace keel::drivers::ems {

constexpr std::uint32_t kPageBytes = 16384;
constexpr int kPhysicalPages = 4;

using PageStorage = std::array<std::uint8_t, kPageBytes>;

struct Handle {
    bool open = false;
    std::vector<std::unique_ptr<PageStorage>> pages;
};

struct Mapping {
    int handle = -1;  // -1: unmapped
    std::uint16_t page = 0;
};

struct State {
    std::uint8_t version = 0x40;
    std::uint16_t frame = 0xE000;
    std::uint16_t total_pages = 0;
    std::uint16_t free_pages = 0;
    std::vector<Handle> handles;
    std::array<Mapping, kPhysicalPages> mapped{};
};

}  // namespace keel::drivers::ems
