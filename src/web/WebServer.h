// The station's HTTP/1.0 server: the listening socket watched on the main thread, 100
// connection slots with a worker thread each, one request per connection, and housekeeping.
// A worker reads without the RequestMutex, dispatches under it and sends after releasing it,
// so a slow client never holds up the others.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Profile.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "web/ServerState.h"

namespace web {

class WebServer {
public:
    struct Services {
        platform::EventLoop& loop;
        platform::Clock& clock;
        core::Profile& profile;
        ErrorSink error;             // shows a box captioned "SandPiper"
        std::function<void()> quit;  // the orderly shutdown
    };

    WebServer(Services services, std::string rootDir);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Reads the settings, builds the tag table, loads the page files and listens. False after
    // the message.
    bool StartWebServer();
    void StopWebServer();
    // Main thread, every 6 s: frees stale slots, expires silent sessions, writes changed logs.
    void ConnectionHousekeeping();
    // The port actually listened on (for help addresses).
    int Port() const { return port_; }
    ServerState& State() { return state_; }

private:
    void OnAcceptReady();
    // The slot's thread: one ConnectionWorker for every connection the slot is given.
    void SlotWorker(WebConnection& c);
    void ConnectionWorker(WebConnection& c);
    // 1 when the request is complete, 0 when the connection was given up.
    int ProcessRead(WebConnection& c);
    void SendToConnection(WebConnection& c);
    void ShutdownConnection(WebConnection& c);
    void CloseConnection(WebConnection& c);
    void AfterWorker(WebConnection& c);
    bool SiteRefused(const std::string& address) const;
    bool LoadPageFileSet();

    Services s_;
    ServerState state_;
    std::mutex requestMutex_;
    std::array<WebConnection, kConnectionSlots> slots_;
    platform::Socket listener_;
    int listenWatch_ = -1;
    int port_ = 0;
    bool running_ = false;
};

// The port the station's web server listens on, 0 when it does not run. Help addresses are
// formed with it.
int ListeningPort();

}  // namespace web
