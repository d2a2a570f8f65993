// Writes the seed corpus of fuzz_clip: small clips of the test clip writer, of both packet
// sizes, with B-frames, sound, a PTS wrap, split messages, undated frames and a cut last packet;
// and clips that reach further: 40 frames (past the reorder window of 32), 4,200 runs (past the
// 4,096 kept in memory, into the scratch file), two recordings joined end to end, a byte lost,
// junk before the first packet.
//   make_clip_seeds CACHE-DIRECTORY OUTPUT-DIRECTORY   (ffmpeg's encodes go into the cache)
#include "clip_writer.hpp"

#include <cstdio>
#include <fstream>
#include <string>

using namespace datesrt::test;

namespace {

void save(const std::filesystem::path& dir, const std::string& name, const ClipBytes& bytes) {
    // Truncation lets a second run replace an older seed of the same name instead of leaving its
    // tail behind.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Gives each entry a date one second after the one before it, so neighbouring entries never share
// a date. A count of 3 from 00:00:01 yields 00:00:01, 00:00:02 and 00:00:03; a count of 0 yields
// an empty list.
std::vector<std::optional<ClipDate>> everyFrame(std::size_t count, ClipDate date) {
    std::vector<std::optional<ClipDate>> dates;
    for (std::size_t i = 0; i < count; ++i) {
        dates.emplace_back(date);
        date = nextSecond(date);
    }
    return dates;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_clip_seeds CACHE-DIRECTORY OUTPUT-DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path cache = argv[1];
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);

    ClipFrame tiny;
    tiny.accessUnit = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x01, 0x88, 0x84};
    tiny.sei = dateSei({2021, 12, 31, 23, 59, 59});
    MuxOptions plain;
    plain.bdav = false;
    save(out, "three_packets.mts", muxClip({tiny}, {}));
    save(out, "three_packets_plain.ts", muxClip({tiny}, plain));

    const auto video = encodeTestVideo(cache, {.frames = 8, .bFrames = true});
    const auto audio = encodeTestAudio(cache, 3);
    if (!video || !audio) {
        std::fprintf(stderr, "make_clip_seeds: ffmpeg could not make the test video\n");
        return 1;
    }
    std::vector<std::optional<ClipDate>> dates =
        everyFrame(video->frames.size(), {2024, 2, 29, 0, 0, 1});
    MuxOptions wrap;
    wrap.firstPts = (std::uint64_t{1} << 33) - 4000;
    wrap.audioFrames = *audio;
    save(out, "bframes_sound_wrap.mts", muxClip(datedFrames(*video, dates), wrap));

    dates[0].reset();
    dates[1].reset();
    std::vector<ClipFrame> split = datedFrames(*video, dates);
    for (std::size_t i = 0; i < split.size(); ++i) {
        split[i].splitInsideSei = 12 + 3 * i;
    }
    save(out, "undated_split_plain.ts", muxClip(split, plain));
    ClipBytes cut = muxClip(split, {});
    cut.resize(cut.size() - 50);
    save(out, "cut_last_packet.mts", cut);

    const auto forty = encodeTestVideo(cache, {.frames = 40, .bFrames = true});
    if (!forty) {
        std::fprintf(stderr, "make_clip_seeds: ffmpeg could not make the test video\n");
        return 1;
    }
    const std::vector<ClipFrame> fortyFrames =
        datedFrames(*forty, everyFrame(forty->frames.size(), {2021, 1, 17, 17, 33, 17}));
    MuxOptions withSound;
    withSound.audioFrames = *audio;
    save(out, "forty_frames.mts", muxClip(fortyFrames, withSound));
    ClipBytes joined = muxClip(datedFrames(*video, dates), {});
    const ClipBytes second = muxClip(fortyFrames, {});
    joined.insert(joined.end(), second.begin(), second.end());
    save(out, "joined.mts", joined);
    MuxLayout layout;
    ClipBytes lost = muxClip(fortyFrames, plain, &layout);
    lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(layout.frameStart[20] + 100));
    lost.insert(lost.begin(), 10, 0x47);
    save(out, "lost_byte_junk_before.ts", lost);

    // One 188-byte packet a frame, a new date-time each: a run each.
    std::vector<ClipFrame> many;
    ClipDate date{2021, 12, 31, 22, 0, 0};
    for (std::int64_t i = 0; i < 4200; ++i) {
        ClipFrame frame = tiny;
        frame.pts = frame.dts = i * 3600;
        frame.sei = dateSei(date);
        many.push_back(frame);
        date = nextSecond(date);
    }
    save(out, "many_runs.ts", muxClip(many, plain));
    return 0;
}
