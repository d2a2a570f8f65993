#include "timeline/timeline.hpp"

namespace datesrt {

namespace {

// A frame's cue time: its PTS (90 kHz) less the clip's start, in whole milliseconds.
std::uint64_t frameTimeMs(const Timeline& timeline, Ticks pts) {
    return static_cast<std::uint64_t>(pts - timeline.start) / kPtsTicksPerMillisecond;
}

bool sameClock(const RecordingClock& a, const RecordingClock& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

std::uint8_t residueOf(Ticks pts) {
    const Ticks residue = pts % kPtsTicksPerMillisecond;
    return static_cast<std::uint8_t>(residue < 0 ? residue + kPtsTicksPerMillisecond : residue);
}

void noteStart(Timeline& timeline, Ticks pts) {
    if (!timeline.haveStart || pts < timeline.start) {
        timeline.start = pts;
        timeline.haveStart = true;
    }
}

void countTickStep(Timeline& timeline, Ticks ticks) {
    std::size_t i = 0;
    for (; i < timeline.tickStepKinds && timeline.buffers->tickSteps[i].ticks != ticks; ++i) {
    }
    if (i == timeline.tickStepKinds) {
        if (timeline.tickStepKinds == kMaxStepKinds) {
            return;
        }
        timeline.buffers->tickSteps[timeline.tickStepKinds++] = TickStepCount{ticks, 0};
    }
    const TickStepCount& step = timeline.buffers->tickSteps[i];
    ++timeline.buffers->tickSteps[i].count;
    if (step.count > timeline.commonStep.count ||
        (step.count == timeline.commonStep.count && step.ticks < timeline.commonStep.ticks)) {
        timeline.commonStep = step;
    }
}

// Only steps forward are frame intervals: frames shown at one time tell no frame rate.
void countStep(Timeline& timeline, Ticks from, Ticks ticks) {
    if (ticks <= 0) {
        return;
    }
    countTickStep(timeline, ticks);
    const std::uint8_t residue = residueOf(from);
    for (std::size_t i = 0; i < timeline.stepKinds; ++i) {
        StepCount& step = timeline.buffers->steps[i];
        if (step.ticks == ticks && step.residue == residue) {
            ++step.count;
            return;
        }
    }
    if (timeline.stepKinds < kMaxStepKinds) {
        timeline.buffers->steps[timeline.stepKinds++] = StepCount{ticks, 1, residue};
    }
}

bool spillRuns(Timeline& timeline) {
    if (timeline.spill == nullptr) {
        if (timeline.scratch.make != nullptr) {
            timeline.spill = timeline.scratch.make(timeline.scratch.context);
        }
        if (timeline.spill == nullptr) {
            return false;
        }
    }
    const bool written = std::fwrite(timeline.buffers->runs, sizeof(DateRun), timeline.runCount,
                                     timeline.spill) == timeline.runCount;
    timeline.runCount = 0;
    return written;
}

void storeRun(Timeline& timeline, const DateRun& run) {
    if (timeline.failed) {
        return;
    }
    timeline.buffers->runs[timeline.runCount++] = run;
    if (timeline.runCount == kRunBufferLength && !spillRuns(timeline)) {
        timeline.failed = true;
    }
}

// The next frame in presentation order. A frame that came too late for the window, with a PTS
// below one already shown, is shown at that PTS, so that times never go back.
// A recording after a jump is placed by its first frame shown: one frame interval after the
// last frame shown before (a second when no step has been seen). That step is no step within a
// recording and is not counted.
void showFrame(Timeline& timeline, const FrameRecord& frame) {
    bool countTheStep = timeline.framesShown > 0;
    if (timeline.joinPending) {
        const Ticks interval = timeline.commonStep.count > 0 ? timeline.commonStep.ticks : 90000;
        timeline.recordingOffset = timeline.lastPts + interval - frame.pts;
        timeline.joinPending = false;
        countTheStep = false;
    }
    Ticks pts = frame.pts + timeline.recordingOffset;
    if (timeline.framesShown > 0 && pts < timeline.lastPts) {
        pts = timeline.lastPts;
    }
    if (countTheStep) {
        countStep(timeline, timeline.lastPts, pts - timeline.lastPts);
    }
    timeline.lastPts = pts;
    ++timeline.framesShown;
    if (!frame.dated && !timeline.haveDate) {
        return;
    }
    const RecordingClock& clock = frame.dated ? frame.clock : timeline.current;
    const std::uint8_t zone = frame.dated ? frame.zone : timeline.currentZone;
    if (timeline.haveDate && sameClock(clock, timeline.current) && zone == timeline.currentZone) {
        return;
    }
    timeline.current = clock;
    timeline.currentZone = zone;
    timeline.haveDate = true;
    storeRun(timeline, DateRun{pts, clock, zone});
}

// Whether a decode time `to` carries on from `from` within one recording.
bool inStep(Ticks from, Ticks to) {
    return to >= from && to - from <= kJumpAhead;
}

Ticks distance(Ticks a, Ticks b) {
    return a < b ? b - a : a - b;
}

// Shows the frames in the window.
void showWindow(Timeline& timeline) {
    for (std::size_t i = 0; i < timeline.windowCount; ++i) {
        showFrame(timeline, timeline.buffers->window[i]);
    }
    timeline.windowCount = 0;
}

// A frame of the current recording into the window; the one of the smallest PTS leaves it when
// it is full.
void takeFrame(Timeline& timeline, const FrameRecord& frame) {
    if (!timeline.joined) {
        noteStart(timeline, frame.pts);
    }
    // Sorted by PTS; a frame goes after those of an equal PTS, which were decoded first.
    std::size_t at = timeline.windowCount;
    for (; at > 0 && timeline.buffers->window[at - 1].pts > frame.pts; --at) {
        timeline.buffers->window[at] = timeline.buffers->window[at - 1];
    }
    timeline.buffers->window[at] = frame;
    if (++timeline.windowCount <= kReorderWindow) {
        return;
    }
    showFrame(timeline, timeline.buffers->window[0]);
    for (std::size_t i = 1; i < timeline.windowCount; ++i) {
        timeline.buffers->window[i - 1] = timeline.buffers->window[i];
    }
    --timeline.windowCount;
}

// A frame whose decode time the next frames go on from, in the current recording or as the first
// of a new one.
void acceptFrame(Timeline& timeline, const FrameRecord& frame, bool newRecording) {
    timeline.haveDecodeStep = timeline.haveDecoded && !newRecording;
    timeline.decodeStep = frame.dts - timeline.lastDecoded;
    timeline.haveDecoded = true;
    timeline.lastDecoded = frame.dts;
    timeline.lastDecodedPts = frame.pts;
    takeFrame(timeline, frame);
}

// Whether a frame that does not fit (its decode time `dts`) is damaged, as the frame after it
// (`next`) tells. It is when the next frame carries on from the last frame taken and lies where
// the frame's damage would put it rather than where a new start would: for a frame that jumped
// from the last frame taken, when the next frame does not carry on from it, or lies nearer to two
// decode steps after the last frame taken than to one step after the frame; for a frame that
// fits but that the next frame jumps from, when the frame lies further from one step after the
// last frame taken than the next frame lies from two. The steps are the last frame taken's own.
bool isOutlier(const Timeline& timeline, Ticks dts, Ticks next) {
    const Ticks last = timeline.lastDecoded;
    if (!inStep(last, next)) {
        return false;
    }
    const Ticks step = timeline.decodeStep;
    if (!inStep(last, dts)) {
        return !inStep(dts, next) || (timeline.haveDecodeStep &&
                                      distance(next - last, 2 * step) < distance(next - dts, step));
    }
    return timeline.haveDecodeStep && distance(dts - last, step) > distance(next - last, 2 * step);
}

// Decides the held frame, with the frame after it when there is one.
void decideHeld(Timeline& timeline, const FrameRecord* next) {
    const FrameRecord& frame = timeline.held;
    timeline.holding = false;
    if (!timeline.haveDecoded) {
        acceptFrame(timeline, frame, false);
        return;
    }
    const bool fits = inStep(timeline.lastDecoded, frame.dts);
    const bool nextFits = next == nullptr || inStep(frame.dts, next->dts);
    if (!(fits && nextFits) && next != nullptr && isOutlier(timeline, frame.dts, next->dts)) {
        // Shown halfway between its neighbours; the next frames go on from the one before it.
        FrameRecord outlier = frame;
        outlier.pts = timeline.lastDecodedPts + (next->dts - timeline.lastDecoded) / 2;
        takeFrame(timeline, outlier);
    } else if (fits) {
        acceptFrame(timeline, frame, false);
    } else {
        // A new recording: the one before has shown all its frames, and this one is placed by
        // its own first frame shown.
        showWindow(timeline);
        timeline.joined = true;
        timeline.joinPending = true;
        acceptFrame(timeline, frame, true);
    }
}

// Reads the runs back in order, after finishTimeline: beginReadingRuns once, then nextRun until
// it is false. False from beginReadingRuns when the scratch file failed; `failed` is set when it
// could not be read back.
bool beginReadingRuns(Timeline& timeline) {
    timeline.readPos = 0;
    if (timeline.failed) {
        return false;
    }
    if (timeline.spill == nullptr) {
        return true;
    }
    if (!spillRuns(timeline) || std::fflush(timeline.spill) != 0 ||
        std::fseek(timeline.spill, 0, SEEK_SET) != 0) {
        timeline.failed = true;
        return false;
    }
    return true;
}

bool nextRun(Timeline& timeline, DateRun& run) {
    if (timeline.readPos == timeline.runCount) {
        if (timeline.spill == nullptr) {
            return false;
        }
        timeline.runCount =
            std::fread(timeline.buffers->runs, sizeof(DateRun), kRunBufferLength, timeline.spill);
        timeline.readPos = 0;
        if (timeline.runCount == 0) {
            timeline.failed = std::ferror(timeline.spill) != 0;
            return false;
        }
    }
    run = timeline.buffers->runs[timeline.readPos++];
    return true;
}

// The sink's calls, on the timeline they are given.
void sinkFrame(void* timeline, const FrameRecord& frame) {
    addFrame(*static_cast<Timeline*>(timeline), frame);
}

void sinkStreamStart(void* timeline, Ticks pts) {
    noteStreamStart(*static_cast<Timeline*>(timeline), pts);
}

void sinkNextStart(void* timeline, Ticks pts) {
    noteNextStart(*static_cast<Timeline*>(timeline), pts);
}

} // namespace

void beginTimeline(Timeline& timeline, TimelineBuffers& buffers, ScratchMaker scratch) {
    releaseTimeline(timeline);
    timeline = Timeline{};
    timeline.buffers = &buffers;
    timeline.scratch = scratch;
}

FrameSink timelineSink(Timeline& timeline) {
    return FrameSink{sinkFrame, sinkStreamStart, sinkNextStart, &timeline};
}

void noteStreamStart(Timeline& timeline, Ticks pts) {
    if (!timeline.joined) {
        noteStart(timeline, pts);
    }
}

void noteNextStart(Timeline& timeline, Ticks pts) {
    timeline.haveNextStart = true;
    timeline.nextStart = pts;
}

// Each frame is held until the next one comes: only with it can a frame that does not fit be
// told from the first of a new recording.
void addFrame(Timeline& timeline, const FrameRecord& frame) {
    if (timeline.holding) {
        decideHeld(timeline, &frame);
    }
    timeline.held = frame;
    timeline.holding = true;
}

bool finishTimeline(Timeline& timeline) {
    if (timeline.holding) {
        decideHeld(timeline, nullptr);
    }
    showWindow(timeline);
    return !timeline.failed;
}

std::uint64_t frameIntervalMs(const Timeline& timeline) {
    // floor((p + ticks - start) / 90) - floor((p - start) / 90) is floor((r + ticks) / 90),
    // where r is (p - start) modulo 90.
    const Ticks startResidue = residueOf(timeline.start);
    std::uint64_t bestMs = 0;
    std::uint64_t bestCount = 0;
    for (std::size_t i = 0; i < timeline.stepKinds; ++i) {
        const auto msOf = [&](const StepCount& step) {
            const Ticks r =
                (step.residue - startResidue + kPtsTicksPerMillisecond) % kPtsTicksPerMillisecond;
            return static_cast<std::uint64_t>(r + step.ticks) / kPtsTicksPerMillisecond;
        };
        const std::uint64_t ms = msOf(timeline.buffers->steps[i]);
        if (ms == 0) {
            continue;
        }
        std::uint64_t count = 0;
        for (std::size_t j = 0; j < timeline.stepKinds; ++j) {
            if (msOf(timeline.buffers->steps[j]) == ms) {
                count += timeline.buffers->steps[j].count;
            }
        }
        if (count > bestCount || (count == bestCount && ms < bestMs)) {
            bestMs = ms;
            bestCount = count;
        }
    }
    return bestCount > 0 ? bestMs : 1000;
}

bool handCueRecords(Timeline& timeline, CueSink sink) {
    DateRun run;
    if (!beginReadingRuns(timeline) || !nextRun(timeline, run)) {
        return false;
    }
    for (;;) {
        DateRun next;
        const bool more = nextRun(timeline, next);
        // The last cue ends where a next frame would start: where the reader says (a DV
        // frame's end), or one frame interval after the last frame.
        const std::uint64_t lastEndMs =
            timeline.haveNextStart
                ? frameTimeMs(timeline, timeline.nextStart)
                : frameTimeMs(timeline, timeline.lastPts) + frameIntervalMs(timeline);
        const CueRecord record{frameTimeMs(timeline, run.firstPts),
                               more ? frameTimeMs(timeline, next.firstPts) : lastEndMs, run.clock,
                               run.zone};
        if (record.endMs > record.startMs) {
            sink.take(sink.context, record);
        }
        if (!more) {
            return !timeline.failed;
        }
        run = next;
    }
}

void releaseTimeline(Timeline& timeline) {
    if (timeline.spill != nullptr) {
        // It has no name: closing it is removing it.
        std::fclose(timeline.spill);
        timeline.spill = nullptr;
    }
}

} // namespace datesrt
