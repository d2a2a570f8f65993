// The playlist writer's cues. Every cue goes to "playlist.srt" and to the PlayItem's own
// subtitle file, so a CueBlock keeps the next cue of both: for each file its numbers and the
// block as the text that file receives. From one cue to the next only a few digits change, so a
// step rewrites those digits instead of formatting the whole block.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cues/cue_block.hpp"
#include "cues/cue_timeline.hpp"
#include "cues/recording_clock.hpp"
#include "output/out_stream.hpp"

namespace datesrt {

// The next cue of both subtitle files. Its texts are first made by beginPlayItem (or
// formatCueBlock) and from then on kept in step with its numbers.
struct CueBlock {
    FileCue playlist;     // "playlist.srt": runs on across PlayItems
    FileCue item;         // the PlayItem's own file: starts at zero
    RecordingClock clock; // both files show the same date-time
};

// The most whole-second steps that change only the last two digits of each number (a run of
// putWholeSecondCues): the timing line's end stands at a second of 1 to 59 after a step, and the
// run ends before it carries.
inline constexpr std::uint32_t kMaxRunSteps = 58;

// Formats both texts from the numbers.
void formatCueBlock(CueBlock& cue);

inline void putCueBlocks(const CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt) {
    putBlock(playlistSrt, cue.playlist.text);
    putBlock(itemSrt, cue.item.text);
}

// `count` whole-second cues into the two streams, the block left at the cue after the last. The
// texts are in step with the numbers: made by beginPlayItem or formatCueBlock, or kept by the
// steps before.
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count);

// The first cue of a PlayItem: its own timeline from zero, the clock loaded from its scene. The
// playlist timeline goes on from where the last PlayItem left it.
inline void beginPlayItem(CueBlock& cue, const RecordingClock& clock) {
    cue.item.timeline = freshTimeline();
    cue.clock = clock;
    formatCueBlock(cue);
}

// Cuts the next cue short to `r` milliseconds (1 to 999) from its start: a PlayItem's lead cue
// or its last. The start's milliseconds take part, so the end can pass into the next second.
inline void shortenCue(CueBlock& cue, std::uint32_t r) {
    assert(r > 0 && r < 1000);
    for (FileCue* file : {&cue.playlist, &cue.item}) {
        file->timeline.end = file->timeline.start;
        addMilliseconds(file->timeline.end, r);
    }
    formatCueBlock(cue);
}

// The numbers of the next cue, without the texts: after a PlayItem's shortened last cue, whose
// texts the next beginPlayItem makes afresh.
inline void stepCueNumbers(CueBlock& cue) {
    for (FileCue* file : {&cue.playlist, &cue.item}) {
        CueTimeline& timeline = file->timeline;
        timeline.nextNumber = cueNumberAfter(timeline.nextNumber, 1);
        stepTimeline(timeline);
    }
    advanceOneSecond(cue.clock);
}

} // namespace datesrt
