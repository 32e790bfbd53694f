// The three camera families the station knows by their driver's name.
#pragma once

#include <string>

namespace imaging {

enum CameraKindBit : int { GreyQuickCam = 1, ColorQuickCam = 2, VisionPpc2 = 4 };

inline constexpr char kUnknownCameraLine1[] = "WARNING: Your camera is not fully supported.";
inline constexpr char kUnknownCameraLine2[] = "The brightness, contrast, and white balance bars";
inline constexpr char kUnknownCameraLine3[] = "will not work.";

// The kind bit for a driver name; 0 for any other camera (or no name).
int DetectCameraKind(const std::string& driverName);

}  // namespace imaging
