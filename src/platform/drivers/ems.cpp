// The expanded memory manager: the int 67h functions 40h-46h and 4Bh of the
// Lotus/Intel/Microsoft Expanded Memory Specification 3.2 and 4.0, with the
// status codes of that specification (and Ralf Brown's list, "INT 67"). The
// manager is a character device named EMMXXXX0 whose header opens its
// segment, which is how programs find it. Logical pages of 16 KiB reach the
// page frame through the machine's page map: mapping swaps the storage
// behind a physical page and copies nothing.

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/drivers/drivers.hpp"
#include "platform/drivers/ems_state.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::drivers {
namespace {

using ems::Handle;
using ems::kPageBytes;
using ems::kPhysicalPages;
using ems::Mapping;
using ems::PageStorage;
using ems::State;

constexpr std::uint8_t kEmmVector = 0x67;

// Status codes returned in AH.
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kInvalidHandle = 0x83;
constexpr std::uint8_t kUndefinedFunction = 0x84;
constexpr std::uint8_t kNoMoreHandles = 0x85;
constexpr std::uint8_t kNotEnoughPagesInSystem = 0x87;
constexpr std::uint8_t kNotEnoughPagesFree = 0x88;
constexpr std::uint8_t kZeroPagesRequested = 0x89;
constexpr std::uint8_t kInvalidLogicalPage = 0x8A;
constexpr std::uint8_t kInvalidPhysicalPage = 0x8B;

constexpr std::uint16_t kUnmap = 0xFFFF;  // function 44h, version 4.0
constexpr std::uint8_t kVersion32 = 0x32;

// A DOS device driver header (MS-DOS Programmer's Reference, "Device
// Drivers"): the manager's name stands at offset 0Ah.
#pragma pack(push, 1)
struct DeviceHeader {
    std::uint16_t next_offset;
    std::uint16_t next_segment;
    std::uint16_t attribute;
    std::uint16_t strategy;
    std::uint16_t interrupt;
    char name[8];
};
#pragma pack(pop)
static_assert(sizeof(DeviceHeader) == 18);
static_assert(offsetof(DeviceHeader, name) == 0x0A);

constexpr std::uint16_t kCharacterDevice = 0x8000;
constexpr std::uint16_t kIoctlSupported = 0x4000;
// The header and the manager's data come first; its code starts here, one
// paragraph-aligned stretch further on, so that no entry point lands inside
// the header.
constexpr std::uint16_t kEmmCodeParagraphs = 0x10;

using Function = std::uint8_t (*)(Machine&, State&, Registers&);

std::uint32_t physical_address(const State& emm, int physical) {
    return linear(emm.frame, 0) + static_cast<std::uint32_t>(physical) * kPageBytes;
}

void unmap(Machine& m, State& emm, int physical) {
    m.memory().map_empty(physical_address(emm, physical), kPageBytes);
    emm.mapped[physical] = Mapping{};
}

bool valid_handle(const State& emm, std::uint16_t handle) {
    return handle < emm.handles.size() && emm.handles[handle].open;
}

std::uint8_t get_status(Machine&, State&, Registers&) {
    return kOk;
}

std::uint8_t get_page_frame(Machine&, State& emm, Registers& r) {
    r.bx = emm.frame;
    return kOk;
}

std::uint8_t get_page_counts(Machine&, State& emm, Registers& r) {
    r.bx = emm.free_pages;
    r.dx = emm.total_pages;
    return kOk;
}

std::uint8_t allocate_pages(Machine&, State& emm, Registers& r) {
    const std::uint16_t count = r.bx;
    if (count == 0 && emm.version == kVersion32) return kZeroPagesRequested;
    if (count > emm.total_pages) return kNotEnoughPagesInSystem;
    if (count > emm.free_pages) return kNotEnoughPagesFree;
    for (std::size_t h = 1; h < emm.handles.size(); ++h) {
        Handle& handle = emm.handles[h];
        if (handle.open) continue;
        handle.open = true;
        handle.pages.clear();
        for (std::uint16_t i = 0; i < count; ++i) handle.pages.push_back(std::make_unique<PageStorage>());
        emm.free_pages = static_cast<std::uint16_t>(emm.free_pages - count);
        r.dx = static_cast<std::uint16_t>(h);
        return kOk;
    }
    return kNoMoreHandles;
}

std::uint8_t map_page(Machine& m, State& emm, Registers& r) {
    const std::uint16_t handle = r.dx;
    const std::uint8_t physical = r.al();
    const std::uint16_t logical = r.bx;
    if (!valid_handle(emm, handle)) return kInvalidHandle;
    if (physical >= kPhysicalPages) return kInvalidPhysicalPage;
    if (logical == kUnmap && emm.version != kVersion32) {
        unmap(m, emm, physical);
        return kOk;
    }
    Handle& h = emm.handles[handle];
    if (logical >= h.pages.size()) return kInvalidLogicalPage;
    m.memory().map_ram(physical_address(emm, physical), kPageBytes, h.pages[logical]->data());
    emm.mapped[physical] = Mapping{handle, logical};
    return kOk;
}

std::uint8_t deallocate_pages(Machine& m, State& emm, Registers& r) {
    const std::uint16_t handle = r.dx;
    if (!valid_handle(emm, handle)) return kInvalidHandle;
    for (int p = 0; p < kPhysicalPages; ++p)
        if (emm.mapped[p].handle == handle) unmap(m, emm, p);
    Handle& h = emm.handles[handle];
    emm.free_pages = static_cast<std::uint16_t>(emm.free_pages + h.pages.size());
    h.pages.clear();
    // Handle 0 belongs to the operating system and stays open.
    if (handle != 0) h.open = false;
    return kOk;
}

std::uint8_t get_version(Machine&, State& emm, Registers& r) {
    r.set_al(emm.version);
    return kOk;
}

std::uint8_t get_handle_count(Machine&, State& emm, Registers& r) {
    std::uint16_t open = 0;
    for (const Handle& h : emm.handles) open = static_cast<std::uint16_t>(open + (h.open ? 1 : 0));
    r.bx = open;
    return kOk;
}

// A function of the table, run with the manager's state; its status goes
// to AH.
template <Function F>
void with_status(Machine& m, Registers& r) {
    r.set_ah(F(m, *m.ems(), r));
}

// A function the manager does not have: status 84h, and nothing else changes.
void undefined_function(Machine& m, Registers& r) {
    report_unknown_function(m, kEmmVector, r.ah());
    r.set_ah(kUndefinedFunction);
}

constexpr ServiceTable kFunctions{{
                                      {0x40, with_status<get_status>},
                                      {0x41, with_status<get_page_frame>},
                                      {0x42, with_status<get_page_counts>},
                                      {0x43, with_status<allocate_pages>},
                                      {0x44, with_status<map_page>},
                                      {0x45, with_status<deallocate_pages>},
                                      {0x46, with_status<get_version>},
                                      {0x4B, with_status<get_handle_count>},
                                  },
                                  undefined_function};

void emm_interrupt(Machine& m, Registers& r) {
    kFunctions.dispatch(m, r, r.ah());
}

// The device's strategy and interrupt routines: the manager answers DOS's
// requests (open, IOCTL) with "done".
void device_request(Machine& m, Registers& r) {
    constexpr std::uint16_t kStatusOffset = 3;
    constexpr std::uint16_t kDone = 0x0100;
    m.memory().write16(r.es, static_cast<std::uint16_t>(r.bx + kStatusOffset), kDone);
}
void device_strategy(Machine&, Registers&) {}

}  // namespace

std::unique_ptr<ems::State> load_ems(Machine& m) {
    const MachineConfig::EmsSettings& config = m.config().ems;
    if (!config.present) return nullptr;
    auto manager = std::make_unique<State>();
    State& emm = *manager;
    emm.version = static_cast<std::uint8_t>(config.version);
    emm.frame = static_cast<std::uint16_t>(config.frame);
    emm.total_pages = static_cast<std::uint16_t>(config.size_kib / (kPageBytes / 1024));
    emm.free_pages = emm.total_pages;
    emm.handles.clear();
    emm.handles.resize(static_cast<std::size_t>(config.handles));
    emm.handles[0].open = true;
    for (int p = 0; p < kPhysicalPages; ++p) unmap(m, emm, p);

    // The entry points sit in the code stretch; the vector and the header
    // name them relative to the manager's own segment.
    const std::uint16_t code = kEmmSegment + kEmmCodeParagraphs;
    auto relative = [](FarAddress a) {
        return static_cast<std::uint16_t>((a.segment - kEmmSegment) * 16 + a.offset);
    };
    FarAddress entry = m.install_native(code, emm_interrupt, "expanded memory manager (int 67h)");
    FarAddress strategy = m.install_native(code, device_strategy, "EMMXXXX0 device strategy");
    FarAddress request = m.install_native(code, device_request, "EMMXXXX0 device interrupt");
    DeviceHeader header{0xFFFF,
                        0xFFFF,
                        kCharacterDevice | kIoctlSupported,
                        relative(strategy),
                        relative(request),
                        {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'}};
    std::uint8_t bytes[sizeof header];
    std::memcpy(bytes, &header, sizeof header);
    m.memory().write_block(kEmmSegment, 0, bytes);
    m.set_vector(kEmmVector, FarAddress{relative(entry), kEmmSegment});
    return manager;
}

}  // namespace keel::drivers
