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

// Web driving on the main thread's drive settings. Every call from a worker runs on the main
// thread; the moves themselves are timed here until the rover subsystem takes them over.
class StationDrive final : public web::DriveTarget {
public:
    StationDrive(Application& application, platform::EventLoop& loop, platform::Clock& clock)
        : app_(application), loop_(loop), clock_(clock) {}

    web::DriveValues GetDriveValues() override {
        web::DriveValues v;
        OnMain([&] {
            const auto& s = app_.Settings();
            v = {s.distance, s.angle, s.power};
        });
        return v;
    }
    void SetDriveValues(const web::DriveValues& v) override {
        OnMain([&] {
            auto& s = app_.Settings();
            s.distance = v.distance;
            s.angle = v.angle;
            s.power = v.power;
        });
    }
    void ApplyPowerLevel() override {}
    void StartMove(int moveCode) override {
        OnMain([&] {
            const auto& s = app_.Settings();
            current_ = moveCode;
            const int seconds = moveCode == 1 || moveCode == 2   ? s.distance
                                : moveCode == 3 || moveCode == 4 ? s.angle
                                                                 : 0;
            moveEnds_ = clock_.NowSeconds() + seconds;
            core::Log().Trace("web move " + std::to_string(moveCode) + " for " +
                              std::to_string(seconds) + " s");
        });
    }
    int CurrentMove() override {
        int move = 0;
        OnMain([&] {
            if (current_ != 0 && clock_.NowSeconds() > moveEnds_) current_ = 0;
            move = current_;
        });
        return move;
    }
    std::vector<std::string> ProgramNames() override { return {}; }
    int CurrentProgram() override { return -1; }
    void SetCurrentProgram(int) override {}
    int PictureSize() override {
        int size = 0;
        OnMain([&] { size = pictureSize_; });
        return size;
    }
    void SetPictureSize(int size) override {
        OnMain([&] { pictureSize_ = size; });
    }

private:
    template <typename Fn>
    void OnMain(Fn&& fn) {
        loop_.InvokeAndWait(fn);
    }

    Application& app_;
    platform::EventLoop& loop_;
    platform::Clock& clock_;
    int current_ = 0;
    std::time_t moveEnds_ = 0;
    int pictureSize_ = 0;
};

class StationWeb final : public WebWiring {
public:
    StationWeb(Application& application, Services services, web::DriveTarget* roverDrive)
        : app_(application),
          s_(services),
          drive_(application, services.loop, services.clock),
          roverDrive_(roverDrive) {}

    bool Start() {
        web::WebServer::Services ws{
            s_.loop, s_.clock, s_.profile,
            [this](const std::string& text) {
                // Boxes belong to the main thread; a worker waits for the operator's answer.
                s_.loop.InvokeAndWait(
                    [&] { app_.MessageBox(text, "SandPiper", platform::Icon::Error); });
            },
            [loop = &s_.loop] {
                loop->Post([] {
                    if (core::TheAppHost()) core::TheAppHost()->Quit();
                });
            }};
        server_ = std::make_unique<web::WebServer>(ws, app_.InstallDir());
        server_->State().drive = roverDrive_ ? roverDrive_ : &drive_;
        server_->State().pictures = pictures_;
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
    void SetPictureSource(web::PictureSource* pictures) override { pictures_ = pictures; }

private:
    Application& app_;
    Services s_;
    StationDrive drive_;
    web::DriveTarget* roverDrive_;
    web::PictureSource* pictures_ = nullptr;
    std::unique_ptr<web::WebServer> server_;
};

}  // namespace

std::unique_ptr<WebWiring> WireWeb(Application& application, Services services,
                                   web::DriveTarget* roverDrive) {
    auto wiring = std::make_unique<StationWeb>(application, services, roverDrive);
    Hooks& hooks = application.GetHooks();
    StationWeb* w = wiring.get();
    hooks.startWebServer = [w] { return w->Start(); };
    hooks.stopWebServer = [w] { w->Stop(); };
    hooks.tick[static_cast<std::size_t>(TickStep::Housekeeping)] = [w] {
        w->Housekeeping();
        return true;
    };
    return wiring;
}

int AddWebUserFromCommandLine(const CommandLine& cl) {
    if (::isatty(STDIN_FILENO)) std::cerr << "Password for " << cl.addUser << ": ";
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    core::Profile profile(cl.profilePath);
    const std::string failure = web::AddUser(profile, cl.addUser, cl.addUserLevel, password);
    if (!failure.empty()) {
        std::cerr << "sandpiper: cannot add user " << cl.addUser << ": " << failure << "\n";
        return 1;
    }
    std::cout << "User " << cl.addUser << " added with level " << cl.addUserLevel << "\n";
    return 0;
}

}  // namespace app
