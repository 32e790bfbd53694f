// Camera kind detection from the capture driver's name.
#include "imaging/CameraKind.h"

namespace imaging {

int DetectCameraKind(const std::string& name) {
    // The colour driver's name contains the grey one's, so it is tested first.
    if (name.find("Color QuickCam video capture driver") != std::string::npos) return ColorQuickCam;
    if (name.find("QuickCam video capture driver") != std::string::npos) return GreyQuickCam;
    if (name.find("Vision PPC2") != std::string::npos) return VisionPpc2;
    return 0;
}

}  // namespace imaging
