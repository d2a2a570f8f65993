// The reference build's cue blocks: every block of every file made afresh by one snprintf per
// cue. This file stands in for the library of cue runs (src/subtitle/cue_runs.cpp) and nothing
// else, so the reference program walks the PlayItems, streams its files and steps its numbers
// exactly as datesrt does, and the benchmark shows what keeping the texts and patching their
// digits saves.
#include <cstring>

#include "snprintf_block.hpp"
#include "subtitle/cue_runs.hpp"

namespace datesrt {

namespace {

void formatText(FileCue& file, const RecordingClock& clock) {
    char block[kMaxCueBlock + 1]; // and snprintf's terminator
    const int length = snprintfCueBlock(block, sizeof block, file.timeline, clock);
    std::memcpy(file.text.bytes, block, static_cast<std::size_t>(length));
    file.text.length = static_cast<std::uint8_t>(length);
}

} // namespace

void formatCueBlock(CueBlock& cue) {
    formatText(cue.playlist, cue.clock);
    formatText(cue.item, cue.clock);
}

void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        putCueBlocks(cue, playlistSrt, itemSrt);
        stepCueNumbers(cue);
        formatCueBlock(cue);
    }
}

} // namespace datesrt
