// Writes the program's two sound clips as 16-bit mono PCM WAV files:
//   make_sounds <folder>  ->  <folder>/click.wav, <folder>/ding2.wav
// The click is a short, dry tick; the bell a soft struck bell with a few inharmonic partials
// that fade out. Both are computed here, so the sounds live in the repository as text.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;

struct Partial {
    double frequency;  // Hz
    double amplitude;  // relative
    double decay;      // 1/s
};

void putLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

bool writeWav(const std::string& path, const std::vector<double>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);               // format chunk size
    putLe(out, 1, 2);                // PCM
    putLe(out, 1, 2);                // mono
    putLe(out, kSampleRate, 4);      // sample rate
    putLe(out, kSampleRate * 2, 4);  // bytes per second
    putLe(out, 2, 2);                // bytes per frame
    putLe(out, 16, 2);               // bits per sample
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (double s : samples) {
        const double clipped = std::clamp(s, -1.0, 1.0);
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0));
        putLe(out, static_cast<std::uint16_t>(value), 2);
    }
    return static_cast<bool>(out);
}

// Sum of decaying sine partials, with a short fade-in against a hard edge and a fade-out at
// the end, scaled to `peak`.
std::vector<double> partials(const std::vector<Partial>& parts, double seconds, double attack,
                             double peak) {
    const auto count = static_cast<std::size_t>(seconds * kSampleRate);
    std::vector<double> samples(count);
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double s = 0;
        for (const Partial& p : parts) {
            s += p.amplitude * std::exp(-p.decay * t) *
                 std::sin(2 * std::numbers::pi * p.frequency * t);
        }
        const double fadeIn = std::min(1.0, t / attack);
        const double fadeOut = std::min(1.0, (seconds - t) / 0.01);
        samples[i] = s * fadeIn * fadeOut;
        largest = std::max(largest, std::abs(samples[i]));
    }
    if (largest > 0) {
        for (double& s : samples)
            s *= peak / largest;
    }
    return samples;
}

// A dry tick: a 2.2 kHz burst with a trace of noise from a fixed generator, gone in 25 ms.
std::vector<double> click() {
    std::vector<double> samples =
        partials({{2200, 1.0, 260}, {3700, 0.35, 420}}, 0.025, 0.0004, 0.7);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / double(1u << 24)) * 2 - 1;
        const double t = static_cast<double>(i) / kSampleRate;
        samples[i] += 0.15 * noise * std::exp(-900 * t);
    }
    return samples;
}

// A soft bell around 880 Hz: the struck-bell partials (hum, prime, tierce, fifth, nominal)
// fading at different rates over about one and a half seconds.
std::vector<double> bell() {
    const double f = 880;
    return partials({{f * 0.5, 0.35, 1.6},
                     {f, 1.0, 2.4},
                     {f * 1.19, 0.45, 3.2},
                     {f * 1.5, 0.30, 4.0},
                     {f * 2.0, 0.50, 5.0},
                     {f * 2.74, 0.20, 7.0}},
                    1.6, 0.002, 0.6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!writeWav(folder + "/click.wav", click()) || !writeWav(folder + "/ding2.wav", bell())) {
        std::fprintf(stderr, "make_sounds: cannot write the clips into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
