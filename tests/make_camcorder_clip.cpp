// Writes a clip as an AVCHD camcorder does, with the test clip writer: FRAMES pictures of 25 a
// second with B-frames, each with the camera's MDPM date, AC-3 sound that starts 80 ms before
// the picture and ends after it (its 32 ms frames cover the picture and some more), and the
// camcorder's PGS subtitle stream, in 192-byte packets. The camera's clock was 0.36 s into DATE
// at the first picture, so its second changes amid the clip's frames. For the recipe that joins
// clips dated by datesrt-clip (tests/recipes/recipes.py); ffmpeg encodes the picture and the
// sound into CACHE-DIR.
//   make_camcorder_clip OUTPUT.MTS CACHE-DIR FRAMES YYYY MM DD hh mm ss
#include "clip_writer.hpp"
#include "save_clip.hpp"

#include <cstdio>
#include <cstdlib>

using namespace datesrt::test;

namespace {

constexpr std::int64_t kClockAhead = 32400; // 0.36 s in 90 kHz ticks
constexpr std::int64_t kFrameTicks = 3600;  // 25 pictures a second
constexpr std::int64_t kSoundLead = 7200;   // 80 ms
constexpr std::int64_t kSoundFrameTicks = 2880;

std::optional<ClipBytes> camcorderClip(const char* cacheDir, int frames, const ClipDate& start) {
    const std::optional<EncodedVideo> video =
        encodeTestVideo(cacheDir, {.frames = frames, .bFrames = true});
    // The sound from 80 ms before the first picture to past the end of the last.
    const auto soundFrames =
        static_cast<int>((kSoundLead + frames * kFrameTicks) / kSoundFrameTicks + 2);
    const std::optional<std::vector<ClipBytes>> audio = encodeTestAudio(cacheDir, soundFrames);
    if (!video || !audio) {
        return std::nullopt;
    }
    MuxOptions mux;
    mux.audioFrames = *audio;
    mux.audioLead = kSoundLead;
    return muxClip(datedFrames(*video, datesByPts(*video, start, kClockAhead)), mux);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(
            stderr, "usage: make_camcorder_clip OUTPUT.MTS CACHE-DIR FRAMES YYYY MM DD hh mm ss\n");
        return 2;
    }
    const auto number = [&](int k) {
        return static_cast<unsigned>(std::strtoul(argv[k], nullptr, 10));
    };
    const ClipDate start{number(4), number(5), number(6), number(7), number(8), number(9)};
    const std::optional<ClipBytes> clip =
        camcorderClip(argv[2], static_cast<int>(number(3)), start);
    return saveClip("make_camcorder_clip", argv[1], clip);
}
