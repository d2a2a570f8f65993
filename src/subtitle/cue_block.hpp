// The cue block: the four lines of one cue, its number, its timing line, the recording
// date-time and the empty line that closes it. Every cue goes to "playlist.srt" and to the
// PlayItem's own subtitle file, so a CueBlock keeps the next cue of both: for each file its
// numbers and the block as the text that file receives. From one cue to the next only a few
// digits change, so a step rewrites those digits instead of formatting the whole block.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "datesrt/records.hpp"
#include "subtitle/cue_timeline.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {

// The longest block: a number of eleven characters ("-2147483648"), times with ten-digit hours
// on both sides of the arrow, a date-time of out-of-range fields, and the four line ends.
inline constexpr std::size_t kMaxCueBlock = kMaxCueNumberLine + kMaxTimingLine + kMaxCueText;

// A block goes out as a copy of this many bytes at most, whatever its length: a fixed copy is a
// few vector moves, where one of the block's length is a call. The bytes past the block's end
// land where the next block goes, or in room the stream gives and does not write.
inline constexpr std::size_t kBlockCopy = 96;
static_assert(kMaxCueBlock <= kBlockCopy);

// Where the fields of one "HH:MM:SS,mmm" stand in a block's text, as it was formatted: the
// first digit of the hours (two or more of them), the minutes' two and the seconds' two.
struct CueTimeDigits {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
};

// One file's block as text, and where the fields stand that change from cue to cue.
struct CueBlockText {
    char bytes[kBlockCopy] = {};
    std::uint8_t length = 0;
    std::uint8_t lastDigit = 0;   // the cue number's last digit
    CueTimeDigits start;          // the timing line's start
    CueTimeDigits end;            // and its end
    std::uint8_t dateTime = 0;    // the date-time text; two line ends follow it
    std::uint8_t clockSecond = 0; // the date-time's last two characters: its second
};

// One file's next cue: its numbers and its block.
struct FileCue {
    CueTimeline timeline = freshTimeline();
    CueBlockText text;
};

// The next cue of both subtitle files. Its texts are first made by beginPlayItem (or
// formatCueBlock) and from then on kept in step with its numbers.
struct CueBlock {
    FileCue playlist;     // "playlist.srt": runs on across PlayItems
    FileCue item;         // the PlayItem's own file: starts at zero
    RecordingClock clock; // both files show the same date-time
};

// Formats both texts from the numbers.
void formatCueBlock(CueBlock& cue);

// One file's block from its timeline as it stands (any start and end, its next number) and a
// date-time text of at most kMaxDateTimeLength characters. The PlayItem writer makes its blocks
// with it, and so can writers whose cues are not whole seconds.
void formatBlockText(FileCue& file, const char* dateTime, std::size_t dateTimeLength);

// One file's block into its stream.
inline void putBlock(OutStream& stream, const CueBlockText& text) {
    std::memcpy(reserve(stream, kBlockCopy), text.bytes, kBlockCopy);
    commit(stream, text.length);
}

inline void putCueBlocks(const CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt) {
    putBlock(playlistSrt, cue.playlist.text);
    putBlock(itemSrt, cue.item.text);
}

// `count` whole-second cues into the two streams, the block left at the cue after the last.
// The cue before was a whole second too: after a shortened cue the PlayItem ends, and the next
// one begins with beginPlayItem.
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count);

// The one step of putWholeSecondCues, for a caller that takes the cues one at a time: both cue
// numbers up by one, both timelines stepped, the clock one second on, and both texts with them.
void advanceCue(CueBlock& cue);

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
    // The cue numbers wrap like the signed 32-bit numbers they are.
    for (FileCue* file : {&cue.playlist, &cue.item}) {
        CueTimeline& timeline = file->timeline;
        timeline.nextNumber =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(timeline.nextNumber) + 1u);
        stepTimeline(timeline);
    }
    advanceOneSecond(cue.clock);
}

} // namespace datesrt
