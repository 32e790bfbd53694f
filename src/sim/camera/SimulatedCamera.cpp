// The simulated camera's scene and its capture window.
#include "sim/camera/SimulatedCamera.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

struct Bgr {
    std::uint8_t b, g, r;
};

// The ground's colour for the world's brightness there: sand, dark soil, or rock.
Bgr Ground(const World* world, double x, double y) {
    // Without a world the ground is plain sand. Brightness 0.8 draws sand, 0.2 dark soil and 0.5
    // rock, which are the three levels World::GroundAt returns.
    const double light = world ? world->GroundAt(x, y) : 0.8;
    // The ripple is at most 8 levels either way, truncated towards zero. It is added to both sand
    // and rock.
    const int ripple = static_cast<int>(8 * std::sin(x * 23.0) * std::cos(y * 17.0));
    if (light >= 0.7)
        return {static_cast<std::uint8_t>(120 + ripple), static_cast<std::uint8_t>(165 + ripple),
                static_cast<std::uint8_t>(200 + ripple)};
    if (light <= 0.3) return {40, 52, 70};
    // Rocks: shaded towards their upper left, as if lit from there.
    const auto shade = static_cast<std::uint8_t>(110 + 10 * std::sin(3 * x + 5 * y) + ripple);
    return {shade, shade, static_cast<std::uint8_t>(shade + 10)};
}

// The rover as seen from above: a round red body with a yellow nose and two black wheels.
bool RoverAt(const Pose& pose, double x, double y, double c, double s, Bgr& colour) {
    // Turns the pixel offset into the rover's frame using the precomputed cosine and sine of the
    // heading: along points forward and across points to the rover's left.
    const double dx = x - pose.x, dy = y - pose.y;
    const double along = dx * c + dy * s;
    const double across = -dx * s + dy * c;
    const double r = World::kRoverRadius;
    if (std::fabs(across) > r || std::fabs(along) > r) return false;
    // Wheels are the strips in the outer 2 cm on either side, within 3.5 cm fore and aft. They are
    // drawn even where they stick out of the round body.
    const bool wheel = std::fabs(across) > r - 0.02 && std::fabs(along) < 0.035;
    if (wheel) {
        colour = {30, 30, 30};
        return true;
    }
    if (along * along + across * across > (r - 0.02) * (r - 0.02)) return false;
    // The front 3 cm of the body, where along exceeds r - 0.05 = 0.03 m, is the nose.
    colour = along > r - 0.05 ? Bgr{20, 220, 250} : Bgr{40, 40, 210};
    return true;
}

// Kept in a loop of its own over restrict pointers so that the compiler can vectorise it.
void AddNoise(const std::uint8_t* __restrict in, const std::int8_t* __restrict noise,
              std::uint8_t* __restrict out, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        // Each sum is clamped to 0..255, so noise of -3..3 cannot wrap a very dark or very bright
        // byte.
        const int v = in[i] + noise[i];
        out[i] = static_cast<std::uint8_t>(std::min(255, std::max(0, v)));
    }
}

class SimulatedCaptureWindow final : public platform::CaptureWindow {
public:
    SimulatedCaptureWindow(int driverIndex, WorldSource world)
        : driverIndex_(driverIndex), world_(std::move(world)) {
        format_.width = 320;
        format_.height = 240;
        format_.bitCount = 24;
        format_.imageSize = 320 * 240 * 3;
    }

    bool Connect(int driver) override {
        // Only the driver index this window was made for connects; any other index leaves it
        // disconnected.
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
        // Only 8, 12 and 24 bits are accepted. Sizes are clamped to 16..640 by 16..480 and rounded
        // down to even, as the quarter-size chroma planes need. For example, 333 x 500 at 12 bits
        // gives 332 x 480 and imageSize 239040.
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
        World* world = world_ ? world_() : nullptr;
        if (terrainWidth_ != w || terrainHeight_ != h || terrainWorld_ != world) {
            RenderTerrain(world, w, h, terrain_);
            terrainWidth_ = w;
            terrainHeight_ = h;
            terrainWorld_ = world;
            // The noise buffer holds kNoiseSpread values beyond one frame, so any start offset
            // below 4096 still leaves a full frame of noise to read. Each value is -3..3.
            noise_.resize(bytes + kNoiseSpread);
            for (auto& n : noise_)
                n = static_cast<std::int8_t>(static_cast<int>(random_() % 7) - 3);
        }
        // Each frame reads the same noise from a different offset, so the grain shifts between
        // frames without drawing new random numbers per byte.
        const std::int8_t* noise = noise_.data() + random_() % kNoiseSpread;
        bgr_.resize(bytes);
        AddNoise(terrain_.data(), noise, bgr_.data(), bytes);
        // The rover is drawn after the noise, so it has no grain and shows the pose of this
        // moment.
        if (world) DrawRover(world->PoseNow(), w, h, bgr_);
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
            // Integer luma with weights 29, 150 and 77 for B, G and R, which sum to 256; white
            // 255,255,255 therefore gives 255.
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
            // Rows are read from the bottom of bgr_ upwards, because the BGR picture is bottom-up
            // while this format is top-down.
            const std::uint8_t* src = &bgr_[static_cast<std::size_t>(h - 1 - row) * w * 3];
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 3 * x;
                frame_[row * w + x] = luma(p);
                // Each 2 x 2 block takes its chroma from its top-left pixel alone, not from an
                // average.
                if ((row & 1) == 0 && (x & 1) == 0) {
                    const int b = p[0], g = p[1], r = p[2];
                    const int ci = (row / 2) * (w / 2) + x / 2;
                    // Both chroma weight sets sum to zero, so any grey gives exactly 128 in U and
                    // in V.
                    u[ci] = static_cast<std::uint8_t>(
                        std::clamp(((-43 * r - 85 * g + 128 * b) >> 8) + 128, 0, 255));
                    v[ci] = static_cast<std::uint8_t>(
                        std::clamp(((128 * r - 107 * g - 21 * b) >> 8) + 128, 0, 255));
                }
            }
        }
    }

    int driverIndex_;
    WorldSource world_;
    bool connected_ = false;
    platform::VideoFormat format_;
    static constexpr std::size_t kNoiseSpread = 4096;
    std::vector<std::uint8_t> terrain_, bgr_, frame_;
    int terrainWidth_ = 0, terrainHeight_ = 0;
    const World* terrainWorld_ = nullptr;
    std::vector<std::int8_t> noise_;
    // A fixed seed, so the noise sequence is the same in every run.
    std::minstd_rand random_{12345};
};

}  // namespace

void RenderTerrain(const World* world, int width, int height, std::vector<std::uint8_t>& bgr) {
    // Each row is sampled at its middle; for example, height 240 puts row 0 at y = 0.5 * 1.5 / 240
    // = 0.003125 m.
    bgr.resize(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        // Bottom-up: the first row in memory is the bottom of the picture, y = 0.
        const double y = (row + 0.5) * World::kHeight / height;
        std::uint8_t* out = &bgr[static_cast<std::size_t>(row) * width * 3];
        for (int col = 0; col < width; ++col) {
            const Bgr c = Ground(world, (col + 0.5) * World::kWidth / width, y);
            out[3 * col] = c.b;
            out[3 * col + 1] = c.g;
            out[3 * col + 2] = c.r;
        }
    }
}

void DrawRover(const Pose& pose, int width, int height, std::vector<std::uint8_t>& bgr) {
    // Only the pixels within reach of the rover are looked at.
    const double reach = World::kRoverRadius * 1.5;
    // Pixels per metre on each axis; for example, 320 x 240 gives 160 on both.
    const double px = width / World::kWidth, py = height / World::kHeight;
    // Only a box reaching 1.5 rover radii from the centre is scanned, clipped to the picture, so a
    // rover near an edge draws only its visible part.
    const int col0 = std::max(0, static_cast<int>((pose.x - reach) * px));
    const int col1 = std::min(width - 1, static_cast<int>((pose.x + reach) * px) + 1);
    const int row0 = std::max(0, static_cast<int>((pose.y - reach) * py));
    const int row1 = std::min(height - 1, static_cast<int>((pose.y + reach) * py) + 1);
    const double c = std::cos(pose.heading), s = std::sin(pose.heading);
    for (int row = row0; row <= row1; ++row) {
        const double y = (row + 0.5) / py;
        for (int col = col0; col <= col1; ++col) {
            Bgr colour;
            if (!RoverAt(pose, (col + 0.5) / px, y, c, s, colour)) continue;
            std::uint8_t* p = &bgr[(static_cast<std::size_t>(row) * width + col) * 3];
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
        }
    }
}

SimulatedCameraService::SimulatedCameraService(int driverIndex, WorldSource world)
    : driverIndex_(driverIndex), world_(std::move(world)) {}

bool SimulatedCameraService::DescribeDriver(int n, platform::CaptureDriverInfo& info) {
    if (n != driverIndex_) return false;
    info = {kSimulatedCameraName, kSimulatedCameraVersion};
    return true;
}

// Position and size are ignored; every window shares the service's driver index and world source.
std::unique_ptr<platform::CaptureWindow> SimulatedCameraService::CreateWindow(int, int, int, int) {
    return std::make_unique<SimulatedCaptureWindow>(driverIndex_, world_);
}

}  // namespace sim
