// The plain records that the readers, the timeline, the drivers and the writers hand each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt {

// The wall-clock date and time that the cues show, decoded from a scene's (or a clip's) BCD
// bytes.
struct RecordingClock {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

// A clip name is five bytes, "00001" on a camcorder's card, naming "00001.m2ts".
inline constexpr std::size_t kClipNameLength = 5;

// One PlayItem as the subtitle writer takes it: all it needs of the playlist, decoded once.
struct PlayItemRecord {
    char clipName[kClipNameLength] = {}; // exactly five bytes, not terminated
    // How far into a second of its recording the PlayItem starts, below 1000: the milliseconds
    // that the clips before it in its recording carry over. 0 for a PlayItem that starts a
    // recording.
    std::uint16_t carriedMs = 0;
    RecordingClock start; // the date-time its first cue shows
    std::uint32_t durationMs = 0;
};

// A time on a clip's 90 kHz clock (a PTS, a decode time), unwrapped across the counter's wraps:
// any sign.
using Ticks = std::int64_t;

// One frame as a clip reader hands it to the timeline, in the order the frames are decoded.
struct FrameRecord {
    Ticks pts = 0; // when it is shown
    Ticks dts = 0; // when it is decoded: the DTS, or the PTS where the stream gives no DTS
    RecordingClock clock;
    bool dated = false;    // false: the frame shows the date-time of the frame before it
    std::uint8_t zone = 0; // the camera's time zone with the date (dates/camera_zone.hpp)
};

// Where a clip reader hands what it reads, as it reads it: each frame; the start of another
// stream that takes part in the clip's start (a sound stream's first PTS); where a frame after
// the last one handed would start, when the reader knows it (a DV frame's end).
struct FrameSink {
    void (*frame)(void* context, const FrameRecord& frame) = nullptr;
    void (*streamStart)(void* context, Ticks pts) = nullptr;
    void (*nextStart)(void* context, Ticks pts) = nullptr;
    void* context = nullptr;
};

// One cue of a clip's subtitle file, as the timeline hands it to the writer: the date-time it
// shows, from `startMs` to `endMs` (later than `startMs`), both counted from the clip's start.
struct CueRecord {
    std::uint64_t startMs = 0;
    std::uint64_t endMs = 0;
    RecordingClock shown;
    std::uint8_t zone = 0; // the camera's time zone with it, in one byte (dates/camera_zone.hpp)
};

// Where the timeline hands its cue records, one by one, in order: a function and the state it
// writes into.
struct CueSink {
    void (*take)(void* context, const CueRecord& record) = nullptr;
    void* context = nullptr;
};

// A playlist's PlayItem count has 16 bits.
inline constexpr std::size_t kMaxPlayItems = 65535;

// Every PlayItem's record, in playlist order. At 20 bytes a record the table takes 1.3 MB; in
// static storage only the pages of the records a playlist has are ever touched.
struct PlayItemTable {
    std::uint16_t count = 0;
    PlayItemRecord items[kMaxPlayItems];
};

} // namespace datesrt
