/*
 * Makes, empties and removes scratch folders on the host, and captures a file's state as a value
 * that can be compared before and after a run.
 */
#include "support.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace keel::fuzz {

TempFolder::TempFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Goes first because it restores the owner's permissions in each subfolder, without which
    // remove_all could fail.
    empty_folder(path_);
    std::filesystem::remove_all(path_, ec);
}

void empty_folder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    // A successful increment clears ec, so one failed removal does not end the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (fs::is_directory(fs::symlink_status(p, ec))) {
            empty_folder(p);
            fs::remove(p, ec);
        } else {
            fs::remove(p, ec);
        }
    }
}

FileState file_state(const std::filesystem::path& path) {
    FileState s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mode = st.st_mode;
    s.mtime_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    // Opening a FIFO to read would block until a writer came.
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s.bytes = bytes.str();
    }
    std::vector<char> names(4096);
    // Lists names, each ended by a zero byte, hence the assign by length.
    const ssize_t n = ::llistxattr(path.c_str(), names.data(), names.size());
    if (n > 0) s.xattrs.assign(names.data(), static_cast<std::size_t>(n));
    return s;
}

}  // namespace keel::fuzz
