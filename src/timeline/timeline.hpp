// The timeline: from a clip's frames, in the order a reader decodes them, to the runs of frames
// that show one date-time, in the order they are shown, and from those to the clip's finished
// cue records. It knows frames and times alone: no stream, no file name, no console.
//
// A frame is shown at its PTS (90 kHz). B-frames are decoded after the frame they are shown
// before, but only a few places away, so a small window of frames sorted by PTS puts them in
// presentation order: the frame with the smallest PTS leaves the window when it is full. A
// frame without a date-time of its own shows the one before it; frames before the first dated
// frame show none. Each change of the date-time starts a run.
//
// The cue times count from the clip's start, the smallest PTS of any frame and of each other
// stream's first packet; that is known only at the end, so runs keep their first frame's PTS
// and become times as the cue records are handed on.
//
// The frames come with their decode time as well (the DTS, or the PTS where a PES packet carries
// no DTS): within a recording it only goes up. A frame whose decode time goes back at all, or
// ahead by more than ten seconds, from the last frame taken in file order, or from which the next
// frame's does, does not fit: either its timestamps are damaged, or a new recording starts there
// (two recordings joined end to end: cat a.MTS b.MTS, copy /b). The frame after it tells which.
// The jump is no join, and that one frame an outlier, when the next frame carries on from the
// last frame taken (not back, at most ten seconds ahead) and lies where that frame's damage would
// put it rather than where a new start would (isOutlier in timeline.cpp). An outlier keeps its
// date and its place in decode order and is shown halfway between its neighbours, at the PTS of the
// last frame taken plus half the decode time from it to the next frame; nothing else moves.
// Otherwise a frame whose decode time jumped starts a new recording, as does one that jumped at the
// clip's end. The timeline carries on over a join as players carry it: the earliest-shown frame
// after it follows the latest-shown frame before it by one frame interval (the most common step
// between frames within the recordings so far), and the later frames keep their distances from it.
// The clip's start is taken from the frames before the first join. Memory stays the same for any
// clip: the runs wait in a fixed buffer that spills to a scratch file once it is full (past an hour
// of a camcorder's one run a second); the caller says how such a file is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "datesrt/records.hpp"

namespace datesrt {

// The PTS clock runs at 90 kHz.
inline constexpr std::int64_t kPtsTicksPerMillisecond = 90;

// A run's first frame and the date-time and zone its frames show; 24 bytes, as the scratch
// file holds them.
struct DateRun {
    Ticks firstPts = 0;
    RecordingClock clock;
    std::uint8_t zone = 0;
};
static_assert(sizeof(DateRun) == 24);

inline constexpr std::size_t kRunBufferLength = 4096;

// How often one step from a frame to the next occurs. A step in milliseconds depends on where
// the frame stands within its millisecond, which is known only with the clip's start, so a
// step is counted by its ticks and its first frame's PTS modulo 90.
struct StepCount {
    Ticks ticks = 0;
    std::uint32_t count = 0;
    std::uint8_t residue = 0;
};
// A real clip has a few dozen kinds of step; kinds beyond this many are not counted.
inline constexpr std::size_t kMaxStepKinds = 512;

inline constexpr std::size_t kReorderWindow = 32;

// The decode time's step from one frame to the next in file order within a recording: not back,
// and at most ten seconds ahead.
inline constexpr Ticks kJumpAhead = 900000;

// How often a step of so many ticks occurs, whatever its frames' place in their millisecond.
struct TickStepCount {
    Ticks ticks = 0;
    std::uint32_t count = 0;
};

// The arrays that the timeline's counts say how much of is in use: bytes and nothing else, which
// need no clearing between clips (so that a short clip touches few of their pages).
struct TimelineBuffers {
    FrameRecord window[kReorderWindow + 1];
    StepCount steps[kMaxStepKinds];
    TickStepCount tickSteps[kMaxStepKinds];
    DateRun runs[kRunBufferLength];
};

// Makes the scratch file that the runs spill to, opened for update and removed once closed (the
// folder of the clip's subtitle file, on a file system of the clips' size); nullptr when it
// cannot. Given by the caller: the timeline knows no folder.
struct ScratchMaker {
    std::FILE* (*make)(void* context) = nullptr;
    void* context = nullptr;
};

// What the timeline knows of the clip so far. beginTimeline resets every field at once, from the
// initialisers here; only the buffers it points at keep their bytes.
struct Timeline {
    TimelineBuffers* buffers = nullptr;
    ScratchMaker scratch;

    // The window holds the frames of one recording: it is emptied at a jump.
    std::size_t windowCount = 0;

    Ticks lastDecoded = 0;    // the decode time of the last frame taken in file order
    Ticks lastDecodedPts = 0; // and its PTS
    Ticks decodeStep = 0;     // from the frame taken before it in its recording
    FrameRecord held;         // the last frame come, until the frame after it tells whether it fits
    Ticks recordingOffset = 0; // added to the PTS of the current recording's frames

    std::uint64_t framesShown = 0;
    Ticks lastPts = 0; // the last frame shown
    Ticks start = 0;   // the clip's start: the smallest PTS so far

    std::size_t stepKinds = 0;
    std::size_t tickStepKinds = 0;
    TickStepCount commonStep; // the most common of the tick steps; of two, the smaller

    RecordingClock current;       // the date-time the last frame showed
    std::uint8_t currentZone = 0; // and its zone
    bool haveDecoded = false;
    bool haveDecodeStep = false;
    bool holding = false;     // a frame is held
    bool joined = false;      // a jump has been met
    bool joinPending = false; // the recording after a jump has yet to show its first frame
    bool haveStart = false;
    bool haveDate = false;

    // Where a frame after the last would start, when the reader knows it (a DV frame's end);
    // else the last cue ends one frame interval after the last frame.
    bool haveNextStart = false;
    Ticks nextStart = 0;

    // The runs: `runCount` in the buffer, the rest spilled to the scratch file, if any.
    std::size_t runCount = 0;
    std::size_t readPos = 0; // while the runs are read back
    std::FILE* spill = nullptr;
    bool failed = false; // the scratch file could not be made, written or read back
};

// Ready for a new clip, in `buffers`, which outlive the clip's use; the scratch file of an earlier
// clip, if any, is removed, and every field takes its first value.
void beginTimeline(Timeline& timeline, TimelineBuffers& buffers, ScratchMaker scratch);

// The sink that a clip reader hands its frames to: addFrame, noteStreamStart, noteNextStart.
FrameSink timelineSink(Timeline& timeline);

// The next frame in decode order.
void addFrame(Timeline& timeline, const FrameRecord& frame);

// A stream's PTS that takes part in the clip's start without being a frame.
void noteStreamStart(Timeline& timeline, Ticks pts);

// Where a frame after the last one added would start.
void noteNextStart(Timeline& timeline, Ticks pts);

// Takes a frame still held, and shows the frames still in the window; after it the cue records
// can be handed on. False when the runs' scratch file could not be made or written.
bool finishTimeline(Timeline& timeline);

// The most common step forward between consecutive frames' times within a recording, in
// milliseconds (the smaller of two equally common ones); 1000 when there is none (a clip of one
// frame, or of frames all shown at one time).
std::uint64_t frameIntervalMs(const Timeline& timeline);

// After finishTimeline: the clip's cues, as records to `sink`, in order. Each run of frames that
// show one date-time is a cue from its first frame to the next run's first frame, the last run's
// to where a next frame would start; a run that the next one follows within its millisecond is
// shown by no player and has no cue. False when there is no run or the runs could not be read
// back; the records handed until then are not the whole file.
bool handCueRecords(Timeline& timeline, CueSink sink);

// Closes the scratch file, if there is one; that removes it.
void releaseTimeline(Timeline& timeline);

} // namespace datesrt
