// Function 36h, the free space of a drive, in the geometry of a FAT drive:
// 512-byte sectors, clusters of a power of two sectors.

#include <algorithm>

#include "platform/dos/critical.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint64_t kBytesPerSector = 512;
constexpr std::uint64_t kMostSectorsPerCluster = 64;  // 32 KiB clusters
// The most clusters of a FAT16 drive; a larger drive shows as that many
// clusters of 32 KiB (2 GiB), as MS-DOS 6.22 shows its largest.
constexpr std::uint64_t kMostClusters = 65524;
constexpr std::uint16_t kInvalidDrive = 0xFFFF;

}  // namespace

std::uint64_t used_bytes(Drive& d) {
    if (!d.folder) return 0;
    if (!d.used) d.used = d.folder->used_bytes();
    return *d.used;
}

void note_used(Drive& d, std::int64_t change) {
    if (!d.used) return;
    const std::uint64_t less = change < 0 ? static_cast<std::uint64_t>(-change) : 0;
    *d.used =
        change < 0 ? (*d.used > less ? *d.used - less : 0) : *d.used + static_cast<std::uint64_t>(change);
}

DriveSpace drive_space(Drive& d) {
    if (!d.folder) return {};
    if (d.setup.capacity) {
        const std::uint64_t used = used_bytes(d);
        return {d.setup.capacity, d.setup.capacity > used ? d.setup.capacity - used : 0};
    }
    const std::optional<HostFolder::Space> host = d.folder->space();
    if (!host) return {};
    return {host->total, std::min(host->free, host->total)};
}

void fn_36_free_space(Machine& m, Registers& r) {
    const int drive = r.dl() == 0 ? m.dos().current_drive : r.dl() - 1;
    Drive* d = drive_at(m, drive);
    // A drive that is not there, or whose fault the critical-error handler
    // fails (an empty diskette drive is not ready), has no free space.
    if (!d || check_drive(m, r, drive, false, Area::kFat) != 0 || !d->folder) {
        r.ax = kInvalidDrive;
        return;
    }
    const DriveSpace space = drive_space(*d);
    std::uint64_t per_cluster = 1;
    while (per_cluster < kMostSectorsPerCluster &&
           space.total / (per_cluster * kBytesPerSector) > kMostClusters)
        per_cluster *= 2;
    const std::uint64_t cluster = per_cluster * kBytesPerSector;
    const std::uint64_t total = std::min(space.total / cluster, kMostClusters);
    const std::uint64_t free = std::min(space.free / cluster, total);
    r.ax = static_cast<std::uint16_t>(per_cluster);
    r.bx = static_cast<std::uint16_t>(free);
    r.cx = static_cast<std::uint16_t>(kBytesPerSector);
    r.dx = static_cast<std::uint16_t>(total);
}

}  // namespace keel::dos
