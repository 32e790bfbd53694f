// A capture service for tests: drivers that connect or not, a format the driver adjusts, and
// grabs that succeed or fail on demand.
#pragma once

#include <set>
#include <vector>

#include "platform/CaptureService.h"

namespace imaging::testing {

// A single-plane frame format of w x h at the given bits a pixel.
inline platform::VideoFormat Format(int w, int h, int bits) {
    // The image size is w x h x bits / 8; for example 320 x 240 at 12 bits gives 115200. Fields
    // not set here keep their defaults.
    platform::VideoFormat f;
    f.width = w;
    f.height = h;
    f.bitCount = bits;
    f.imageSize = static_cast<std::uint32_t>(w * h * bits / 8);
    return f;
}

// Every window the fake creates refers to this one state, so tests change drivers, format or grab
// success on the fly and read the counters back.
struct FakeCaptureState {
    // Drivers DescribeDriver reports; Connect only succeeds for those in working.
    std::set<int> present{0};
    std::set<int> working{0};
    std::string name = "Fake camera";
    // Starts as 320 x 240, one plane, 24-bit, 230400 bytes.
    platform::VideoFormat format{320, 240, 1, 24, 320 * 240 * 3};
    bool grabWorks = true;
    // Counts every Grab call, failed ones included.
    int grabs = 0;
    int windowsCreated = 0;
    // Each Connect call's driver number, in call order.
    std::vector<int> connectAttempts;
    // Every byte of a grabbed frame takes this value.
    std::uint8_t fill = 50;
};

class FakeCapture final : public platform::CaptureService {
public:
    FakeCaptureState state;

    bool DescribeDriver(int n, platform::CaptureDriverInfo& info) override {
        if (!state.present.count(n)) return false;
        // Every present driver reports the same name and "1.0", which is why dialog entries end in
        // "Fake camera, 1.0".
        info = {state.name, "1.0"};
        return true;
    }
    // Ignores the position and size, but counts each creation.
    std::unique_ptr<platform::CaptureWindow> CreateWindow(int, int, int, int) override {
        ++state.windowsCreated;
        return std::make_unique<Window>(state);
    }

private:
    // Keeps a reference to the state, so the FakeCapture must outlive its windows. Each window has
    // its own connected flag.
    class Window final : public platform::CaptureWindow {
    public:
        explicit Window(FakeCaptureState& s) : s_(s) {}
        bool Connect(int driver) override {
            s_.connectAttempts.push_back(driver);
            connected_ = s_.working.count(driver) > 0;
            return connected_;
        }
        void Disconnect() override { connected_ = false; }
        bool IsConnected() const override { return connected_; }
        // Only a connected window reports the driver name; otherwise the name is empty.
        std::string DriverName() const override { return connected_ ? s_.name : ""; }
        // Copies the format even when disconnected, but then returns false.
        bool GetFormat(platform::VideoFormat& f) const override {
            f = s_.format;
            return connected_;
        }
        // Stores the requested format unchanged whenever connected.
        bool SetFormat(const platform::VideoFormat& f) override {
            if (!connected_) return false;
            s_.format = f;
            return true;
        }
        bool GetCapabilities(platform::CaptureCapabilities& caps) const override {
            // Capabilities are default-valued whether or not the window is connected.
            caps = {};
            return connected_;
        }
        bool Grab(const platform::FrameCallback& onFrame) override {
            // Counted before the checks, so failed grabs show in the count too.
            ++s_.grabs;
            if (!connected_ || !s_.grabWorks) return false;
            // The frame size follows the current format, e.g. 160 x 120 at 24 bits gives 57600
            // bytes.
            const std::size_t n = static_cast<std::size_t>(s_.format.width) * s_.format.height *
                                  s_.format.bitCount / 8;
            // Kept in a member so the data stays valid for the whole callback.
            frame_.assign(n, s_.fill);
            onFrame(frame_.data(), frame_.size());
            return true;
        }
        void ShowPreview(bool) override {}
        void Move(int, int, int, int) override {}

    private:
        FakeCaptureState& s_;
        bool connected_ = false;
        std::vector<std::uint8_t> frame_;
    };
};

}  // namespace imaging::testing
