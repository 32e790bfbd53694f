// The control window's picture area: the capture window, and the preview drawn in its place,
// sit centred in it.
#pragma once

namespace imaging {

inline constexpr int kPictureAreaLeft = 161;
inline constexpr int kPictureAreaTop = 96;
inline constexpr int kPictureAreaWidth = 318;
inline constexpr int kPictureAreaHeight = 240;

struct AreaPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where a capture window of width x height goes: at most the area's size, a missing width or
// height taken as the small picture's (160 x 120), centred.
constexpr AreaPlace PlaceInPictureArea(int width, int height) {
    if (width > kPictureAreaWidth) width = kPictureAreaWidth;
    if (width < 1) width = 160;
    if (height > kPictureAreaHeight) height = kPictureAreaHeight;
    if (height < 1) height = 120;
    return {(kPictureAreaWidth - width) / 2 + kPictureAreaLeft,
            (kPictureAreaHeight - height) / 2 + kPictureAreaTop, width, height};
}

}  // namespace imaging
