// The clip's transport stream, read as it streams past: its packets, the PAT and PMT that name
// the streams, and the PES packets of the H.264 stream, whose frames' first bytes are searched
// for their recording date. The PAT and PMT are read wherever they come: a later recording
// joined on (cat a.MTS b.MTS) may put its video on another PID. The first of each is taken as it
// is; a later one that differs is taken when its CRC is right, so that one damaged copy cannot
// move the video away.
//
// A clip is a series of 188-byte transport packets, each starting with the sync byte 0x47;
// ".MTS" and ".m2ts" clips put 4 bytes before each (192-byte BDAV packets). The bytes come in
// pieces of any size (feedClip); a packet cut by the end of the file is not read.
//
// The packet size and the first packet are found by a search over the clip's start, for a
// place where several packets in a row begin with the sync byte; a clip copied off a damaged
// card may begin with other bytes, and lose or gain bytes on its way. Where a packet's sync
// byte is missing, the bytes from it on are searched, as a demuxer does, for the next run of
// packets in step, and the bytes passed over are counted. Each PES
// packet of the video that carries a PTS begins a frame; its bytes are kept only up to its
// first slice, where its SEI has been, and the rest of its packets are passed over. Each frame,
// with its times and its date, goes to the frame sink the caller gives (the timeline's), and so
// does each sound stream's first PTS; the reader keeps no frame once it is handed on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"

namespace datesrt {

inline constexpr std::size_t kTransportPacket = 188;
inline constexpr std::size_t kBdavPacket = 192;
inline constexpr std::uint8_t kSyncByte = 0x47;
// The packets whose sync bytes must all be in place for the packet size to be taken at the
// clip's start, and for the packets to be taken as back in step after a missing sync byte (of
// fewer packets the clip's last ones, when it ends before). At the start a false match in
// bytes of any other kind must not be found by chance (one in 2^64 a place).
inline constexpr std::size_t kStartPackets = 8;
inline constexpr std::size_t kResyncPackets = 4;
// How far into the clip its first packet is looked for, and how far an H.264 stream (in the
// PAT and PMT, which a camcorder writes in its first packets): a clip that holds neither is
// refused there and read no further, whatever its size.
inline constexpr std::uint64_t kStartSearch = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kVideoSearch = std::uint64_t{16} << 20;
// The bytes held while packets are searched for: room for the packets of a search.
inline constexpr std::size_t kHoldSize = 4096;
static_assert(kHoldSize >= 2 * kStartPackets * kBdavPacket);

// Transport packet fields.
namespace TsLayout {
inline constexpr std::size_t kSync = 0;
inline constexpr std::size_t kPidHigh = 1; // also the payload unit start bit
inline constexpr std::size_t kPidLow = 2;
inline constexpr std::size_t kControl = 3; // adaptation field control in bits 5 and 4
inline constexpr std::size_t kAdaptationLength = 4;
inline constexpr std::uint8_t kPayloadUnitStart = 0x40;
inline constexpr std::uint8_t kHasAdaptation = 0x20;
inline constexpr std::uint8_t kHasPayload = 0x10;
} // namespace TsLayout

inline constexpr std::size_t kPidCount = 8192;

// Which packets of a PID are read: a mask tested against the packet's second byte with its top
// bit set. Most of a clip is the video past its frames' first bytes, and packets of streams
// not read: a packet of either is passed over by one test.
namespace ReadMask {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kUnitStarts = TsLayout::kPayloadUnitStart;
inline constexpr std::uint8_t kAll = 0x80;
} // namespace ReadMask
inline constexpr std::uint16_t kPatPid = 0;
static_assert(kPatPid == 0, "ClipScan's roles begin with the PAT's");

// A PSI section (PAT, PMT): a table id, a 12-bit length of the bytes after the length field,
// the table, a CRC.
inline constexpr std::size_t kMaxSection = 3 + 4095;
struct SectionBuffer {
    std::uint8_t bytes[kMaxSection];
    std::size_t used = 0;
    bool active = false; // a section has begun and is not complete
};

// A table as last taken, to tell a repeat of it from a new one.
struct TakenTable {
    std::uint8_t bytes[kMaxSection];
    std::size_t size = 0; // 0 until one is taken
};

enum class PidRole : std::uint8_t {
    None,  // not read
    Pat,   // the program association table
    Pmt,   // the program map table
    Video, // the H.264 stream
    Sound, // a sound stream of the first PMT, until its first PTS
};

enum class ClipFailure : std::uint8_t {
    None,
    NotTransportStream, // no packets of either size in the clip's start
    NoVideo,            // no PMT, or no H.264 stream in it, in the clip's first 16 MiB
    NoDate,             // no frame holds a date-time
};

// The bytes of a frame kept for its date: room for its SEI and the NALs before it, which on a
// camcorder are some hundred bytes. A frame longer than this before its first slice is read
// as far as it goes.
inline constexpr std::size_t kFramePrefix = std::size_t{32} * 1024;

// Sound streams' first PTS kept until the video's first: a camcorder's clip has one or two such
// streams; beyond this many they take no part in the clip's start.
inline constexpr std::size_t kWaitingStarts = 16;

// The arrays that the scan's counts say how much of is in use: bytes and nothing else, which need
// no clearing between clips.
struct ScanBuffers {
    std::uint8_t hold[kHoldSize];
    std::uint8_t carry[kBdavPacket]; // a packet split between two pieces
    std::uint8_t prefix[kFramePrefix];
    std::uint8_t scratch[kFramePrefix];
    std::uint64_t waitingStarts[kWaitingStarts];
};

// What a scan knows of its clip. beginClipScan resets every field at once, from the initialisers
// here; only the buffers it points at keep their bytes.
struct ClipScan {
    ScanBuffers* buffers = nullptr;
    FrameSink frames; // where each frame, and each other stream's first PTS, goes

    std::size_t packetSize = 0; // 0 until the packet size is known
    std::size_t syncOffset = 0; // where the transport packet starts in each packet
    // While `searching` (from the start until the first packet is found, and after a missing
    // sync byte), the bytes not yet passed over or read: `hold` holds them.
    bool searching = true;
    std::size_t holdUsed = 0;
    std::size_t carryUsed = 0;
    std::uint64_t fed = 0;     // bytes of the clip taken in
    std::uint64_t skipped = 0; // bytes passed over by the searches, none of a packet in step
    bool anyDated = false;     // a frame handed on held a date-time
    // The clip is refused before its end (no packets at its start, no H.264 stream in its
    // first 16 MiB): nothing more of it is read.
    ClipFailure stopped = ClipFailure::None;

    PidRole roles[kPidCount] = {PidRole::Pat}; // kPatPid, the others None
    std::uint8_t readMasks[kPidCount] = {};    // from the roles, and for the video from `keeping`
    bool rolesChanged = false;                 // by the table just read: the masks follow
    std::uint16_t pmtPid = kPatPid;            // kPatPid until a PAT names the PMT's
    std::uint16_t videoPid = kPatPid;          // while haveVideo
    bool haveVideo = false;
    SectionBuffer patSection;
    SectionBuffer pmtSection;
    TakenTable pat; // the PAT and the PMT in force
    TakenTable pmt;

    // The frame whose first bytes are being kept (in `prefix`).
    bool inFrame = false;
    bool keeping = false; // no slice yet
    FrameRecord frame;
    std::size_t prefixUsed = 0;
    std::size_t sliceSearch = 0; // where the search for the first slice goes on

    // The video's decode times are unwrapped each against the one before, a PTS against its
    // frame's decode time; a sound stream's first PTS is unwrapped against the video's last PTS,
    // and moves nothing of it. Those that come before the video's first wait for it.
    bool haveVideoPts = false;
    Ticks videoDts = 0; // the last video decode time, unwrapped
    Ticks videoPts = 0; // the last video PTS, unwrapped
    std::size_t waitingCount = 0;
};

// Ready for a new clip, every field at its first value; the bytes kept go in `buffers`, which
// outlive the clip's use, the frames to `frames`.
void beginClipScan(ClipScan& scan, ScanBuffers& buffers, const FrameSink& frames);

// False once the clip is refused (`stopped`): the rest of it need not be read.
bool feedClip(ClipScan& scan, const std::uint8_t* bytes, std::size_t size);

// After the last piece: the last frame is handed on, and the clip's failure, if it has one, said.
ClipFailure finishClipScan(ClipScan& scan);

} // namespace datesrt
