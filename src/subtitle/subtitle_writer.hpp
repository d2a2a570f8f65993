// Writes "playlist.srt" and one subtitle file per PlayItem: one cue per whole second of the
// PlayItem, then a shorter cue for the milliseconds left over, each showing the recording clock.
#pragma once

#include <cstdint>
#include <optional>

#include "datesrt/records.hpp"
#include "subtitle/file_names.hpp"
#include "output/out_stream.hpp"

namespace datesrt {

enum class WriteStatus {
    Done,
    ItemOpenFailed, // an item subtitle file could not be opened; nothing of it is open
    WriteFailed,    // a write or close of `failedFileName` failed (a full disk)
};

struct WriteOutcome {
    WriteStatus status = WriteStatus::Done;
    char failedFileName[kFileNameBufferSize] = {};
};

inline constexpr char kPlaylistSrtName[] = "playlist.srt";

// Creates or truncates "playlist.srt" in the current directory, on its stream buffer. False when
// it cannot be opened.
bool openPlaylistSrt(OutStream& stream);

// Walks the `count` PlayItems from `firstPlayItem`. Without `entryMarks` each PlayItem takes
// the next dated scene; with them, each entry mark's PlayItem does, and the PlayItems up to the
// next entry mark continue its recording. The caller has checked every record, scene and mark
// and owns the open "playlist.srt" stream.
WriteOutcome writeSubtitleFiles(ImageView image, std::uint16_t count, FilePos firstPlayItem,
                                const SceneTable& scenes,
                                const std::optional<MarkTable>& entryMarks, OutStream& playlistSrt);

} // namespace datesrt
