// DV in AVI. An AVI file is a RIFF file of form "AVI ": chunks of a four-character id, a
// 32-bit little-endian size of the bytes after the size, and the bytes, padded to an even size;
// a LIST chunk holds a form code and further chunks. The "hdrl" list describes the streams, one
// "strl" list each in stream order ("strh": its type, handler, scale and rate; "strf": its
// format), and the "movi" list holds the streams' chunks, named by the stream's number in two
// decimal digits and two letters ("00dc" a frame of stream 0). OpenDML files past 1 GB carry on
// in further RIFF parts of form "AVIX", each with a "movi" list of its own.
//
// The frames are read as the chunks stand, in file order, so the indexes (idx1, and OpenDML's
// indx and ix## chunks) are not needed: a capture writes each frame's chunk as it comes, a
// dropped frame as a chunk of no bytes, and indexes them in that same order, so chunk k of the
// stream is index entry k and frame k. A capture that was stopped before it wrote its index
// has frames no index lists; one stopped before it finished its headers leaves a RIFF or
// "movi" size of 0, or one past the end: such a list is taken to run to the end of the part
// around it.
#include "dv/dv_frames.hpp"

namespace datesrt {

namespace {

namespace RiffLayout {
inline constexpr std::uint32_t kId = 0;
inline constexpr std::uint32_t kSize = 4;
inline constexpr std::uint32_t kForm = 8; // of a RIFF or LIST chunk
inline constexpr std::uint32_t kChunkHeader = 8;
inline constexpr std::uint32_t kListHeader = 12;
} // namespace RiffLayout

// The stream header ("strh").
namespace StreamHeader {
inline constexpr std::uint32_t kType = 0;    // "vids", "auds", "iavs"
inline constexpr std::uint32_t kHandler = 4; // the codec's four-character code
// 8-19: flags, priority, language, initial frames, not read
inline constexpr std::uint32_t kScale = 20;
inline constexpr std::uint32_t kRate = 24; // rate / scale frames a second
inline constexpr std::uint32_t kReadExtent = 28;
} // namespace StreamHeader

// A video stream's format ("strf"): a BITMAPINFOHEADER.
namespace BitmapInfo {
// 0-15: size, width, height, planes, bit count, not read
inline constexpr std::uint32_t kCompression = 16;
inline constexpr std::uint32_t kReadExtent = 20;
} // namespace BitmapInfo

constexpr std::uint32_t kRiff = fourCc("RIFF");
constexpr std::uint32_t kList = fourCc("LIST");
constexpr std::uint32_t kAviForm = fourCc("AVI ");
constexpr std::uint32_t kAvixForm = fourCc("AVIX");
constexpr std::uint32_t kHdrl = fourCc("hdrl");
constexpr std::uint32_t kStrl = fourCc("strl");
constexpr std::uint32_t kStrh = fourCc("strh");
constexpr std::uint32_t kStrf = fourCc("strf");
constexpr std::uint32_t kMovi = fourCc("movi");
constexpr std::uint32_t kRec = fourCc("rec ");
constexpr std::uint32_t kVids = fourCc("vids");
constexpr std::uint32_t kIavs = fourCc("iavs");

// A stream's chunk ids have at most 100 stream numbers.
constexpr std::uint32_t kMaxStreams = 100;

// A frame longer than this is not taken as the stream's own timing.
constexpr std::uint64_t kMaxFrameTicks = 10 * kDvTicksPerSecond;

struct Chunk {
    std::uint64_t pos = 0;
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::uint32_t form = 0; // of a RIFF or LIST chunk
    std::uint64_t end = 0;  // after its bytes and its pad byte
};

struct AviWalk {
    bool haveStream = false;
    std::uint32_t streams = 0;     // strl lists met
    std::uint16_t chunkPrefix = 0; // the stream number's two digits, as the chunk id holds them
    // Ticks a frame as the stream times it: quotient and remainder of scale x 90000 / rate;
    // `ownTiming` false when scale or rate make no frame time, and the frames' own system times
    // them.
    bool ownTiming = false;
    std::uint64_t rate = 0;
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    std::uint64_t frames = 0;
    DvTicks systemTime = 0;
    DvTicks systemTicks = 0;
    bool stopped = false;
};

std::uint64_t partEnd(const Chunk& chunk, std::uint64_t outer) {
    const std::uint64_t end = chunk.pos + RiffLayout::kChunkHeader + chunk.size;
    return chunk.size == 0 || end > outer ? outer : end;
}

// The chunk header at `pos`, which must lie before `end`; false when it does not fit.
bool readChunk(DvRun& run, std::uint64_t pos, std::uint64_t end, Chunk& chunk) {
    if (end < pos || end - pos < RiffLayout::kChunkHeader) {
        return false;
    }
    const bool roomForForm = end - pos >= RiffLayout::kListHeader;
    ByteView view;
    ByteOffset at = 0;
    if (!windowBytes(run.reader.window, pos,
                     roomForForm ? RiffLayout::kListHeader : RiffLayout::kChunkHeader, view, at)) {
        return false;
    }
    chunk.pos = pos;
    chunk.form = 0;
    if (!readLe32(view, at + RiffLayout::kId, chunk.id) ||
        !readLe32(view, at + RiffLayout::kSize, chunk.size) ||
        (roomForForm && !readLe32(view, at + RiffLayout::kForm, chunk.form))) {
        return false;
    }
    chunk.end = pos + RiffLayout::kChunkHeader + chunk.size + (chunk.size & 1);
    return true;
}

// The stream list's type, handler and timing; the DV stream is the first one that is type 1
// (interleaved DV) or video whose handler or compression names DV.
void readStreamList(DvRun& run, AviWalk& walk, std::uint64_t pos, std::uint64_t end) {
    bool dv = false;
    std::uint32_t type = 0;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    for (Chunk chunk; readChunk(run, pos, end, chunk); pos = chunk.end) {
        ByteView view;
        ByteOffset at = 0;
        const ByteOffset body = RiffLayout::kChunkHeader;
        if (chunk.id == kStrh && chunk.size >= StreamHeader::kReadExtent &&
            windowBytes(run.reader.window, chunk.pos, body + StreamHeader::kReadExtent, view, at)) {
            std::uint8_t handler[4] = {};
            if (!readLe32(view, at + body + StreamHeader::kType, type) ||
                !readCode(view, at + body + StreamHeader::kHandler, handler) ||
                !readLe32(view, at + body + StreamHeader::kScale, scale) ||
                !readLe32(view, at + body + StreamHeader::kRate, rate)) {
                dv = false;
                break;
            }
            dv = type == kIavs || (type == kVids && isDvCodec(handler));
        } else if (chunk.id == kStrf && !dv && chunk.size >= BitmapInfo::kReadExtent &&
                   windowBytes(run.reader.window, chunk.pos, body + BitmapInfo::kReadExtent, view,
                               at)) {
            std::uint8_t compression[4] = {};
            // Only a video stream's format is a bitmap header; its header came first.
            dv = type == kVids &&
                 readCode(view, at + body + BitmapInfo::kCompression, compression) &&
                 isDvCodec(compression);
        }
    }
    const std::uint32_t number = walk.streams++;
    if (!dv || walk.haveStream || number >= kMaxStreams) {
        return;
    }
    walk.haveStream = true;
    walk.chunkPrefix = static_cast<std::uint16_t>(('0' + number / 10) | ('0' + number % 10) << 8);
    const std::uint64_t perFrame = std::uint64_t{scale} * kDvTicksPerSecond;
    walk.ownTiming = rate != 0 && perFrame >= rate && perFrame / rate <= kMaxFrameTicks;
    if (walk.ownTiming) {
        walk.rate = rate;
        walk.quotient = perFrame / rate;
        walk.remainder = perFrame % rate;
    }
}

void readHeaderList(DvRun& run, AviWalk& walk, std::uint64_t pos, std::uint64_t end) {
    for (Chunk chunk; readChunk(run, pos, end, chunk); pos = chunk.end) {
        if (chunk.id == kList && chunk.form == kStrl) {
            readStreamList(run, walk, chunk.pos + RiffLayout::kListHeader, partEnd(chunk, end));
        }
    }
}

// Frame k's start by the stream's timing: k x scale x 90000 / rate ticks, rounded down, with
// k split by the rate so that no product passes 64 bits.
DvTicks streamTicks(const AviWalk& walk, std::uint64_t k) {
    const std::uint64_t whole = k / walk.rate;
    const std::uint64_t part = k % walk.rate;
    return static_cast<DvTicks>(k * walk.quotient + whole * walk.remainder +
                                part * walk.remainder / walk.rate);
}

// One chunk of the DV stream: a frame. False when the walk ends here.
bool takeChunk(DvRun& run, AviWalk& walk, const Chunk& chunk, std::uint64_t end) {
    const std::uint64_t bytesEnd = chunk.pos + RiffLayout::kChunkHeader + chunk.size;
    if (bytesEnd > end) {
        return false; // a frame cut by the end of the file is not a frame
    }
    DvFrame frame;
    std::uint32_t sequences = 0;
    if (!readFrame(run, chunk.pos + RiffLayout::kChunkHeader, chunk.size, frame.date, sequences)) {
        return false;
    }
    if (walk.ownTiming) {
        frame.start = streamTicks(walk, walk.frames);
        frame.end = streamTicks(walk, walk.frames + 1);
    } else {
        walk.systemTicks = systemFrameTicks(sequences, walk.systemTicks);
        frame.start = walk.systemTime;
        frame.end = walk.systemTime + walk.systemTicks;
        walk.systemTime = frame.end;
    }
    ++walk.frames;
    handFrame(run, frame);
    return true;
}

bool isStreamChunk(const AviWalk& walk, std::uint32_t id) {
    if ((id & 0xFFFF) != walk.chunkPrefix) {
        return false;
    }
    // Of a video stream's chunks, "ix" are OpenDML's index and "pc" palette changes.
    const std::uint32_t kind = id >> 16;
    return kind != ('i' | 'x' << 8) && kind != ('p' | 'c' << 8);
}

// The chunks of a "movi" list, and of the "rec " lists that group them (one level: a list in
// a "rec " list is passed over).
void readMovieList(DvRun& run, AviWalk& walk, std::uint64_t pos, std::uint64_t end) {
    bool inRecord = false;
    std::uint64_t recordEnd = 0;
    std::uint64_t afterRecord = 0;
    while (!walk.stopped) {
        const std::uint64_t limit = inRecord ? recordEnd : end;
        Chunk chunk;
        if (!readChunk(run, pos, limit, chunk)) {
            if (!inRecord) {
                return;
            }
            inRecord = false;
            pos = afterRecord;
            continue;
        }
        pos = chunk.end;
        if (chunk.id == kList) {
            if (chunk.form == kRec && !inRecord) {
                inRecord = true;
                recordEnd = partEnd(chunk, end);
                afterRecord = recordEnd == end ? end : chunk.end;
                pos = chunk.pos + RiffLayout::kListHeader;
            }
        } else if (isStreamChunk(walk, chunk.id) && !takeChunk(run, walk, chunk, limit)) {
            walk.stopped = true;
        }
    }
}

// One RIFF part: the stream headers (of the first part) and the frames.
void readPart(DvRun& run, AviWalk& walk, std::uint64_t pos, std::uint64_t end) {
    for (Chunk chunk; !walk.stopped && readChunk(run, pos, end, chunk); pos = chunk.end) {
        if (chunk.id != kList) {
            continue;
        }
        const std::uint64_t listEnd = partEnd(chunk, end);
        if (chunk.form == kHdrl && walk.streams == 0) {
            readHeaderList(run, walk, chunk.pos + RiffLayout::kListHeader, listEnd);
        } else if (chunk.form == kMovi) {
            if (!walk.haveStream || run.reader.probing) {
                run.result.failure = walk.haveStream ? DvFailure::None : DvFailure::NotDv;
                walk.stopped = true;
                return;
            }
            readMovieList(run, walk, chunk.pos + RiffLayout::kListHeader, listEnd);
            // A "movi" list taken to run to its part's end has taken the rest of the part.
            if (listEnd == end) {
                chunk.end = end;
            }
        }
    }
}

} // namespace

void readAviFrames(DvRun& run) {
    AviWalk walk;
    const std::uint64_t fileSize = run.reader.window.source->size;
    std::uint64_t pos = 0;
    for (Chunk part; !walk.stopped && readChunk(run, pos, fileSize, part); pos = part.end) {
        if (part.id != kRiff || (part.form != kAviForm && part.form != kAvixForm) ||
            (part.form == kAvixForm) != (pos != 0)) {
            break; // the RIFF parts are the file: what follows them is not read
        }
        const std::uint64_t end = partEnd(part, fileSize);
        readPart(run, walk, part.pos + RiffLayout::kListHeader, end);
        if (end == fileSize) {
            part.end = end;
        }
    }
    if (!walk.haveStream && run.result.failure == DvFailure::None) {
        run.result.failure = DvFailure::NotDv;
    }
}

} // namespace datesrt
