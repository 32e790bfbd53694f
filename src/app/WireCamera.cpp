// The camera's place in the program's life.
#include "app/WireCamera.h"

#include "core/AppHost.h"
#include "core/OperatorLog.h"
#include "sim/Simulator.h"

namespace app {
namespace {

// The web server's picture seam over the camera's picture service.
class WebPictures final : public web::PictureSource {
public:
    explicit WebPictures(imaging::PictureService& service) : service_(service) {}
    // Sizes the string to maxBytes so the service can write straight into it, then cuts it to the
    // length the service reports; e.g. with maxBytes 65536 and a 20000-byte JPEG the string ends
    // up holding 20000 bytes.
    Result Grab(std::string& jpeg, std::size_t maxBytes) override {
        jpeg.resize(maxBytes);
        std::size_t length = 0;
        const imaging::WebPicture outcome =
            service_.TakeWebPicture(reinterpret_cast<std::uint8_t*>(jpeg.data()), maxBytes, length);
        jpeg.resize(length);
        // NoCamera, and any outcome the switch does not name, falls through to the final return
        // and is reported as Result::NoCamera.
        switch (outcome) {
            case imaging::WebPicture::Jpeg:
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

}  // namespace
std::unique_ptr<CameraSubsystem> WireCamera(Application& application, const Services& s,
                                            sim::WorldSource simulatedWorld) {
    // The lambdas below hold references to *c and its members. The heap object does not move when
    // the unique_ptr is returned, so they stay valid as long as the returned subsystem lives.
    auto c = std::make_unique<CameraSubsystem>();
    CameraSubsystem& sub = *c;
    // The V4L2 service is added first; the simulated camera, when one is made, is added after it.
    sub.drivers.Add(sub.v4l2);
    const sim::SimulatorSettings simulator = sim::ReadSimulatorSettings(s.profile);
    if (simulator.enabled && simulator.camera) {
        // The simulated camera takes the first index no system camera uses.
        for (int n = 0; n < platform::kCaptureDriverCount; ++n) {
            // For example, with device nodes present for indexes 0 and 1, the simulated camera
            // gets index 2. If every index below kCaptureDriverCount is taken, no simulated camera
            // is made.
            if (platform::DeviceNodeExists(sub.v4l2, n)) continue;
            sub.simulated = std::make_unique<sim::SimulatedCameraService>(n, simulatedWorld);
            sub.drivers.Add(*sub.simulated);
            break;
        }
    }
    sub.camera =
        std::make_unique<imaging::Camera>(sub.drivers, s.profile, sub.picture, s.view, s.clock);
    platform::EventLoop* loop = &s.loop;
    core::ControlView* view = &s.view;
    core::Profile* profile = &s.profile;
    sub.pictures = std::make_unique<imaging::PictureService>(
        s.loop, s.clock, *sub.camera, sub.picture, application.Jpeg(),
        [loop, view](const std::string& warning) {
            core::Log().Write(warning);
            loop->Post([view, warning] { view->AppendMessage(warning); });
        });

    sub.webPictures = std::make_unique<WebPictures>(*sub.pictures);
    // Blocks the caller until the main thread has read the camera's picture size; that read
    // overwrites the Large default.
    sub.getPictureSize = [&sub, loop] {
        int size = imaging::Large;
        loop->InvokeAndWait([&] { size = sub.camera->PictureSize().Local(); });
        return size;
    };
    sub.setPictureSize = [&sub, loop](int size) {
        // Any value other than Small becomes Large, so 5 is treated as Large.
        size = size == imaging::Small ? imaging::Small : imaging::Large;
        loop->InvokeAndWait([&] {
            // An unchanged size does nothing. Before startCamera has made the settings object,
            // only the camera's own value changes; after that, the change goes through the
            // settings.
            if (size == sub.camera->PictureSize().Local()) return;
            if (sub.settings)
                sub.settings->SetPictureSize(size);
            else
                sub.camera->PictureSize().Local() = size;
        });
    };

    Hooks& hooks = application.GetHooks();
    hooks.buildColourTables = [&sub] {
        sub.picture.SetGreyTables(imaging::BuildGreyTables());
        sub.picture.Allocate();
    };
    hooks.allocateFrameHeaders = [&sub] { sub.received.PrepareGreyDisplay(); };
    hooks.startCamera = [&sub, &application, profile] {
        // VendorFiles is made first because the settings object takes a reference to it. Its
        // folder comes from the profile's VendorDir, with the installation folder also passed in.
        sub.vendorFiles =
            std::make_unique<imaging::VendorFiles>(imaging::VendorFiles::FolderFromProfile(
                profile->GetString(core::kDriverSection, "VendorDir", ""),
                application.InstallDir()));
        sub.settings =
            std::make_unique<imaging::CameraSettings>(*sub.camera, *sub.vendorFiles, sub.picture);
        sub.settings->CameraStartUp();
        sub.camera->ReadCaptureTime();
    };
    // A recordPictureSettings hook set earlier is kept. This one records nothing until startCamera
    // has made the settings.
    if (!hooks.recordPictureSettings) {
        hooks.recordPictureSettings = [&sub] {
            if (sub.settings) sub.settings->RecordRequested(0);
        };
    }
    hooks.Tick(TickStep::Camera) = [&sub, &application] {
        imaging::CameraNeeds needs;
        core::AppHost* host = core::TheAppHost();
        // A missing host counts as a hidden window, and an unset siteConnected counts as no site
        // connected.
        needs.windowShown = host && host->IsGuiVisible();
        needs.siteConnected = sub.siteConnected && sub.siteConnected();
        needs.localMode = application.LocalMode();
        sub.camera->Tick(needs);
        return true;
    };
    platform::Clock* clock = &s.clock;
    hooks.stopCamera = [&sub, profile, clock] {
        // Does nothing if the camera was never started.
        if (sub.settings) sub.settings->CameraShutdown(*clock, *profile);
    };
    hooks.releaseJpeg = [&sub] {
        sub.received.ReleaseDecoder();
        sub.picture.Release();
    };
    return c;
}

}  // namespace app
