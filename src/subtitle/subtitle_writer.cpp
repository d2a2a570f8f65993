#include "subtitle/subtitle_writer.hpp"

#include <algorithm>

namespace datesrt {

namespace {

// Both subtitle files' stream buffers, "playlist.srt" and the current PlayItem's file, in static
// storage whose pages are touched only as far as a stream uses them (out_stream.hpp). Large
// files want large writes, most of all on ext4.
constexpr std::size_t kStreamBufferSize = kLargeWrite + kLargeWriteRoom;
struct StreamBuffers {
    char playlistSrt[kStreamBufferSize];
    char itemSrt[kStreamBufferSize];
};
StreamBuffers streamBuffers;

// A cue shorter than a second, from the next cue's start: the lead cue of a PlayItem that
// continues its recording part-way into a second, or the last of a PlayItem. It shows the
// second that a whole cue there would have shown; the timelines go on from its end, a second
// further on. Only the numbers move on: the texts are made afresh before the next cue.
void writeShortCue(SubtitleWriter& writer, std::uint32_t ms) {
    shortenCue(writer.cue, ms);
    putCueBlocks(writer.cue, writer.playlistSrt, writer.itemSrt);
    stepCueNumbers(writer.cue);
}

} // namespace

bool openPlaylistSrt(SubtitleWriter& writer) {
    return openOutStream(writer.playlistSrt, kPlaylistSrtName, streamBuffers.playlistSrt,
                         kStreamBufferSize);
}

bool openItemSrt(SubtitleWriter& writer, const char* name) {
    return openOutStream(writer.itemSrt, name, streamBuffers.itemSrt, kStreamBufferSize);
}

void writePlayItemCues(SubtitleWriter& writer, const PlayItemRecord& item) {
    beginPlayItem(writer.cue, item.start);
    std::uint32_t rest = item.durationMs;
    if (item.carriedMs != 0 && rest != 0) {
        const std::uint32_t lead = std::min(1000u - item.carriedMs, rest);
        writeShortCue(writer, lead);
        rest -= lead;
        if (rest >= 1000) {
            formatCueBlock(writer.cue);
        }
    }
    putWholeSecondCues(writer.cue, writer.playlistSrt, writer.itemSrt, rest / 1000);
    if (rest % 1000 != 0) {
        writeShortCue(writer, rest % 1000);
    }
}

bool closeItemSrt(SubtitleWriter& writer) {
    return closeOutStream(writer.itemSrt);
}

bool closePlaylistSrt(SubtitleWriter& writer) {
    return closeOutStream(writer.playlistSrt);
}

} // namespace datesrt
