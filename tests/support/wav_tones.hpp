#pragma once
// Reading back what the speaker played: a WAV file's samples, and the tones
// in them, each a run of square wave with its frequency measured by
// counting zero crossings.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace keel::testing {

struct Tone {
    double start, seconds;  // from the start of the file
    double hz;
};

// The 16-bit mono samples of a WAV file the recorder wrote (its header is
// 44 bytes), empty when it is not one.
inline std::vector<std::int16_t> wav_samples(const std::string& path, std::uint32_t* rate = nullptr) {
    std::ifstream f(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return {};
    if (rate) *rate = b[24] | b[25] << 8 | b[26] << 16 | static_cast<std::uint32_t>(b[27]) << 24;
    std::vector<std::int16_t> s;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
    return s;
}

// The runs of sound, split where the signal rests (is 0) for longer than
// `gap` seconds; each tone's frequency is its sign changes over twice its
// length.
inline std::vector<Tone> tones(const std::vector<std::int16_t>& s, double rate = 44100, double gap = 0.005) {
    std::vector<Tone> out;
    const auto gap_samples = static_cast<std::size_t>(gap * rate);
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) ++i;
        if (i == s.size()) break;
        std::size_t start = i, last = i, crossings = 0;
        int sign = s[i] > 0 ? 1 : -1;
        std::size_t first_cross = 0, last_cross = 0;
        for (; i < s.size(); ++i) {
            if (s[i] == 0) {
                if (i - last > gap_samples) break;
                continue;
            }
            last = i;
            const int now = s[i] > 0 ? 1 : -1;
            if (now != sign) {
                if (!crossings) first_cross = i;
                last_cross = i;
                ++crossings;
                sign = now;
            }
        }
        const double hz = crossings > 1 ? (crossings - 1) / 2.0 / ((last_cross - first_cross) / rate) : 0;
        out.push_back(Tone{start / rate, (last + 1 - start) / rate, hz});
        i = last + 1;
    }
    return out;
}

}  // namespace keel::testing
