/*
 * Turns the name in an include into a host file and loads its text. HostSources::read picks a
 * starting folder, from a drive's setting or from the including file, and find then walks the name
 * down from it one part at a time. A drive with no folder, a part that matches nothing or a file
 * that cannot be opened gives nullopt.
 */
#include "run/sources.hpp"

#include <cctype>
#include <fstream>
#include <sstream>

namespace keel {
namespace {

namespace fs = std::filesystem;

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

fs::path drive_folder(const std::string& setting) {
    if (setting.find('=') == std::string::npos) return setting;
    std::size_t at = 0;
    while (at < setting.size()) {
        // The clamp to size() lets the last item end without a semicolon. With "a=1;path=/dos",
        // end is 3, the next item starts at 4 and "/dos" is returned.
        const std::size_t end = std::min(setting.find(';', at), setting.size());
        const std::string item = setting.substr(at, end - at);
        if (item.rfind("path=", 0) == 0) return item.substr(5);
        at = end + 1;
    }
    return ".";
}

std::optional<fs::path> HostSources::find(const fs::path& folder, const std::string& name) {
    fs::path at = folder;
    std::string part;
    std::istringstream parts(name);
    std::error_code ec;
    while (std::getline(parts, part, '\\')) {
        // Empty parts come from a leading or doubled backslash.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at / "..";
            continue;
        }
        // The exact spelling wins over a sibling that differs only in case, and saves scanning the
        // folder.
        if (fs::exists(at / part, ec)) {
            at /= part;
            continue;
        }
        bool found = false;
        // An empty path cannot be listed, so "." stands in for the current folder.
        for (fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (same_name(it->path().filename().string(), part)) {
                at = it->path();
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    // A name that ends at a folder, or has no parts at all, is refused here.
    if (!fs::is_regular_file(at, ec)) return std::nullopt;
    return at.lexically_normal();
}

std::optional<basic::SourceFile> HostSources::read(const std::string& from, const std::string& name) {
    std::string dos = name;
    for (char& c : dos)
        if (c == '/') c = '\\';
    fs::path folder;
    const bool drive = dos.size() >= 2 && dos[1] == ':' && std::isalpha(static_cast<unsigned char>(dos[0]));
    if (drive || (!dos.empty() && dos[0] == '\\')) {
        // Drives count from A = 0, so C, also the default, is 2.
        const std::size_t d =
            drive ? static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(dos[0])) - 'A') : 2;
        if (d >= config_.drives.size() || config_.drives[d].empty()) return std::nullopt;
        folder = drive_folder(config_.drives[d]);
        if (drive) dos = dos.substr(2);
        // A name on a drive without a root is taken from its root, the
        // drive's current folder when the program starts.
    } else {
        folder = from == "-e" ? fs::path() : fs::path(from).parent_path();
    }
    const std::optional<fs::path> file = find(folder, dos);
    if (!file) return std::nullopt;
    // Binary mode keeps line endings and code page bytes unchanged.
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return basic::SourceFile{file->string(), text.str(), key(file->string())};
}

std::string HostSources::key(const std::string& file) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
    // If the path cannot be resolved, the name as given serves as the key.
    return ec ? file : p.string();
}

}  // namespace keel
