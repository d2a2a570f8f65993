// The typical playlist that the case tables change in one place each: two PlayItems of 3.5 s
// and 2 s whose scenes were recorded on 2008/09/10 at 14:24:20 and 15:00:00, and what a run over
// it must write. The reader's tests and the whole-run tests start from the same bytes.
#pragma once

#include "playlist_writer.hpp"
#include "srt_text.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace datesrt::test {

inline constexpr const char* kDateA = "2008/09/10 14:24:20";
inline constexpr const char* kDateB = "2008/09/10 15:00:00";
inline const SceneDesc kSceneA = datedScene(2008, 9, 10, 14, 24, 20);
inline const SceneDesc kSceneB = datedScene(2008, 9, 10, 15, 0, 0);

inline PlaylistDesc typicalPlaylist() {
    PlaylistDesc desc;
    desc.items = {playItem("00000", 3500), playItem("00001", 2000)};
    desc.scenes = {kSceneA, kSceneB};
    return desc;
}

// One PlayItem as a passing run takes it: its clip name, its duration as the reader computes it
// from IN and OUT, and the recording time of its scene as the console prints it.
struct PlayItemRun {
    std::string clip;
    std::uint32_t durationMs;
    std::string date;
    // How far into a second of its recording the PlayItem starts: 0 unless it continues one.
    std::uint16_t carriedMs = 0;
};

// What a passing run writes: a console line pair for each PlayItem, in file order, and every
// file by name with its bytes.
struct RunOutput {
    std::vector<PlayItemRun> items;
    std::map<std::string, std::string> files;
};

// The typical run, its two clips named `first` and `second`: six cues in "playlist.srt", the
// second clip's starting at 3.5 s, and four and two cues in the item files, starting at zero.
inline RunOutput typicalRun(const std::string& first = "00000",
                            const std::string& second = "00001") {
    return {
        {{first, 3500, kDateA}, {second, 2000, kDateB}},
        {
            {"playlist.srt", srt({
                                 {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                 {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"},
                                 {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
                                 {4, "00:00:03,000 --> 00:00:03,500", "2008/09/10 14:24:23"},
                                 {5, "00:00:03,500 --> 00:00:04,500", "2008/09/10 15:00:00"},
                                 {6, "00:00:04,500 --> 00:00:05,500", "2008/09/10 15:00:01"},
                             })},
            {first + ".srt", srt({
                                 {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                 {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"},
                                 {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
                                 {4, "00:00:03,000 --> 00:00:03,500", "2008/09/10 14:24:23"},
                             })},
            {second + ".srt", srt({
                                  {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 15:00:00"},
                                  {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"},
                              })},
        },
    };
}

// A run over one PlayItem: "playlist.srt" and the item file hold the same cues.
inline RunOutput oneItemRun(const std::string& clip, std::uint32_t durationMs,
                            const std::string& date, std::initializer_list<Cue> cues) {
    return {{{clip, durationMs, date}}, {{"playlist.srt", srt(cues)}, {clip + ".srt", srt(cues)}}};
}

} // namespace datesrt::test
