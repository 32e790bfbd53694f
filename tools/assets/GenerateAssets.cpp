// Writes the panel bitmaps (res/) and sounds (sound/) that an installation needs into a folder.
// The artwork is drawn here from simple shapes so that every installation is complete.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fields are kept in red, green, blue order; WriteBmp stores them as blue, green, red.
struct Rgb {
    std::uint8_t r, g, b;
};

const Rgb kNight{32, 32, 92};
const Rgb kGrey{169, 169, 169};
const Rgb kGreen{40, 190, 70};
const Rgb kRed{210, 40, 40};
const Rgb kAmber{230, 160, 30};
const Rgb kSteel{90, 100, 140};
const Rgb kLight{190, 200, 230};

// Put16 and Put32 append values little-endian, the byte order of BMP and WAV headers.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

// A 24-bit bottom-up bitmap whose pixels come from fn(x, y) with y counted from the top.
void WriteBmp(const std::string& path, int w, int h, const std::function<Rgb(int, int)>& fn) {
    // Each pixel row is padded to a multiple of 4 bytes: a width of 19 gives 57 bytes, padded to
    // 60.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // The file size is 54 header bytes (a 14-byte file header plus a 40-byte info header) plus the
    // padded pixel rows.
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, w);
    // A positive height marks a bottom-up bitmap, so rows are stored from the last one (y = h - 1)
    // up to the first.
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 24);
    // Compression 0 means plain pixels; 2835 pixels per metre is about 72 per inch; the two zeros
    // state that no palette is used.
    Put32(b, 0);
    Put32(b, stride * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            Rgb c = fn(x, row);
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
        }
        // The padding bytes after each row are zeros.
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Blends linearly from a at t = 0 to b at t = 1, truncating: Mix(kNight, kSteel, 0.15) gives red
// 32 + 58 * 0.15 = 40.7, stored as 40.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * t); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A framed button face.
void Button(const std::string& path, int w, int h, Rgb face) {
    // Top and left edges are light, bottom and right edges dark, and the face shades towards
    // kNight by up to 40% from top to bottom.
    WriteBmp(path, w, h, [&](int x, int y) {
        if (x == 0 || y == 0) return kLight;
        if (x == w - 1 || y == h - 1) return Rgb{10, 10, 30};
        return Mix(face, kNight, static_cast<double>(y) / h * 0.4);
    });
}

// A bar filled to level/steps.
void Bar(const std::string& path, int w, int h, int level, int steps, Rgb on) {
    // Column x is lit while x * steps < level * w; for connect0 (w 129, level 1, steps 5), columns
    // 0 to 25 are lit, since 25 * 5 = 125 < 129 but 26 * 5 = 130 is not.
    WriteBmp(path, w, h,
             [&](int x, int) { return x * steps < level * w ? on : Mix(kNight, kGrey, 0.2); });
}

// The 640 x 480 panel: a night-blue field with the frames of the panel's areas.
void Panel(const std::string& path, Rgb accent) {
    struct Box {
        int l, t, r, b;
    };
    // The nine boxes lie in three columns that do not overlap, so at most one box matches a pixel.
    const Box boxes[] = {{5, 5, 155, 125},   {5, 130, 155, 240},   {5, 245, 155, 440},
                         {160, 5, 480, 90},  {160, 95, 480, 337},  {160, 340, 480, 479},
                         {485, 5, 635, 170}, {485, 175, 635, 330}, {485, 335, 635, 479}};
    WriteBmp(path, 640, 480, [&](int x, int y) {
        for (const Box& b : boxes) {
            bool inside = x >= b.l && x <= b.r && y >= b.t && y <= b.b;
            bool edge = inside && (x == b.l || x == b.r || y == b.t || y == b.b);
            if (edge) return accent;
            // Inside a box the shade rises from 0.15 towards 0.25 going down; the +1 keeps the
            // fraction below 1.
            if (inside) return Mix(kNight, kSteel, 0.15 + 0.1 * (y - b.t) / (b.b - b.t + 1));
        }
        // Pixels outside every box are darkened 30% towards black.
        return Mix(kNight, Rgb{0, 0, 0}, 0.3);
    });
}

// Writes 8-bit mono PCM at 11025 Hz from (frequency, seconds) notes; a frequency of 0 gives
// silence.
void Wav(const std::string& path, const std::vector<std::pair<double, double>>& notes) {
    const int rate = 11025;
    std::vector<std::uint8_t> samples;
    for (auto [freq, seconds] : notes) {
        int n = static_cast<int>(rate * seconds);
        for (int i = 0; i < n; ++i) {
            // Each note fades in and out linearly over its first and last 10 ms, about 110
            // samples.
            double envelope = std::min(1.0, std::min(i, n - i) / (rate * 0.01));
            double v = freq > 0 ? std::sin(2 * M_PI * freq * i / rate) * envelope * 0.5 : 0.0;
            // 8-bit WAV samples are unsigned around 128; at half amplitude they stay within 64 to
            // 191.
            samples.push_back(static_cast<std::uint8_t>(128 + 127 * v));
        }
    }
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the 4-byte "WAVE" tag, the 24-byte format chunk and the 8-byte data
    // chunk header ahead of the samples.
    Put32(b, 36 + samples.size());
    for (char c : std::string("WAVEfmt ")) b.push_back(c);
    // Format chunk: 16 bytes long, PCM, one channel, the sample rate, the byte rate (equal to the
    // rate at one byte per sample), 1-byte blocks and 8 bits per sample.
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, rate);
    Put32(b, rate);
    Put16(b, 1);
    Put16(b, 8);
    for (char c : std::string("data")) b.push_back(c);
    Put32(b, samples.size());
    b.insert(b.end(), samples.begin(), samples.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string Num(const char* pattern, int i) {
    char buf[32];
    // Formats i into pattern; results longer than 31 characters are cut short.
    std::snprintf(buf, sizeof buf, pattern, i);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    // Any count other than exactly one output folder prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: sandpiper-assets OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    // The mkdir calls below do not check their results, so folders that already exist are simply
    // reused.
    const std::string res = out + "/res/", snd = out + "/sound/";
    ::mkdir(out.c_str(), 0755);
    ::mkdir(res.c_str(), 0755);
    ::mkdir(snd.c_str(), 0755);

    for (int i = 1; i <= 4; ++i) {
        // Four 8 x 8 tiles, each a little lighter than the last, with a lighter stripe on every
        // fourth diagonal.
        Rgb tone = Mix(kNight, kSteel, 0.1 * i);
        WriteBmp(res + Num("pattern%d.bmp", i), 8, 8,
                 [&](int x, int y) { return (x + y) % 4 == 0 ? Mix(tone, kGrey, 0.15) : tone; });
    }
    Panel(res + "dcontrol.bmp", kSteel);
    Panel(res + "econtrol.bmp", kAmber);
    Panel(res + "fcontrol.bmp", kGrey);

    // Each pair writes a steel "_a" face and a light "_b" face of the same size.
    auto pair = [&](const std::string& a, const std::string& b, int w, int h) {
        Button(res + a, w, h, kSteel);
        Button(res + b, w, h, kLight);
    };
    pair("cap_a.bmp", "cap_b.bmp", 44, 47);
    pair("clear_a.bmp", "clear_b.bmp", 32, 21);
    pair("addres_a.bmp", "addres_b.bmp", 19, 26);
    // connect0 to connect4 are filled to 1/5 through 5/5.
    for (int i = 0; i <= 4; ++i) Bar(res + Num("connect%d.bmp", i), 129, 21, i + 1, 5, kAmber);
    for (const char* sw : {"cssw01", "cssw02", "csswgc", "icsw01", "icsw02", "sesw01"}) {
        Button(res + sw + "gr.bmp", 64, 36, kGreen);
        Button(res + sw + "rd.bmp", 64, 36, kRed);
    }
    Button(res + "exit_b.bmp", 45, 38, kLight);
    for (int i = 1; i <= 4; ++i) {
        Bar(res + Num("fu%02d.bmp", i), 109, 26, i, 4, kSteel);
        Bar(res + Num("rl%02d.bmp", i), 109, 26, i, 4, kSteel);
        Bar(res + Num("time%02d.bmp", i), 109, 17, i, 4, kGrey);
    }
    // The level runs from 0 to 10, so the 00 bars are empty and the 10 bars full.
    for (int i = 0; i <= 10; ++i) {
        Bar(res + Num("isbar%02d.bmp", i), 99, 14, i, 10, kGrey);
        Bar(res + Num("tsbar%02d.bmp", i), 99, 17, i, 10, kGreen);
    }
    for (int i = 1; i <= 14; ++i) {
        // Heights grow from 8 to 21 pixels over the fourteen images.
        Button(res + Num("lsbar%02d.bmp", i), 9, 7 + i, kAmber);
        Button(res + Num("lsbarb%02d.bmp", i), 9, 7 + i, kNight);
    }
    pair("touch_a.bmp", "touch_b.bmp", 113, 13);
    pair("local_a.bmp", "local_b.bmp", 64, 21);
    pair("online_a.bmp", "online_b.bmp", 64, 21);
    pair("minus_a.bmp", "minus_b.bmp", 13, 14);
    pair("plus_a.bmp", "plus_b.bmp", 13, 14);
    pair("moveu_a.bmp", "moveu_b.bmp", 50, 41);
    pair("moved_a.bmp", "moved_b.bmp", 50, 41);
    pair("movel_a.bmp", "movel_b.bmp", 39, 55);
    pair("mover_a.bmp", "mover_b.bmp", 39, 55);
    pair("moves_a.bmp", "moves_b.bmp", 50, 43);
    for (int i = 1; i <= 7; ++i) Bar(res + Num("power%02d.bmp", i), 109, 17, i, 7, kAmber);
    pair("prog_a.bmp", "prog_b.bmp", 127, 25);
    pair("resetgca.bmp", "resetgcb.bmp", 94, 19);
    pair("sdwn_a.bmp", "sdwn_b.bmp", 22, 15);
    pair("sup_a.bmp", "sup_b.bmp", 22, 15);
    pair("send_a.bmp", "send_b.bmp", 32, 38);
    pair("sensor_a.bmp", "sensor_b.bmp", 50, 38);
    pair("sres_a.bmp", "sres_b.bmp", 116, 35);
    Button(res + "status_a.bmp", 76, 16, kGreen);
    Button(res + "status_b.bmp", 76, 16, kAmber);
    Button(res + "status_c.bmp", 76, 16, kGrey);
    Button(res + "status_d.bmp", 76, 16, kRed);
    for (int i = 1; i <= 5; ++i) pair(Num("uprog%d_a.bmp", i), Num("uprog%d_b.bmp", i), 24, 28);
    pair("user_a.bmp", "user_b.bmp", 19, 25);

    // Each sound is a short list of tones and pauses in (frequency, seconds) form.
    Wav(snd + "acceptbp.wav", {{880, 0.08}, {1320, 0.08}});
    Wav(snd + "balllock.wav", {{660, 0.05}, {0, 0.03}, {660, 0.05}});
    Wav(snd + "contrlbp.wav", {{1000, 0.05}});
    Wav(snd + "nonet.wav", {{440, 0.15}, {330, 0.25}});
    Wav(snd + "off.wav", {{600, 0.08}, {400, 0.1}});
    Wav(snd + "on.wav", {{400, 0.08}, {600, 0.1}});
    Wav(snd + "ouch.wav", {{220, 0.3}});
    Wav(snd + "teletype.wav", {{1500, 0.02}, {0, 0.04}, {1500, 0.02}, {0, 0.04}, {1500, 0.02}});
    return 0;
}
