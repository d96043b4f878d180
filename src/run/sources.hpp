#pragma once
// The files a program's $INCLUDE metacommands name, found on the host as
// DOS would find them: relative to the including file's folder, a name
// with a drive (C:\QB\QB.BI) or from the root (\QB\QB.BI) in the folder
// of that drive of the machine (C: for none), and every part of the name
// matched without regard to case, as DOS names are.

#include <filesystem>
#include <optional>
#include <string>

#include "host/basic/source.hpp"
#include "platform/config.hpp"

namespace keel {

class HostSources final : public basic::SourceReader {
  public:
    explicit HostSources(const MachineConfig& config) : config_(config) {}
    std::optional<basic::SourceFile> read(const std::string& from, const std::string& name) override;
    std::string key(const std::string& file) override;

    // The host file a DOS-style name stands for, relative to folder, each
    // part matched regardless of case; nothing where there is none.
    static std::optional<std::filesystem::path> find(const std::filesystem::path& folder,
                                                     const std::string& name);

  private:
    const MachineConfig& config_;
};

// The host folder a drive setting names: the folder itself, or the path=
// key of the "key=value;..." form.
std::filesystem::path drive_folder(const std::string& setting);

}  // namespace keel
