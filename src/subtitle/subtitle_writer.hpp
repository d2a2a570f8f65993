// Writes "playlist.srt" and one subtitle file per PlayItem from the PlayItems' records: one cue
// for each second of the PlayItem's recording, each showing the recording clock. The driver
// walks the PlayItems, prints their console lines and hands each record to the writer.
#pragma once

#include "datesrt/records.hpp"
#include "output/out_stream.hpp"
#include "subtitle/cue_runs.hpp"

namespace datesrt {

inline constexpr char kPlaylistSrtName[] = "playlist.srt";

// Both subtitle files and the next cue: "playlist.srt" and its timeline run on across the
// PlayItems, the item file and its timeline start afresh with each.
struct SubtitleWriter {
    OutStream playlistSrt;
    OutStream itemSrt; // the current PlayItem's file, open while its cues are written
    CueBlock cue;
};

// Creates or truncates "playlist.srt" in the current directory. False when it cannot be opened.
bool openPlaylistSrt(SubtitleWriter& writer);

// Creates or truncates the PlayItem's file `name`. False when it cannot be opened; nothing of it
// is open then.
bool openItemSrt(SubtitleWriter& writer, const char* name);

// The PlayItem's cues into both files. Each cue ends where the recording's clock turns the
// second: a PlayItem that starts part-way into a second of its recording leads with a cue to
// the end of that second; then whole-second cues, and a last, shorter one for what is left over.
void writePlayItemCues(SubtitleWriter& writer, const PlayItemRecord& item);

// Flushes and closes the item file. False when a write or the close failed.
bool closeItemSrt(SubtitleWriter& writer);

// Whether a write of "playlist.srt" has failed so far.
inline bool playlistSrtFailed(const SubtitleWriter& writer) {
    return writer.playlistSrt.failed;
}

// Flushes and closes "playlist.srt". False when a write or the close failed.
bool closePlaylistSrt(SubtitleWriter& writer);

} // namespace datesrt
