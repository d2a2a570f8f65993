// The cue block: the four lines of one cue, its number, its timing line, the recording
// date-time and the empty line that closes it. Every cue goes to "playlist.srt" and to the
// PlayItem's own subtitle file, so a CueBlock keeps the next cue of both: the numbers it shows
// and, for each file, the block as the text that file receives. From one cue to the next only a
// few digits change, so advancing rewrites those digits instead of formatting the whole block.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"
#include "subtitle/cue_timeline.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {

// The longest block: a number of eleven characters ("-2147483648"), times with ten-digit hours
// on both sides of the arrow, a date-time of out-of-range fields, and the four line ends.
inline constexpr std::size_t kMaxCueBlock = kMaxCueNumberLine + kMaxTimingLine + kMaxCueText;

// Where the fields of one "HH:MM:SS,mmm" stand in a block's text, as formatCueBlock wrote them:
// the first digit of the hours (two or more of them), the minutes' two and the seconds' two.
struct CueTimeDigits {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
};

// One file's block as text, and where the digits stand that change from cue to cue. Its room
// is that of the stream's short copy: the writer's runs copy a block as a fixed 64 or
// kMaxShortCopy bytes, and copyShort, for the other blocks, stays inside it too.
static_assert(kMaxCueBlock <= kMaxShortCopy);
struct CueBlockText {
    char bytes[kMaxShortCopy] = {};
    std::uint8_t length = 0;
    std::uint8_t lastDigit = 0; // the cue number's last digit
    CueTimeDigits start;        // the timing line's start
    CueTimeDigits end;          // and its end
    std::uint8_t dateTime = 0;  // the date-time text; two line ends follow it
};

// The next cue of both subtitle files. Its texts are first made by beginPlayItem (or
// formatCueBlock) and from then on kept in step with its numbers by advanceCue and shortenCue.
struct CueBlock {
    CueTimeline playlist = freshTimeline(); // "playlist.srt": runs on across PlayItems
    CueTimeline item = freshTimeline();     // the PlayItem's own file: starts at zero
    RecordingClock clock;                   // both files show the same date-time
    CueBlockText playlistText;
    CueBlockText itemText;
};

// Formats both texts from the numbers.
void formatCueBlock(CueBlock& cue);

// One file's block from any timeline: its next number, its start and end, and a date-time text
// of at most kMaxDateTimeLength characters. For writers whose cues are not the whole seconds of
// a PlayItem (a clip's own dates).
void formatBlockText(CueBlockText& text, const CueTimeline& timeline, const char* dateTime,
                     std::size_t dateTimeLength);

// To the next whole-second cue: both cue numbers up by one, both timelines stepped, the clock
// one second on, and both texts with them. The cue before was a whole second too: after a
// shortened cue the PlayItem ends, and the next one begins with beginPlayItem.
void advanceCue(CueBlock& cue);

// One copy of each file's block into its stream.
inline void putCueBlocks(const CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt) {
    put(playlistSrt, cue.playlistText.bytes, cue.playlistText.length);
    put(itemSrt, cue.itemText.bytes, cue.itemText.length);
}

// `count` whole-second cues into the two streams, each followed by advanceCue: the loop lives
// with advanceCue so that its common step is inlined into it.
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count);

// The first cue of a PlayItem: its own timeline from zero, the clock loaded from its scene. The
// playlist timeline goes on from where the last PlayItem left it.
inline void beginPlayItem(CueBlock& cue, const RecordingClock& clock) {
    cue.item = freshTimeline();
    cue.clock = clock;
    formatCueBlock(cue);
}

// Cuts the next cue short to `r` milliseconds (1 to 999) from its start: a PlayItem's last cue.
// On the playlist timeline the start's milliseconds take part, so the end can pass into the
// next second; the item timeline's start is a whole second, so its end has `r` milliseconds.
inline void shortenCue(CueBlock& cue, std::uint32_t r) {
    assert(r > 0 && r < 1000);
    cue.playlist.end = cue.playlist.start;
    addMilliseconds(cue.playlist.end, r);
    cue.item.end = cue.item.start;
    addMilliseconds(cue.item.end, r);
    formatCueBlock(cue);
}

// The numbers that advanceCue moves on, without the texts: after a PlayItem's shortened last
// cue, whose texts the next beginPlayItem makes afresh.
inline void stepCueNumbers(CueBlock& cue) {
    // The cue numbers wrap like the signed 32-bit numbers they are.
    for (CueTimeline* timeline : {&cue.playlist, &cue.item}) {
        timeline->nextNumber =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(timeline->nextNumber) + 1u);
        stepTimeline(*timeline);
    }
    advanceOneSecond(cue.clock);
}

} // namespace datesrt
