#include "clip/frame_runs.hpp"

namespace datesrt {

namespace {

// A frame's cue time: its PTS (90 kHz) less the clip's start, in whole milliseconds.
std::uint64_t frameTimeMs(const FrameRuns& runs, Ticks pts) {
    return static_cast<std::uint64_t>(pts - runs.state.start) / kPtsTicksPerMillisecond;
}

bool sameClock(const RecordingClock& a, const RecordingClock& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

std::uint8_t residueOf(Ticks pts) {
    const Ticks residue = pts % kPtsTicksPerMillisecond;
    return static_cast<std::uint8_t>(residue < 0 ? residue + kPtsTicksPerMillisecond : residue);
}

void noteStart(FrameRuns& runs, Ticks pts) {
    if (!runs.state.haveStart || pts < runs.state.start) {
        runs.state.start = pts;
        runs.state.haveStart = true;
    }
}

void countTickStep(FrameRuns& runs, Ticks ticks) {
    std::size_t i = 0;
    for (; i < runs.state.tickStepKinds && runs.tickSteps[i].ticks != ticks; ++i) {
    }
    if (i == runs.state.tickStepKinds) {
        if (runs.state.tickStepKinds == kMaxStepKinds) {
            return;
        }
        runs.tickSteps[runs.state.tickStepKinds++] = TickStepCount{ticks, 0};
    }
    const TickStepCount& step = runs.tickSteps[i];
    ++runs.tickSteps[i].count;
    if (step.count > runs.state.commonStep.count ||
        (step.count == runs.state.commonStep.count && step.ticks < runs.state.commonStep.ticks)) {
        runs.state.commonStep = step;
    }
}

// Only steps forward are frame intervals: frames shown at one time tell no frame rate.
void countStep(FrameRuns& runs, Ticks from, Ticks ticks) {
    if (ticks <= 0) {
        return;
    }
    countTickStep(runs, ticks);
    const std::uint8_t residue = residueOf(from);
    for (std::size_t i = 0; i < runs.state.stepKinds; ++i) {
        StepCount& step = runs.steps[i];
        if (step.ticks == ticks && step.residue == residue) {
            ++step.count;
            return;
        }
    }
    if (runs.state.stepKinds < kMaxStepKinds) {
        runs.steps[runs.state.stepKinds++] = StepCount{ticks, 1, residue};
    }
}

bool spillRuns(RunStore& store) {
    if (store.spill == nullptr) {
        store.spill = createScratchFile(store.folder);
        if (store.spill == nullptr) {
            return false;
        }
    }
    const bool written =
        std::fwrite(store.buffer, sizeof(DateRun), store.count, store.spill) == store.count;
    store.count = 0;
    return written;
}

// A full buffer is spilled at once, so there is room for one more run at each entry. After a
// failure further runs are discarded, and beginReadingRuns reports it.
void storeRun(RunStore& store, const DateRun& run) {
    if (store.failed) {
        return;
    }
    store.buffer[store.count++] = run;
    if (store.count == kRunBufferLength && !spillRuns(store)) {
        store.failed = true;
    }
}

// The next frame in presentation order. A frame that came too late for the window, with a PTS
// below one already shown, is shown at that PTS, so that times never go back.
// A recording after a jump is placed by its first frame shown: one frame interval after the
// last frame shown before (a second when no step has been seen). That step is no step within a
// recording and is not counted.
void showFrame(FrameRuns& runs, const FrameSlot& frame) {
    bool countTheStep = runs.state.framesShown > 0;
    if (runs.state.joinPending) {
        const Ticks interval =
            runs.state.commonStep.count > 0 ? runs.state.commonStep.ticks : 90000;
        runs.state.recordingOffset = runs.state.lastPts + interval - frame.pts;
        runs.state.joinPending = false;
        countTheStep = false;
    }
    Ticks pts = frame.pts + runs.state.recordingOffset;
    if (runs.state.framesShown > 0 && pts < runs.state.lastPts) {
        pts = runs.state.lastPts;
    }
    if (countTheStep) {
        countStep(runs, runs.state.lastPts, pts - runs.state.lastPts);
    }
    runs.state.lastPts = pts;
    ++runs.state.framesShown;
    if (!frame.dated && !runs.state.haveDate) {
        return;
    }
    const RecordingClock& clock = frame.dated ? frame.clock : runs.state.current;
    const std::uint8_t zone = frame.dated ? frame.zone : runs.state.currentZone;
    if (runs.state.haveDate && sameClock(clock, runs.state.current) &&
        zone == runs.state.currentZone) {
        return;
    }
    runs.state.current = clock;
    runs.state.currentZone = zone;
    runs.state.haveDate = true;
    storeRun(runs.store, DateRun{pts, clock, zone});
}

// Whether a decode time `to` carries on from `from` within one recording.
bool inStep(Ticks from, Ticks to) {
    return to >= from && to - from <= kJumpAhead;
}

Ticks distance(Ticks a, Ticks b) {
    return a < b ? b - a : a - b;
}

// Shows the frames in the window.
void showWindow(FrameRuns& runs) {
    for (std::size_t i = 0; i < runs.state.windowCount; ++i) {
        showFrame(runs, runs.window[i]);
    }
    runs.state.windowCount = 0;
}

// A frame of the current recording into the window; the one of the smallest PTS leaves it when
// it is full.
void takeFrame(FrameRuns& runs, const FrameSlot& frame) {
    if (!runs.state.joined) {
        noteStart(runs, frame.pts);
    }
    // Sorted by PTS; a frame goes after those of an equal PTS, which were decoded first.
    std::size_t at = runs.state.windowCount;
    for (; at > 0 && runs.window[at - 1].pts > frame.pts; --at) {
        runs.window[at] = runs.window[at - 1];
    }
    runs.window[at] = frame;
    if (++runs.state.windowCount <= kReorderWindow) {
        return;
    }
    showFrame(runs, runs.window[0]);
    for (std::size_t i = 1; i < runs.state.windowCount; ++i) {
        runs.window[i - 1] = runs.window[i];
    }
    --runs.state.windowCount;
}

// A frame whose decode time the next frames go on from, in the current recording or as the first
// of a new one.
void acceptFrame(FrameRuns& runs, const FrameSlot& frame, bool newRecording) {
    runs.state.haveDecodeStep = runs.state.haveDecoded && !newRecording;
    runs.state.decodeStep = frame.dts - runs.state.lastDecoded;
    runs.state.haveDecoded = true;
    runs.state.lastDecoded = frame.dts;
    runs.state.lastDecodedPts = frame.pts;
    takeFrame(runs, frame);
}

// Whether a frame that does not fit (its decode time `dts`) is damaged, as the frame after it
// (`next`) tells. It is when the next frame carries on from the last frame taken and lies where
// the frame's damage would put it rather than where a new start would: for a frame that jumped
// from the last frame taken, when the next frame does not carry on from it, or lies nearer to two
// decode steps after the last frame taken than to one step after the frame; for a frame that
// fits but that the next frame jumps from, when the frame lies further from one step after the
// last frame taken than the next frame lies from two. The steps are the last frame taken's own.
bool isOutlier(const FrameRuns& runs, Ticks dts, Ticks next) {
    const Ticks last = runs.state.lastDecoded;
    if (!inStep(last, next)) {
        return false;
    }
    const Ticks step = runs.state.decodeStep;
    if (!inStep(last, dts)) {
        return !inStep(dts, next) || (runs.state.haveDecodeStep &&
                                      distance(next - last, 2 * step) < distance(next - dts, step));
    }
    return runs.state.haveDecodeStep &&
           distance(dts - last, step) > distance(next - last, 2 * step);
}

// Decides the held frame, with the frame after it when there is one.
void decideHeld(FrameRuns& runs, const FrameSlot* next) {
    const FrameSlot& frame = runs.state.held;
    runs.state.holding = false;
    if (!runs.state.haveDecoded) {
        acceptFrame(runs, frame, false);
        return;
    }
    const bool fits = inStep(runs.state.lastDecoded, frame.dts);
    const bool nextFits = next == nullptr || inStep(frame.dts, next->dts);
    if (!(fits && nextFits) && next != nullptr && isOutlier(runs, frame.dts, next->dts)) {
        // Shown halfway between its neighbours; the next frames go on from the one before it.
        FrameSlot outlier = frame;
        outlier.pts = runs.state.lastDecodedPts + (next->dts - runs.state.lastDecoded) / 2;
        takeFrame(runs, outlier);
    } else if (fits) {
        acceptFrame(runs, frame, false);
    } else {
        // A new recording: the one before has shown all its frames, and this one is placed by
        // its own first frame shown.
        showWindow(runs);
        runs.state.joined = true;
        runs.state.joinPending = true;
        acceptFrame(runs, frame, true);
    }
}

} // namespace

void beginFrameRuns(FrameRuns& runs) {
    releaseRuns(runs.store);
    runs.state = FrameRunsState{};
}

void noteStreamStart(FrameRuns& runs, Ticks pts) {
    if (!runs.state.joined) {
        noteStart(runs, pts);
    }
}

// Each frame is held until the next one comes: only with it can a frame that does not fit be
// told from the first of a new recording.
void addFrame(FrameRuns& runs, const FrameSlot& frame) {
    if (runs.state.holding) {
        decideHeld(runs, &frame);
    }
    runs.state.held = frame;
    runs.state.holding = true;
}

void finishFrames(FrameRuns& runs) {
    if (runs.state.holding) {
        decideHeld(runs, nullptr);
    }
    showWindow(runs);
}

std::uint64_t frameIntervalMs(const FrameRuns& runs) {
    // floor((p + ticks - start) / 90) - floor((p - start) / 90) is floor((r + ticks) / 90),
    // where r is (p - start) modulo 90.
    const Ticks startResidue = residueOf(runs.state.start);
    std::uint64_t bestMs = 0;
    std::uint64_t bestCount = 0;
    for (std::size_t i = 0; i < runs.state.stepKinds; ++i) {
        const auto msOf = [&](const StepCount& step) {
            const Ticks r =
                (step.residue - startResidue + kPtsTicksPerMillisecond) % kPtsTicksPerMillisecond;
            return static_cast<std::uint64_t>(r + step.ticks) / kPtsTicksPerMillisecond;
        };
        const std::uint64_t ms = msOf(runs.steps[i]);
        if (ms == 0) {
            continue;
        }
        std::uint64_t count = 0;
        for (std::size_t j = 0; j < runs.state.stepKinds; ++j) {
            if (msOf(runs.steps[j]) == ms) {
                count += runs.steps[j].count;
            }
        }
        if (count > bestCount || (count == bestCount && ms < bestMs)) {
            bestMs = ms;
            bestCount = count;
        }
    }
    return bestCount > 0 ? bestMs : 1000;
}

bool beginReadingRuns(RunStore& store) {
    store.readPos = 0;
    if (store.failed) {
        return false;
    }
    if (store.spill == nullptr) {
        return true;
    }
    // The runs still in the buffer are the newest, so they are appended before rewinding. This
    // also leaves count at 0, which makes the first nextRun load from the file. The C library
    // requires a flush or seek between writing and reading the same stream.
    if (!spillRuns(store) || std::fflush(store.spill) != 0 ||
        std::fseek(store.spill, 0, SEEK_SET) != 0) {
        store.failed = true;
        return false;
    }
    return true;
}

// Without a spill file the buffer holds all the runs and its end is the end. Otherwise the buffer
// is refilled block by block, and an empty read sets failed only if the stream reports an error.
bool nextRun(RunStore& store, DateRun& run) {
    if (store.readPos == store.count) {
        if (store.spill == nullptr) {
            return false;
        }
        store.count = std::fread(store.buffer, sizeof(DateRun), kRunBufferLength, store.spill);
        store.readPos = 0;
        if (store.count == 0) {
            store.failed = std::ferror(store.spill) != 0;
            return false;
        }
    }
    run = store.buffer[store.readPos++];
    return true;
}

void releaseRuns(RunStore& store) {
    if (store.spill != nullptr) {
        // It has no name: closing it is removing it.
        std::fclose(store.spill);
        store.spill = nullptr;
    }
    store.count = 0;
    store.readPos = 0;
    store.failed = false;
}

void setScratchFolder(RunStore& store, const OutputFolder& folder) {
    store.folder = &folder;
}

bool handCueRecords(FrameRuns& runs, CueSink sink) {
    RunStore& store = runs.store;
    DateRun run;
    if (!beginReadingRuns(store) || !nextRun(store, run)) {
        return false;
    }
    for (;;) {
        DateRun next;
        const bool more = nextRun(store, next);
        // The last cue ends where a next frame would start: where the reader says (a DV
        // frame's end), or one frame interval after the last frame.
        const std::uint64_t lastEndMs =
            runs.state.haveNextStart
                ? frameTimeMs(runs, runs.state.nextStart)
                : frameTimeMs(runs, runs.state.lastPts) + frameIntervalMs(runs);
        const CueRecord record{frameTimeMs(runs, run.firstPts),
                               more ? frameTimeMs(runs, next.firstPts) : lastEndMs, run.clock,
                               run.zone};
        if (record.endMs > record.startMs) {
            sink.take(sink.context, record);
        }
        if (!more) {
            return !store.failed;
        }
        run = next;
    }
}

} // namespace datesrt
