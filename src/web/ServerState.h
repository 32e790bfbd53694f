// What request handling works on: the settings, the page files, the tag table, the sessions and
// the connection slot of the request. Pages are built into the slot's response, which the
// worker sends after it has released the RequestMutex.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Profile.h"
#include "platform/Clock.h"
#include "web/DriveTarget.h"
#include "web/MemoryFile.h"
#include "web/ServerSettings.h"
#include "web/Sessions.h"
#include "web/Templates.h"

namespace web {

enum class ConnectionState {
    Free = 0,
    Accepted = 1,
    Reading = 2,
    Complete = 3,
    Lingering = 5,
    Closing = 6
};

inline constexpr int kConnectionSlots = 100;
// The slot's request buffer holds 19999 bytes and a NUL.
inline constexpr int kRequestBufferSize = 20000;
inline constexpr int kResponseBufferSize = 230400;

struct WebConnection {
    int number = 0;
    std::string peerAddress;
    std::atomic<bool> peerClosed{false};
    std::atomic<ConnectionState> state{ConnectionState::Free};
    int session = -1;
    std::atomic<int> fd{-1};
    std::string request;
    std::string response;
    std::atomic<std::time_t> lastActivity{0};
    int watch = -1;
    // The slot's worker thread lives as long as the server and takes one connection at a time.
    std::thread worker;
    std::mutex workLock;
    std::condition_variable workReady;
    bool hasWork = false;   // guarded by workLock
    bool stopping = false;  // guarded by workLock
    bool busy = false;      // main thread: from accept until the worker has handed the slot back
};

struct ServerState {
    ServerState(core::Profile& p, platform::Clock& c, ErrorSink e)
        : profile(p), clock(c), error(std::move(e)) {}

    core::Profile& profile;
    platform::Clock& clock;
    ErrorSink error;
    ServerSettings settings;
    ServerPaths paths;
    TagTable tags;
    std::array<std::unique_ptr<MemoryFile>, kPageFileCount> files;
    // The session table and the login queue are shared by workers and housekeeping.
    std::mutex sessionLock;
    SessionTable sessions;
    // Changed only by request workers under the RequestMutex.
    std::uint32_t linkCounter = 0;
    std::mutex staticFileLock;
    std::mutex frameThreeLock;
    DriveTarget* drive = nullptr;
    PictureSource* pictures = nullptr;

    MemoryFile& File(PageFile f) { return *files[static_cast<int>(f)]; }
    const std::string& PathOf(PageFile f) const { return paths.Of(f); }
    void Fail(const std::string& text) const {
        if (error) error(text);
    }
};

}  // namespace web
