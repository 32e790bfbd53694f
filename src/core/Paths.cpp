// Installation path helpers.
#include "core/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace core {

std::string NativePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Trailing slashes of dir are dropped except a lone "/", and leading slashes of name are dropped.
// Example: ("data\\", "TEMP"), where the folder holds only "temp", gives "data/temp".
std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string base = NativePath(dir);
    std::string leaf = NativePath(name);
    while (!leaf.empty() && leaf.front() == '/') leaf.erase(0, 1);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string exact = base.empty() ? leaf : base + "/" + leaf;
    // Only a single-component name gets the case-blind lookup. An empty or multi-part name is
    // returned as joined.
    if (leaf.empty() || leaf.find('/') != std::string::npos) return exact;
    struct stat st {};
    // An exact match wins before any case-blind scan.
    if (::stat(exact.c_str(), &st) == 0) return exact;
    if (DIR* d = ::opendir(base.empty() ? "." : base.c_str())) {
        while (dirent* e = ::readdir(d)) {
            // The first case-blind match in readdir order is used.
            if (::strcasecmp(e->d_name, leaf.c_str()) == 0) {
                std::string found = base.empty() ? e->d_name : base + "/" + e->d_name;
                ::closedir(d);
                return found;
            }
        }
        ::closedir(d);
    }
    // When nothing matches, the exact spelling is returned, so a caller creating the file uses the
    // name it gave.
    return exact;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string AbsolutePath(const std::string& path) {
    char buf[PATH_MAX];
    // realpath needs the path to exist. Otherwise an absolute path comes back as given, and a
    // relative one is joined to the working directory without resolving "..".
    if (::realpath(path.c_str(), buf)) return buf;
    if (!path.empty() && path[0] == '/') return path;
    if (::getcwd(buf, sizeof buf)) return std::string(buf) + "/" + path;
    return path;
}

}  // namespace core
