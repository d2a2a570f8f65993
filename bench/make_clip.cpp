// Writes the clip benchmark's clips: one unit of a camcorder-like clip (1920x1080 at some
// 24 Mb/s, B-frames, AC-3 sound 80 ms ahead, the camcorder's PGS stream, 192-byte packets, an
// MDPM date in every frame), repeated with rising PTS and dates until the clip has at least the
// bytes asked for.
//   make_clip CACHE-DIRECTORY OUTPUT MEGABYTES
#include "clip_writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace datesrt::test;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_clip CACHE-DIRECTORY OUTPUT MEGABYTES\n");
        return 2;
    }
    const std::uint64_t wanted = std::strtoull(argv[3], nullptr, 10) * 1000000;
    // Two seconds at 25 frames a second; the sound covers them.
    constexpr int kFrames = 50;
    const auto video = encodeTestVideo(argv[1], {.frames = kFrames,
                                                 .bFrames = true,
                                                 .size = "1920x1080",
                                                 .kilobitsPerSecond = 24000,
                                                 .noise = true});
    const auto audio = encodeTestAudio(argv[1], 63);
    if (!video || !audio) {
        std::fprintf(stderr, "make_clip: ffmpeg could not make the test clip\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    ClipDate second{2021, 1, 17, 17, 33, 17};
    std::uint64_t written = 0;
    for (std::uint64_t unit = 0; written < wanted; ++unit) {
        std::vector<std::optional<ClipDate>> dates;
        for (const std::int64_t pts : video->pts) {
            dates.push_back(pts < 90000 ? second : nextSecond(second));
        }
        second = nextSecond(nextSecond(second));
        MuxOptions mux;
        mux.firstPts = 900000 + unit * kFrames * 3600;
        mux.audioFrames = *audio;
        mux.audioLead = unit == 0 ? 7200 : 0;
        const ClipBytes bytes = muxClip(datedFrames(*video, dates), mux);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        written += bytes.size();
    }
    out.close();
    return out.good() ? 0 : 1;
}
