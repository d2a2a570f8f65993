// Writes the README's example clip with the test clip writer: two seconds of 25 frames with
// B-frames, AC-3 sound 80 ms ahead of the picture and the camcorder's PGS stream, in 192-byte
// packets, dated as a camcorder whose clock was 0.36 s into 2021/01/17 17:33:17 at the first
// frame, so that its clock passes three seconds. Built and run only on request (.ci/docs.sh):
// ffmpeg encodes the picture and the sound into CACHE-DIR, and the clip is made from them by our
// own muxer, so that its timestamps, and what datesrt-clip writes for it, are the same on every
// machine.
#include "clip_writer.hpp"
#include "save_clip.hpp"

#include <cstdio>

namespace {

using namespace datesrt::test;

constexpr std::int64_t kClockAhead = 32400; // 0.36 s in 90 kHz ticks

std::optional<ClipBytes> exampleClip(const std::filesystem::path& cacheDir) {
    const std::optional<EncodedVideo> video =
        encodeTestVideo(cacheDir, {.frames = 50, .bFrames = true});
    const std::optional<std::vector<ClipBytes>> audio = encodeTestAudio(cacheDir, 70);
    if (!video || !audio) {
        return std::nullopt;
    }
    MuxOptions mux;
    mux.audioFrames = *audio;
    return muxClip(datedFrames(*video, datesByPts(*video, {}, kClockAhead)), mux);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_readme_clip OUTPUT.MTS CACHE-DIR\n");
        return 2;
    }
    const std::optional<ClipBytes> clip = exampleClip(argv[2]);
    return saveClip("make_readme_clip", argv[1], clip);
}
