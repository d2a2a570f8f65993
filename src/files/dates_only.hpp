// Whether an existing subtitle file holds the dates alone, so that replacing it loses nothing:
// every cue's text is one date-time line as this program and datesrt write it,
// "2021/01/17 17:33:17" (a field out of range takes the digits it needs, up to "16665/165/165
// 165:165:165"). Such a file is one of theirs, left by an earlier run; any other is the user's
// (a translation, subtitles made by hand) and is kept. An empty file holds nothing to lose.
//
// The file is checked as it is read, in pieces of any size, without keeping it: each line is
// one of a cue's three (its number, its timing line "00:00:00,005 --> 00:00:00,491", its
// date-time), blank lines end the cues, and lines end in CR LF or in LF alone (an editor may
// have saved it so). The first line that is none of these settles it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt {

// A larger file is not read and is taken for the user's: past one cue a second for three days.
inline constexpr std::uint64_t kMaxDatesOnlyFile = std::uint64_t{16} << 20;

enum class DatesOnlyStep : std::uint8_t {
    Number, // a cue's number next, or a blank line
    Timing,
    DateTime,
    End,    // the blank line that ends the cue next, or the end of the file
    Failed, // a line that is not in its place: the user's file
};

struct DatesOnlyCheck {
    DatesOnlyStep step = DatesOnlyStep::Number;
    std::uint8_t length = 0; // of the line so far
    char line[64] = {};      // longer than any of the three lines
    bool tooLong = false;    // the line so far did not fit: none of the three
};

// The next `size` bytes of the file.
void feedDatesOnly(DatesOnlyCheck& check, const char* bytes, std::size_t size);

// At the end of the file: whether it held the dates alone.
bool endDatesOnly(DatesOnlyCheck& check);

// Whether the check is settled against the file already: the rest need not be read.
inline bool datesOnlyFailed(const DatesOnlyCheck& check) {
    return check.step == DatesOnlyStep::Failed;
}

} // namespace datesrt
