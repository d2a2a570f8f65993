// DV in QuickTime. A QuickTime file is a tree of atoms: a 32-bit big-endian size (of the whole
// atom: 1 says a 64-bit size follows the type, 0 that the atom runs to the end of the one
// around it), a four-character type, the body. The movie atom ("moov") holds a "trak" per
// track; a track's media ("mdia") names its kind in "hdlr" ("vide"), its timescale (units a
// second) in "mdhd", and in "minf"/"stbl" its sample tables:
// - "stsd": the sample descriptions, the first of which names the codec;
// - "stts": runs of samples of one duration (count, duration);
// - "stsc": runs of chunks of one number of samples (first chunk counted from 1, samples a
//   chunk, description);
// - "stsz": one size for all samples, or each sample's;
// - "stco" / "co64": each chunk's place in the file, 32 or 64 bits.
// A chunk's samples follow each other from its place. The tables are read a piece at a time as
// the samples go by, so that a movie of any length needs no more memory than a short one.
//
// A sample that does not hold a DIF sequence, does not lie inside the file, or does not start
// after the sample read before it is not read (a movie's samples follow each other through the
// file); the samples after it keep their own times.
#include "dv/dv_frames.hpp"

namespace datesrt {

namespace {

namespace AtomLayout {
inline constexpr std::uint32_t kSize = 0;
inline constexpr std::uint32_t kType = 4;
inline constexpr std::uint32_t kLargeSize = 8;
inline constexpr std::uint32_t kHeader = 8;
inline constexpr std::uint32_t kLargeHeader = 16;
} // namespace AtomLayout

// Offsets in the bodies of the atoms read; each full atom begins with a version byte and three
// bytes of flags.
namespace MediaHeader { // "mdhd"
inline constexpr std::uint32_t kVersion = 0;
inline constexpr std::uint32_t kTimescale0 = 12; // after 32-bit creation and change times
inline constexpr std::uint32_t kTimescale1 = 20; // after 64-bit ones
} // namespace MediaHeader
namespace HandlerAtom {                      // "hdlr"
inline constexpr std::uint32_t kSubtype = 8; // after version/flags and the component type
} // namespace HandlerAtom
namespace SampleDescriptions {                    // "stsd"
inline constexpr std::uint32_t kFirstFormat = 12; // after version/flags, count, entry size
} // namespace SampleDescriptions
namespace SampleTable { // "stts", "stsc", "stco", "co64": version/flags, count, entries
inline constexpr std::uint32_t kCount = 4;
inline constexpr std::uint32_t kEntries = 8;
} // namespace SampleTable
namespace SampleSizes {                   // "stsz"
inline constexpr std::uint32_t kSize = 4; // of every sample; 0 when each has its own
inline constexpr std::uint32_t kCount = 8;
inline constexpr std::uint32_t kEntries = 12;
} // namespace SampleSizes

constexpr std::uint32_t atomType(const char (&code)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(code[3])};
}

struct Atom {
    std::uint64_t pos = 0;
    std::uint64_t body = 0;
    std::uint64_t end = 0;
    std::uint32_t type = 0;
};

bool readBytes(DvRun& run, std::uint64_t pos, std::size_t size, ByteView& view, ByteOffset& at) {
    return windowBytes(run.reader.window, pos, size, view, at);
}

bool readU32(DvRun& run, std::uint64_t pos, std::uint64_t end, std::uint32_t& value) {
    ByteView view;
    ByteOffset at = 0;
    return pos <= end && end - pos >= 4 && readBytes(run, pos, 4, view, at) &&
           readBe32(view, at, value);
}

// The atom at `pos` inside [pos, end); false when its header does not fit or it runs past `end`.
bool readAtom(DvRun& run, std::uint64_t pos, std::uint64_t end, Atom& atom) {
    ByteView view;
    ByteOffset at = 0;
    if (pos > end || end - pos < AtomLayout::kHeader ||
        !readBytes(run, pos, AtomLayout::kHeader, view, at)) {
        return false;
    }
    std::uint32_t shortSize = 0;
    if (!readBe32(view, at + AtomLayout::kSize, shortSize) ||
        !readBe32(view, at + AtomLayout::kType, atom.type)) {
        return false;
    }
    std::uint64_t size = shortSize;
    atom.pos = pos;
    atom.body = pos + AtomLayout::kHeader;
    if (size == 1) {
        if (end - pos < AtomLayout::kLargeHeader ||
            !readBytes(run, pos, AtomLayout::kLargeHeader, view, at) ||
            !readBe64(view, at + AtomLayout::kLargeSize, size)) {
            return false;
        }
        atom.body = pos + AtomLayout::kLargeHeader;
    } else if (size == 0) {
        size = end - pos;
    }
    if (size < atom.body - pos || size > end - pos) {
        return false;
    }
    atom.end = pos + size;
    return true;
}

bool findAtom(DvRun& run, std::uint64_t pos, std::uint64_t end, std::uint32_t type, Atom& atom) {
    for (; readAtom(run, pos, end, atom); pos = atom.end) {
        if (atom.type == type) {
            return true;
        }
    }
    return false;
}

// A path of atoms, each inside the one before.
bool findPath(DvRun& run, const Atom& from, const std::uint32_t* types, std::size_t count,
              Atom& atom) {
    atom = from;
    for (std::size_t i = 0; i < count; ++i) {
        if (!findAtom(run, atom.body, atom.end, types[i], atom)) {
            return false;
        }
    }
    return true;
}

void beginTable(DvRun& run, TableCursor& table, const Atom& atom, std::uint32_t countAt,
                std::uint32_t entriesAt, std::uint32_t entrySize) {
    table.pos = atom.body + entriesAt;
    table.entrySize = entrySize;
    table.first = 0;
    table.held = 0;
    table.count = 0;
    std::uint32_t count = 0;
    if (table.pos > atom.end || !readU32(run, atom.body + countAt, atom.end, count)) {
        return;
    }
    // No more entries than the atom has room for.
    const std::uint64_t room = (atom.end - table.pos) / entrySize;
    table.count = count < room ? count : static_cast<std::uint32_t>(room);
}

// Entry `index` (below the count) of the table: its bytes in `view` at `at`.
bool tableEntry(DvRun& run, TableCursor& table, std::uint32_t index, ByteView& view,
                ByteOffset& at) {
    if (index < table.first || index - table.first >= table.held) {
        const std::uint32_t room = static_cast<std::uint32_t>(kTablePiece / table.entrySize);
        const std::uint32_t left = table.count - index;
        table.first = index;
        table.held = left < room ? left : room;
        const DvSource& source = *run.reader.window.source;
        if (!source.read(source.context, table.pos + std::uint64_t{index} * table.entrySize,
                         table.piece, std::size_t{table.held} * table.entrySize)) {
            run.reader.window.failed = true;
            table.held = 0;
            return false;
        }
    }
    view.data = table.piece;
    view.size = table.held * table.entrySize;
    at = (index - table.first) * table.entrySize;
    return true;
}

struct DvTrack {
    std::uint32_t timescale = 0;
    std::uint32_t constantSize = 0;
    std::uint32_t sampleCount = 0;
    bool largeOffsets = false;
};

// The sample times: the "stts" run the next sample is in.
struct SampleClock {
    std::uint32_t entry = 0; // the next run to load
    std::uint32_t left = 0;  // samples left in the run loaded
    std::uint32_t delta = 0; // its duration; once the runs are used up, the last one's
    std::uint64_t time = 0;  // the next sample's start, in the timescale's units
    std::uint64_t limit = 0; // beyond 2^32 seconds the times are not read
    bool over = false;
};

void loadRun(DvRun& run, SampleClock& clock) {
    TableCursor& runs = run.reader.durations;
    while (clock.left == 0 && clock.entry < runs.count) {
        ByteView view;
        ByteOffset at = 0;
        if (!tableEntry(run, runs, clock.entry, view, at) || !readBe32(view, at, clock.left) ||
            !readBe32(view, at + 4, clock.delta)) {
            clock.over = true;
            return;
        }
        ++clock.entry;
    }
}

void advanceClock(DvRun& run, SampleClock& clock, std::uint64_t samples) {
    while (samples > 0 && !clock.over) {
        loadRun(run, clock);
        const std::uint64_t take = clock.left == 0 || clock.left > samples ? samples : clock.left;
        if (clock.delta != 0 && take > (clock.limit - clock.time) / clock.delta) {
            clock.over = true;
            return;
        }
        clock.time += take * clock.delta;
        if (clock.left != 0) {
            clock.left -= static_cast<std::uint32_t>(take);
        }
        samples -= take;
    }
}

DvTicks mediaTicks(std::uint64_t time, std::uint32_t timescale) {
    return static_cast<DvTicks>(time / timescale * kDvTicksPerSecond +
                                time % timescale * kDvTicksPerSecond / timescale);
}

struct SampleWalk {
    const DvTrack& track;
    SampleClock clock;
    std::uint64_t lastEnd = 0; // the end of the sample read last
    bool haveFirst = false;
    DvTicks firstTicks = 0;
    DvTicks systemTime = 0; // for a track of no timescale: the frames' own system times them
    DvTicks systemTicks = 0;
    bool stopped = false;
};

bool readableSample(const DvRun& run, const SampleWalk& walk, std::uint64_t pos,
                    std::uint64_t size) {
    const std::uint64_t fileSize = run.reader.window.source->size;
    return size >= DifLayout::kSequence && pos >= walk.lastEnd && pos <= fileSize &&
           size <= fileSize - pos;
}

void takeSample(DvRun& run, SampleWalk& walk, std::uint64_t pos, std::uint64_t size) {
    loadRun(run, walk.clock);
    DvFrame frame;
    std::uint32_t sequences = 0;
    if (walk.clock.over || !readFrame(run, pos, size, frame.date, sequences)) {
        walk.stopped = true;
        return;
    }
    if (walk.track.timescale != 0) {
        frame.start = mediaTicks(walk.clock.time, walk.track.timescale);
        const std::uint64_t next = walk.clock.limit - walk.clock.time < walk.clock.delta
                                       ? walk.clock.limit
                                       : walk.clock.time + walk.clock.delta;
        frame.end = mediaTicks(next, walk.track.timescale);
    } else {
        walk.systemTicks = systemFrameTicks(sequences, walk.systemTicks);
        frame.start = walk.systemTime;
        frame.end = walk.systemTime + walk.systemTicks;
        walk.systemTime = frame.end;
    }
    if (!walk.haveFirst) {
        walk.haveFirst = true;
        walk.firstTicks = frame.start;
    }
    frame.start -= walk.firstTicks;
    frame.end -= walk.firstTicks;
    walk.lastEnd = pos + size;
    handFrame(run, frame);
    advanceClock(run, walk.clock, 1);
}

// The samples of one chunk, all of the track's one size: those that can be read are found by
// arithmetic, so that a chunk's count costs nothing however large it is.
void takeEvenChunk(DvRun& run, SampleWalk& walk, std::uint64_t pos, std::uint64_t samples) {
    const std::uint64_t size = walk.track.constantSize;
    const std::uint64_t fileSize = run.reader.window.source->size;
    std::uint64_t first = 0;
    std::uint64_t last = 0; // samples [first, last) are read
    if (size >= DifLayout::kSequence && pos <= fileSize) {
        if (pos < walk.lastEnd) {
            first = (walk.lastEnd - pos + size - 1) / size;
        }
        last = (fileSize - pos) / size;
        last = last < samples ? last : samples;
    }
    if (first >= last) {
        advanceClock(run, walk.clock, samples);
        return;
    }
    advanceClock(run, walk.clock, first);
    for (std::uint64_t i = first; i < last && !walk.stopped; ++i) {
        takeSample(run, walk, pos + i * size, size);
    }
    advanceClock(run, walk.clock, samples - last);
}

// The samples of one chunk, each of its own size ("stsz" entries from `sample` on).
void takeSizedChunk(DvRun& run, SampleWalk& walk, std::uint64_t pos, std::uint32_t sample,
                    std::uint32_t samples) {
    for (std::uint32_t i = 0; i < samples && !walk.stopped; ++i) {
        ByteView view;
        ByteOffset at = 0;
        std::uint32_t size = 0;
        if (!tableEntry(run, run.reader.sizes, sample + i, view, at) || !readBe32(view, at, size)) {
            walk.stopped = true;
            return;
        }
        if (readableSample(run, walk, pos, size)) {
            takeSample(run, walk, pos, size);
        } else {
            advanceClock(run, walk.clock, 1);
        }
        pos += size;
    }
}

// The "stsc" run in force: its samples a chunk, and where the next run starts.
struct ChunkRuns {
    std::uint32_t next = 0;      // the next entry to load
    std::uint32_t perChunk = 0;  // samples a chunk
    std::uint32_t nextFirst = 0; // the chunk (from 1) the next entry starts at; 0 for none
};

// Loads the next entry; false when the table cannot be read.
bool loadChunkRun(DvRun& run, ChunkRuns& runs) {
    TableCursor& table = run.reader.chunks;
    ByteView view;
    ByteOffset at = 0;
    if (!tableEntry(run, table, runs.next, view, at) || !readBe32(view, at + 4, runs.perChunk)) {
        return false;
    }
    ++runs.next;
    runs.nextFirst = 0;
    if (runs.next < table.count) {
        std::uint32_t first = 0;
        if (!tableEntry(run, table, runs.next, view, at) || !readBe32(view, at, first)) {
            return false;
        }
        // A run that says it starts at chunk 0 starts where it stands.
        runs.nextFirst = first != 0 ? first : 1;
    }
    return true;
}

// Chunk `c`'s place in the file, from "stco" or "co64".
bool chunkOffset(DvRun& run, const DvTrack& track, std::uint32_t c, std::uint64_t& pos) {
    ByteView view;
    ByteOffset at = 0;
    if (!tableEntry(run, run.reader.offsets, c, view, at)) {
        return false;
    }
    if (track.largeOffsets) {
        return readBe64(view, at, pos);
    }
    std::uint32_t shortPos = 0;
    const bool inside = readBe32(view, at, shortPos);
    pos = shortPos;
    return inside;
}

void readSamples(DvRun& run, const DvTrack& track) {
    const DvReader& reader = run.reader;
    SampleWalk walk{track, {}, 0, false, 0, 0, 0, false};
    walk.clock.limit =
        track.timescale != 0 ? std::uint64_t{track.timescale} << 32 : ~std::uint64_t{0};
    const std::uint32_t sampleCount =
        track.constantSize != 0 ? track.sampleCount : reader.sizes.count;
    ChunkRuns runs;
    if (reader.chunks.count == 0 || !loadChunkRun(run, runs)) {
        return;
    }
    std::uint32_t sample = 0;
    for (std::uint32_t c = 0; c < reader.offsets.count && sample < sampleCount; ++c) {
        while (runs.nextFirst != 0 && runs.nextFirst <= c + 1) {
            if (!loadChunkRun(run, runs)) {
                return;
            }
        }
        std::uint64_t pos = 0;
        if (!chunkOffset(run, track, c, pos)) {
            return;
        }
        const std::uint32_t inChunk =
            runs.perChunk < sampleCount - sample ? runs.perChunk : sampleCount - sample;
        if (track.constantSize != 0) {
            takeEvenChunk(run, walk, pos, inChunk);
        } else {
            takeSizedChunk(run, walk, pos, sample, inChunk);
        }
        if (walk.stopped || walk.clock.over) {
            return;
        }
        sample += inChunk;
    }
}

constexpr std::uint32_t kMoov = atomType("moov");
constexpr std::uint32_t kTrak = atomType("trak");
constexpr std::uint32_t kMdia = atomType("mdia");
constexpr std::uint32_t kHdlr = atomType("hdlr");
constexpr std::uint32_t kMdhd = atomType("mdhd");
constexpr std::uint32_t kMinf = atomType("minf");
constexpr std::uint32_t kStbl = atomType("stbl");
constexpr std::uint32_t kStsd = atomType("stsd");
constexpr std::uint32_t kStts = atomType("stts");
constexpr std::uint32_t kStsc = atomType("stsc");
constexpr std::uint32_t kStsz = atomType("stsz");
constexpr std::uint32_t kStco = atomType("stco");
constexpr std::uint32_t kCo64 = atomType("co64");
constexpr std::uint32_t kVide = atomType("vide");

// The track is DV video: its tables are set up and true.
bool takeTrack(DvRun& run, const Atom& trak, DvTrack& track) {
    Atom mdia;
    Atom atom;
    std::uint32_t value = 0;
    constexpr std::uint32_t kToMedia[] = {kMdia};
    if (!findPath(run, trak, kToMedia, 1, mdia) ||
        !findAtom(run, mdia.body, mdia.end, kHdlr, atom) ||
        !readU32(run, atom.body + HandlerAtom::kSubtype, atom.end, value) || value != kVide) {
        return false;
    }
    Atom stbl;
    constexpr std::uint32_t kToTable[] = {kMinf, kStbl};
    if (!findPath(run, mdia, kToTable, 2, stbl) ||
        !findAtom(run, stbl.body, stbl.end, kStsd, atom) ||
        !readU32(run, atom.body + SampleDescriptions::kFirstFormat, atom.end, value)) {
        return false;
    }
    const std::uint8_t format[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    if (!isDvCodec(format)) {
        return false;
    }
    DvReader& reader = run.reader;
    track = DvTrack{};
    if (findAtom(run, mdia.body, mdia.end, kMdhd, atom) &&
        readU32(run, atom.body + MediaHeader::kVersion, atom.end, value)) {
        const std::uint32_t at =
            (value >> 24) == 1 ? MediaHeader::kTimescale1 : MediaHeader::kTimescale0;
        if (!readU32(run, atom.body + at, atom.end, track.timescale)) {
            track.timescale = 0;
        }
    }
    reader.durations = {};
    reader.chunks = {};
    reader.sizes = {};
    reader.offsets = {};
    if (findAtom(run, stbl.body, stbl.end, kStts, atom)) {
        beginTable(run, reader.durations, atom, SampleTable::kCount, SampleTable::kEntries, 8);
    }
    if (findAtom(run, stbl.body, stbl.end, kStsc, atom)) {
        beginTable(run, reader.chunks, atom, SampleTable::kCount, SampleTable::kEntries, 12);
    }
    if (findAtom(run, stbl.body, stbl.end, kStsz, atom) &&
        readU32(run, atom.body + SampleSizes::kSize, atom.end, track.constantSize)) {
        if (track.constantSize != 0) {
            if (!readU32(run, atom.body + SampleSizes::kCount, atom.end, track.sampleCount)) {
                track.sampleCount = 0;
            }
        } else {
            beginTable(run, reader.sizes, atom, SampleSizes::kCount, SampleSizes::kEntries, 4);
        }
    }
    if (findAtom(run, stbl.body, stbl.end, kStco, atom)) {
        beginTable(run, reader.offsets, atom, SampleTable::kCount, SampleTable::kEntries, 4);
    } else if (findAtom(run, stbl.body, stbl.end, kCo64, atom)) {
        track.largeOffsets = true;
        beginTable(run, reader.offsets, atom, SampleTable::kCount, SampleTable::kEntries, 8);
    }
    return true;
}

} // namespace

void readQuickTimeFrames(DvRun& run) {
    const std::uint64_t fileSize = run.reader.window.source->size;
    Atom moov;
    if (!findAtom(run, 0, fileSize, kMoov, moov)) {
        run.result.failure = DvFailure::NotDv;
        return;
    }
    Atom trak;
    for (std::uint64_t pos = moov.body; findAtom(run, pos, moov.end, kTrak, trak); pos = trak.end) {
        DvTrack track;
        if (takeTrack(run, trak, track)) {
            if (!run.reader.probing) {
                readSamples(run, track);
            }
            return;
        }
    }
    run.result.failure = DvFailure::NotDv;
}

} // namespace datesrt
