// Starts desktop handlers as child processes with an argument vector; no shell ever sees the
// text, so a URL cannot become a command.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Shell.h"

extern char** environ;

namespace platform {
namespace {

// Spawns argv and leaves it running; a detached waiter reaps it so that no zombie remains.
bool SpawnDetached(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return false;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

bool PosixShell::Open(const std::string& urlOrPath) {
    if (urlOrPath.empty() || urlOrPath[0] == '-') return false;
    return SpawnDetached({"xdg-open", urlOrPath});
}

bool PosixShell::StartBrowser(const std::string& url) {
    if (url.empty() || url[0] == '-') return false;
    if (const char* browser = std::getenv("BROWSER"); browser && *browser) {
        // $BROWSER may hold a colon-separated list; the first usable entry wins.
        std::string list = browser;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            std::string cmd =
                list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!cmd.empty() && SpawnDetached({cmd, url})) return true;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return Open(url);
}

}  // namespace platform
