// Grab + convert + encode of a 320 x 240 frame from the simulated camera, as the web picture
// does it. "--scene FILE" writes the frame the benchmark encodes as a PPM (for tjbench).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>

#include "imaging/StationPicture.h"
#include "platform/Clock.h"
#include "sim/camera/SimulatedCamera.h"

namespace {

// Each iteration grabs one frame through the window's callback, hands it to the picture as a Large
// frame, then encodes it while the picture is locked, so the timed loop covers grab, conversion
// and JPEG encoding together.
void GrabConvertEncode(benchmark::State& state) {
    platform::ManualClock clock;
    sim::World world(clock);
    sim::SimulatedCameraService camera(0, [&world] { return &world; });
    auto window = camera.CreateWindow(161, 96, 318, 240);
    window->Connect(0);
    platform::VideoFormat format;
    // The format is read once, after Connect, and is reused for every frame that arrives in the
    // loop.
    window->GetFormat(format);
    imaging::StationPicture picture;
    // Allocation happens once, outside the timed loop, so it is not part of the measured time.
    picture.Allocate();
    const core::JpegSettings jpeg;
    std::size_t bytes = 0;
    for (auto _ : state) {
        window->Grab([&](const std::uint8_t* data, std::size_t n) {
            picture.FrameArrived(format, imaging::Large, data, n);
        });
        // The ImageUse holds the lock until the end of the iteration, covering both the encode and
        // the length read.
        imaging::ImageUse use(picture.Lock());
        picture.EncodeCurrentFrame(true, jpeg);
        bytes = picture.JpegLength();
        benchmark::DoNotOptimize(bytes);
    }
    // kIsRate divides the iteration count by the elapsed time; for example, 500 iterations in 2 s
    // report 250 frames per second.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Only the size of the last encoded frame is reported.
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(GrabConvertEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A grabbed frame (noise included) as a top-down PPM.
bool WriteScene(const char* path) {
    platform::ManualClock clock;
    sim::World world(clock);
    sim::SimulatedCameraService camera(0, [&world] { return &world; });
    auto window = camera.CreateWindow(161, 96, 318, 240);
    window->Connect(0);
    std::vector<std::uint8_t> bgr;
    window->Grab([&](const std::uint8_t* data, std::size_t n) { bgr.assign(data, data + n); });
    // The grab must deliver exactly 320 * 240 * 3 = 230400 bytes. Any other size returns false
    // before the output file is opened.
    if (bgr.size() != 320u * 240 * 3) return false;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n320 240\n255\n";
    // Rows are written from the last buffer row to the first, because PPM stores the top row first
    // and the buffer holds its rows in the opposite order.
    for (int row = 239; row >= 0; --row)
        for (int x = 0; x < 320; ++x) {
            // Pixels are stored as B, G, R. For row 239, x 0 the offset is 239 * 320 * 3 = 229440,
            // and the three bytes are written reversed as R, G, B.
            const std::uint8_t* p = &bgr[(row * 320 + x) * 3];
            const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]),
                                 static_cast<char>(p[0])};
            out.write(rgb, 3);
        }
    // The stream state reflects both the open and every write, so a failure in either gives exit
    // status 1.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // The scene is written only with exactly two arguments and "--scene" first; in that case no
    // benchmark runs. Any other arguments go to benchmark::Initialize.
    if (argc == 3 && std::strcmp(argv[1], "--scene") == 0) return WriteScene(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
