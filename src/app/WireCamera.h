// Builds the station's camera (the system's V4L2 cameras and, when enabled, the simulated
// camera), its picture and the web picture service, and joins them to the application's
// start-up, main tick and shutdown.
#pragma once

#include <functional>
#include <memory>

#include "app/Application.h"
#include "imaging/Camera.h"
#include "imaging/CameraSettings.h"
#include "imaging/CaptureDriverTable.h"
#include "imaging/PictureService.h"
#include "imaging/ReceivedPicture.h"
#include "imaging/StationPicture.h"
#include "platform/v4l2/V4l2Capture.h"
#include "sim/camera/SimulatedCamera.h"
#include "web/DriveTarget.h"

namespace app {

struct CameraSubsystem {
    platform::V4l2CaptureService v4l2;
    std::unique_ptr<sim::SimulatedCameraService> simulated;
    imaging::CaptureDriverTable drivers;
    imaging::StationPicture picture;
    imaging::ReceivedPicture received;
    std::unique_ptr<imaging::Camera> camera;
    std::unique_ptr<imaging::PictureService> pictures;
    // Made at camera start-up, when the installation folder is known.
    std::unique_ptr<imaging::VendorFiles> vendorFiles;
    std::unique_ptr<imaging::CameraSettings> settings;
    // "~image" of the web server.
    std::unique_ptr<web::PictureSource> webPictures;
    // The station's PictureSize (0 large, 1 small) for the web's zoom choice; callable from any
    // thread (the work runs on the main thread). Setting it adjusts the camera's vendor keys
    // and has the main tick re-create the capture window.
    std::function<int()> getPictureSize;
    std::function<void(int)> setPictureSize;
    // Whether an operator site is connected (the link server answers it once it is built in).
    std::function<bool()> siteConnected;
};

// simulatedWorld gives the simulated rover's world while the simulator runs.
std::unique_ptr<CameraSubsystem> WireCamera(Application& application, const Services& services,
                                            sim::WorldSource simulatedWorld);

}  // namespace app
