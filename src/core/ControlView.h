// The control window as the rest of the program sees it. The windowed program implements it
// with Qt widgets; headless, HeadlessControlView does nothing and always succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

// A camera frame for the panel's picture area: rows bottom-up without padding, 24-bit BGR or
// 8-bit grey.
struct PreviewFrame {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
};

class ControlView {
public:
    virtual ~ControlView() = default;

    // Start-up, in the order the application calls them.
    // Sizes the window to a client area of w x h and centres it; false when impossible.
    virtual bool SetClientSize(int w, int h) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Chooses the window font (small on a large-font screen); false when no font can be made.
    virtual bool ChooseFont() = 0;
    virtual void CreateChildControls() = 0;
    virtual void ShowChildControls() = 0;
    // The panel bitmaps are in bitmapDir and have been checked; the view loads what it draws.
    virtual void UsePanel(const std::string& bitmapDir, bool earthSite) = 0;
    virtual void PaintFullPanel() = 0;
    // The Communication Center list.
    virtual void ClearMessages() = 0;
    virtual void AppendMessage(const std::string& line) = 0;

    // The window itself.
    virtual void Show() = 0;
    virtual void Hide() = 0;

    // Main tick: stopwatch, descriptions under the mouse and slider tracking.
    virtual void TrackInput() = 0;
    // Main tick: paints changed elements; false when a bitmap it needs is missing.
    virtual bool Paint() = 0;

    // The capture window's preview: the frame just grabbed, drawn in the picture area (small:
    // 160 x 120 at 240,156; else 318 x 240 at 161,96). Without a window there is nothing to draw.
    virtual void ShowPreview(const PreviewFrame& frame, bool small) {}
    virtual void HidePreview() {}
};

class HeadlessControlView : public ControlView {
public:
    bool SetClientSize(int, int) override { return true; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    bool ChooseFont() override { return true; }
    void CreateChildControls() override {}
    void ShowChildControls() override {}
    void UsePanel(const std::string&, bool) override {}
    void PaintFullPanel() override {}
    void ClearMessages() override { messages_.clear(); }
    void AppendMessage(const std::string& line) override { messages_.push_back(line); }
    void Show() override {}
    void Hide() override {}
    void TrackInput() override {}
    bool Paint() override { return true; }

    const std::string& Caption() const { return caption_; }
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    std::string caption_;
    std::vector<std::string> messages_;
};

}  // namespace core
