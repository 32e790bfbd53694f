// The web server's place in the program.
#include "app/WireWeb.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "core/AppHost.h"
#include "core/OperatorLog.h"
#include "imaging/PictureService.h"
#include "rover/Rover.h"
#include "web/Passwords.h"
#include "web/WebServer.h"

namespace app {
namespace {

// Web driving through the rover's executor. Every call from a worker runs on the main thread,
// where the rover lives.
class StationDrive final : public web::DriveTarget {
public:
    StationDrive(platform::EventLoop& loop, rover::Rover* rover) : loop_(loop), rover_(rover) {}

    web::DriveValues GetDriveValues() override {
        web::DriveValues v;
        OnMain([&] {
            const auto& d = rover_->State().drive.Local();
            v = {d.forwardBackDuration, d.leftRightDuration, rover_->State().PowerLevel(1)};
        });
        return v;
    }
    void SetDriveValues(const web::DriveValues& v) override {
        OnMain([&] {
            auto& d = rover_->State().drive.Local();
            d.forwardBackDuration = v.distance;
            d.leftRightDuration = v.angle;
            rover_->State().SetPowerLevel(1, v.power);
        });
    }
    void ApplyPowerLevel() override {
        OnMain([&] { rover_->ApplyPowerLevel(1); });
    }
    void StartMove(int moveCode) override {
        OnMain([&] { rover_->StartMove(moveCode); });
    }
    int CurrentMove() override {
        int move = 0;
        OnMain([&] { move = rover_->State().currentMove; });
        return move;
    }
    // The user programs join here once they are loaded at start-up.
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
        if (rover_) loop_.InvokeAndWait(fn);
    }

    platform::EventLoop& loop_;
    rover::Rover* rover_;
    int pictureSize_ = 0;
};

// The camera picture for "~image", from the camera's picture service.
class StationPictures final : public web::PictureSource {
public:
    explicit StationPictures(imaging::PictureService& service) : service_(service) {}

    Result Grab(std::string& jpeg, std::size_t maxBytes) override {
        std::vector<std::uint8_t> buffer(maxBytes);
        std::size_t length = 0;
        switch (service_.TakeWebPicture(buffer.data(), buffer.size(), length)) {
            case imaging::WebPicture::Jpeg:
                jpeg.assign(reinterpret_cast<const char*>(buffer.data()), length);
                return Result::Picture;
            case imaging::WebPicture::NoImage:
                return Result::NoPicture;
            case imaging::WebPicture::NoCamera:
                break;
        }
        return Result::NoCamera;
    }

private:
    imaging::PictureService& service_;
};

class StationWeb final : public WebWiring {
public:
    StationWeb(Application& application, Services services, rover::Rover* rover,
               imaging::PictureService* pictures)
        : app_(application), s_(services), drive_(services.loop, rover) {
        if (pictures) pictures_ = std::make_unique<StationPictures>(*pictures);
    }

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
        server_->State().drive = &drive_;
        server_->State().pictures = pictures_.get();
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
    StationDrive drive_;
    std::unique_ptr<StationPictures> pictures_;
    std::unique_ptr<web::WebServer> server_;
};

}  // namespace

std::unique_ptr<WebWiring> WireWeb(Application& application, Services services, rover::Rover* rover,
                                   imaging::PictureService* pictures) {
    auto wiring = std::make_unique<StationWeb>(application, services, rover, pictures);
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
