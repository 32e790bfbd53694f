// The simulated camera's scene and its capture window.
#include "sim/camera/SimulatedCamera.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

struct Rock {
    double x, y, radius;
};

// The terrain's rocks, in metres (bottom-left origin).
constexpr Rock kRocks[] = {
    {0.35, 0.30, 0.09}, {1.55, 0.25, 0.07}, {1.70, 1.20, 0.11},
    {0.45, 1.15, 0.06}, {1.05, 1.30, 0.05}, {0.90, 0.20, 0.04},
};

struct Bgr {
    std::uint8_t b, g, r;
};

// Ground: light sand with a dark band across the middle of the terrain.
Bgr Ground(double x, double y) {
    const bool dark = y > 0.6 && y < 0.9 && x > 0.2 && x < 1.8;
    if (dark) return {40, 52, 70};
    const int ripple = static_cast<int>(8 * std::sin(x * 23.0) * std::cos(y * 17.0));
    return {static_cast<std::uint8_t>(120 + ripple), static_cast<std::uint8_t>(165 + ripple),
            static_cast<std::uint8_t>(200 + ripple)};
}

// The rover as seen from above: a 0.24 x 0.16 m body with a bright front.
bool RoverAt(const RoverPose& pose, double x, double y, Bgr& colour) {
    const double dx = x - pose.x, dy = y - pose.y;
    const double c = std::cos(pose.heading), s = std::sin(pose.heading);
    const double along = dx * c + dy * s;
    const double across = -dx * s + dy * c;
    if (std::fabs(along) > 0.12 || std::fabs(across) > 0.08) return false;
    if (along > 0.07)
        colour = {20, 220, 250};  // yellow nose
    else if (std::fabs(across) > 0.06)
        colour = {30, 30, 30};  // wheels
    else
        colour = {40, 40, 210};  // red body
    return true;
}

// Kept in a loop of its own over restrict pointers so that the compiler can vectorise it.
void AddNoise(const std::uint8_t* __restrict in, const std::int8_t* __restrict noise,
              std::uint8_t* __restrict out, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const int v = in[i] + noise[i];
        out[i] = static_cast<std::uint8_t>(std::min(255, std::max(0, v)));
    }
}

class SimulatedCaptureWindow final : public platform::CaptureWindow {
public:
    SimulatedCaptureWindow(int driverIndex, RoverPoseSource pose)
        : driverIndex_(driverIndex), pose_(std::move(pose)) {
        format_.width = 320;
        format_.height = 240;
        format_.bitCount = 24;
        format_.imageSize = 320 * 240 * 3;
    }

    bool Connect(int driver) override {
        connected_ = driver == driverIndex_;
        return connected_;
    }
    void Disconnect() override { connected_ = false; }
    bool IsConnected() const override { return connected_; }
    std::string DriverName() const override { return connected_ ? kSimulatedCameraName : ""; }
    bool GetFormat(platform::VideoFormat& format) const override {
        if (!connected_) return false;
        format = format_;
        return true;
    }
    bool SetFormat(const platform::VideoFormat& format) override {
        if (!connected_) return false;
        if (format.bitCount != 8 && format.bitCount != 12 && format.bitCount != 24) return false;
        format_.width = std::clamp(format.width, 16, 640) & ~1;
        format_.height = std::clamp(format.height, 16, 480) & ~1;
        format_.bitCount = format.bitCount;
        format_.planes = 1;
        format_.imageSize =
            static_cast<std::uint32_t>(format_.width * format_.height * format_.bitCount / 8);
        return true;
    }
    bool GetCapabilities(platform::CaptureCapabilities& caps) const override {
        caps = {};
        return connected_;
    }
    bool Grab(const platform::FrameCallback& onFrame) override {
        if (!connected_) return false;
        const int w = format_.width, h = format_.height;
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
        // The terrain is still: it is drawn once per size, and each frame adds noise to it.
        if (terrainWidth_ != w || terrainHeight_ != h) {
            RenderTerrain(w, h, terrain_);
            terrainWidth_ = w;
            terrainHeight_ = h;
            noise_.resize(bytes + kNoiseSpread);
            for (auto& n : noise_)
                n = static_cast<std::int8_t>(static_cast<int>(random_() % 7) - 3);
        }
        const std::int8_t* noise = noise_.data() + random_() % kNoiseSpread;
        bgr_.resize(bytes);
        AddNoise(terrain_.data(), noise, bgr_.data(), bytes);
        DrawRover(pose_ ? pose_() : RoverPose{}, w, h, bgr_);
        Encode();
        onFrame(frame_.data(), frame_.size());
        return true;
    }
    void ShowPreview(bool) override {}
    void Move(int, int, int, int) override {}

private:
    // Turns the rendered BGR picture into the negotiated format.
    void Encode() {
        const int w = format_.width, h = format_.height, pixels = w * h;
        if (format_.bitCount == 24) {
            frame_.swap(bgr_);
            return;
        }
        auto luma = [](const std::uint8_t* p) {
            return static_cast<std::uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
        };
        if (format_.bitCount == 8) {
            frame_.resize(pixels);
            for (int i = 0; i < pixels; ++i) frame_[i] = luma(&bgr_[3 * i]);
            return;
        }
        // Planar 4:2:0, top-down: Y, then U, then V at quarter size.
        frame_.assign(pixels + 2 * (pixels / 4), 128);
        std::uint8_t* u = frame_.data() + pixels;
        std::uint8_t* v = u + pixels / 4;
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* src = &bgr_[static_cast<std::size_t>(h - 1 - row) * w * 3];
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 3 * x;
                frame_[row * w + x] = luma(p);
                if ((row & 1) == 0 && (x & 1) == 0) {
                    const int b = p[0], g = p[1], r = p[2];
                    const int ci = (row / 2) * (w / 2) + x / 2;
                    u[ci] = static_cast<std::uint8_t>(
                        std::clamp(((-43 * r - 85 * g + 128 * b) >> 8) + 128, 0, 255));
                    v[ci] = static_cast<std::uint8_t>(
                        std::clamp(((128 * r - 107 * g - 21 * b) >> 8) + 128, 0, 255));
                }
            }
        }
    }

    int driverIndex_;
    RoverPoseSource pose_;
    bool connected_ = false;
    platform::VideoFormat format_;
    static constexpr std::size_t kNoiseSpread = 4096;
    std::vector<std::uint8_t> terrain_, bgr_, frame_;
    int terrainWidth_ = 0, terrainHeight_ = 0;
    std::vector<std::int8_t> noise_;
    std::minstd_rand random_{12345};
};

}  // namespace

void RenderTerrain(int width, int height, std::vector<std::uint8_t>& bgr) {
    bgr.resize(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        // Bottom-up: the first row in memory is the bottom of the picture, y = 0.
        const double y = (row + 0.5) * kTerrainHeightM / height;
        std::uint8_t* out = &bgr[static_cast<std::size_t>(row) * width * 3];
        for (int col = 0; col < width; ++col) {
            const double x = (col + 0.5) * kTerrainWidthM / width;
            Bgr c = Ground(x, y);
            for (const Rock& rock : kRocks) {
                const double d = std::hypot(x - rock.x, y - rock.y);
                if (d < rock.radius) {
                    const auto shade = static_cast<std::uint8_t>(90 + 60 * (1 - d / rock.radius));
                    c = {shade, shade, static_cast<std::uint8_t>(shade + 10)};
                }
            }
            out[3 * col] = c.b;
            out[3 * col + 1] = c.g;
            out[3 * col + 2] = c.r;
        }
    }
}

void DrawRover(const RoverPose& pose, int width, int height, std::vector<std::uint8_t>& bgr) {
    // Only the pixels within reach of the rover's half-diagonal are looked at.
    constexpr double kReach = 0.15;
    const double px = width / kTerrainWidthM, py = height / kTerrainHeightM;
    const int col0 = std::max(0, static_cast<int>((pose.x - kReach) * px));
    const int col1 = std::min(width - 1, static_cast<int>((pose.x + kReach) * px) + 1);
    const int row0 = std::max(0, static_cast<int>((pose.y - kReach) * py));
    const int row1 = std::min(height - 1, static_cast<int>((pose.y + kReach) * py) + 1);
    for (int row = row0; row <= row1; ++row) {
        const double y = (row + 0.5) / py;
        for (int col = col0; col <= col1; ++col) {
            Bgr c;
            if (!RoverAt(pose, (col + 0.5) / px, y, c)) continue;
            std::uint8_t* p = &bgr[(static_cast<std::size_t>(row) * width + col) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

void RenderScene(const RoverPose& pose, int width, int height, std::vector<std::uint8_t>& bgr) {
    RenderTerrain(width, height, bgr);
    DrawRover(pose, width, height, bgr);
}

SimulatedCameraService::SimulatedCameraService(int driverIndex, RoverPoseSource pose)
    : driverIndex_(driverIndex), pose_(std::move(pose)) {}

bool SimulatedCameraService::DescribeDriver(int n, platform::CaptureDriverInfo& info) {
    if (n != driverIndex_) return false;
    info = {kSimulatedCameraName, kSimulatedCameraVersion};
    return true;
}

std::unique_ptr<platform::CaptureWindow> SimulatedCameraService::CreateWindow(int, int, int, int) {
    return std::make_unique<SimulatedCaptureWindow>(driverIndex_, pose_);
}

}  // namespace sim
