// The camera with all it is built on, for tests: a fresh folder holding the profile, the fake
// capture service, a control view, a manual clock and the station's picture.
#pragma once

#include <filesystem>
#include <string>

#include "FakeCapture.h"
#include "core/ControlView.h"
#include "core/Profile.h"
#include "imaging/Camera.h"
#include "platform/Clock.h"
#include "unit/FreshDir.h"

namespace imaging::testing {

template <class View = core::HeadlessControlView>
struct CameraRig {
    explicit CameraRig(const std::string& stem)
        : dir(unit_testing::FreshDir(stem)),
          profile((dir / "sandpiper.ini").string()),
          camera(capture, profile, picture, view, clock) {}
    ~CameraRig() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    FakeCapture capture;
    core::Profile profile;
    View view;
    platform::ManualClock clock;
    StationPicture picture;
    Camera camera;
};

}  // namespace imaging::testing
