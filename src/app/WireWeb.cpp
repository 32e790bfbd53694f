// The web server's place in the program.
#include "app/WireWeb.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "core/AppHost.h"
#include "core/OperatorLog.h"
#include "web/Passwords.h"
#include "web/WebServer.h"

namespace app {
namespace {

class StationWeb final : public WebWiring {
public:
    StationWeb(Application& application, Services services, web::DriveTarget* roverDrive,
               web::PictureSource* pictures)
        : app_(application), s_(services), roverDrive_(roverDrive), pictures_(pictures) {}

    // Builds the server's services, including an error-box callback and a quit callback. It then
    // attaches the drive and picture targets, which may be null, before starting the server.
    bool Start() {
        web::WebServer::Services ws{
            s_.loop, s_.clock, s_.profile,
            [this](const std::string& text) {
                // Boxes belong to the main thread; a worker waits for the operator's answer.
                s_.loop.InvokeAndWait(
                    [&] { app_.MessageBox(text, "SandPiper", platform::Icon::Error); });
            },
            [loop = &s_.loop] {
                // Quit is posted so it runs on the main thread. The host is looked up when the
                // task runs; if there is none, nothing happens.
                loop->Post([] {
                    if (core::TheAppHost()) core::TheAppHost()->Quit();
                });
            }};
        server_ = std::make_unique<web::WebServer>(ws, app_.InstallDir());
        server_->State().drive = roverDrive_;
        server_->State().pictures = pictures_;
        // On failure nothing is logged here and the hook reports false.
        if (!server_->StartWebServer()) return false;
        core::Log().Write("Web server listening on port " + std::to_string(server_->Port()));
        return true;
    }
    void Stop() {
        if (server_) server_->StopWebServer();
    }
    void Housekeeping() {
        if (server_) server_->ConnectionHousekeeping();
    }

private:
    Application& app_;
    Services s_;
    web::DriveTarget* roverDrive_;
    web::PictureSource* pictures_;
    std::unique_ptr<web::WebServer> server_;
};

}  // namespace

std::unique_ptr<WebWiring> WireWeb(Application& application, Services services,
                                   web::DriveTarget* roverDrive, web::PictureSource* pictures) {
    // The hooks keep a raw pointer to the wiring, so the returned object must stay alive while the
    // hooks can run.
    auto wiring = std::make_unique<StationWeb>(application, services, roverDrive, pictures);
    Hooks& hooks = application.GetHooks();
    StationWeb* w = wiring.get();
    hooks.startWebServer = [w] { return w->Start(); };
    hooks.stopWebServer = [w] { w->Stop(); };
    hooks.Tick(TickStep::Housekeeping) = [w] {
        w->Housekeeping();
        return true;
    };
    return wiring;
}

int AddWebUserFromCommandLine(const CommandLine& cl) {
    // The prompt goes to stderr, and only when stdin is a terminal. A piped password therefore
    // gets no prompt, and stdout keeps only the result line.
    if (::isatty(STDIN_FILENO)) std::cerr << "Password for " << cl.addUser << ": ";
    std::string password;
    std::getline(std::cin, password);
    // A trailing carriage return is dropped, so "secret\r" becomes "secret".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    core::Profile profile(cl.profilePath);
    const std::string failure = web::AddUser(profile, cl.addUser, cl.addUserLevel, password);
    if (!failure.empty()) {
        std::cerr << "sandpiper: cannot add user " << cl.addUser << ": " << failure << "\n";
        // Returns exit status 1 with the reason from AddUser; success returns 0.
        return 1;
    }
    std::cout << "User " << cl.addUser << " added with level " << cl.addUserLevel << "\n";
    return 0;
}

}  // namespace app
