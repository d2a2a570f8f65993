// The cue block: the four lines of one cue, its number, its timing line, the recording
// date-time and the empty line that closes it, as the text one subtitle file receives, and where
// the fields stand in it that change from one cue to the next. Both programs make their blocks
// here; the playlist writer then patches the digits that change (subtitle/cue_runs.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cues/cue_timeline.hpp"
#include "cues/recording_clock.hpp"
#include "output/out_stream.hpp"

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

// One file's block from its timeline as it stands (any start and end, its next number) and a
// date-time text of at most kMaxDateTimeLength characters. The PlayItem writer makes its blocks
// with it, and so can writers whose cues are not whole seconds.
void formatBlockText(FileCue& file, const char* dateTime, std::size_t dateTimeLength);

// One file's block into its stream.
inline void putBlock(OutStream& stream, const CueBlockText& text) {
    std::memcpy(reserveCopies(stream, 1, text.length, kBlockCopy), text.bytes, kBlockCopy);
    commit(stream, text.length);
}

} // namespace datesrt
