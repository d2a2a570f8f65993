// The clip's transport stream, read as it streams past: its packets, the PAT and PMT that name
// the streams, and the PES packets of the H.264 stream, whose frames' first bytes are searched
// for their recording date.
//
// A clip is a series of 188-byte transport packets, each starting with the sync byte 0x47;
// ".MTS" and ".m2ts" clips put 4 bytes before each (192-byte BDAV packets). The bytes come in
// pieces of any size (feedClip); a packet cut by the end of the file is not read. Each PES
// packet of the video that carries a PTS begins a frame; its bytes are kept only up to its
// first slice, where its SEI has been, and the rest of its packets are passed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clip/frame_runs.hpp"

namespace datesrt {

inline constexpr std::size_t kTransportPacket = 188;
inline constexpr std::size_t kBdavPacket = 192;
inline constexpr std::uint8_t kSyncByte = 0x47;
// The packets whose sync bytes must all be in place for the packet size to be taken.
inline constexpr std::size_t kDetectPackets = 4;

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
inline constexpr std::uint16_t kPatPid = 0;

// A PSI section (PAT, PMT): a table id, a 12-bit length of the bytes after the length field,
// the table, a CRC.
inline constexpr std::size_t kMaxSection = 3 + 4095;
struct SectionBuffer {
    std::uint8_t bytes[kMaxSection];
    std::size_t used = 0;
    bool active = false; // a section has begun and is not complete
};

enum class PidRole : std::uint8_t {
    None,  // not read
    Pat,   // the program association table
    Pmt,   // the program map table
    Video, // the H.264 stream
    Other, // another stream of the PMT, until its first PTS
};

enum class ClipFailure : std::uint8_t {
    None,
    NotTransportStream, // no packets of either size
    NoVideo,            // no PMT, or no H.264 stream in it
    NoDate,             // no frame holds a date-time
    ScratchFile,        // the runs' scratch file could not be written
};

// The bytes of a frame kept for its date: room for its SEI and the NALs before it, which on a
// camcorder are some hundred bytes. A frame longer than this before its first slice is read
// as far as it goes.
inline constexpr std::size_t kFramePrefix = std::size_t{32} * 1024;

struct ClipScan {
    std::size_t packetSize = 0; // 0 until the packet size is known
    std::size_t syncOffset = 0; // where the transport packet starts in each packet
    std::uint8_t head[kDetectPackets * kBdavPacket];
    std::size_t headUsed = 0;
    std::uint8_t carry[kBdavPacket]; // a packet split between two pieces
    std::size_t carryUsed = 0;

    PidRole roles[kPidCount] = {};
    SectionBuffer section; // of the PAT, then of the PMT
    bool haveVideo = false;

    // The frame whose first bytes are being kept.
    bool inFrame = false;
    bool keeping = false; // no slice yet
    FrameSlot frame;
    std::uint8_t prefix[kFramePrefix];
    std::size_t prefixUsed = 0;
    std::size_t sliceSearch = 0; // where the search for the first slice goes on
    std::uint8_t scratch[kFramePrefix];

    bool haveReference = false;
    Ticks reference = 0; // the last PTS, unwrapped

    FrameRuns frames;
};

// Ready for a new clip (a scan of an earlier clip must have been released).
void beginClipScan(ClipScan& scan);

void feedClip(ClipScan& scan, const std::uint8_t* bytes, std::size_t size);

// After the last piece: the runs are complete and can be read (frame_runs.hpp), or the clip
// has failed.
ClipFailure finishClipScan(ClipScan& scan);

// Removes the runs' scratch file, if any.
void releaseClipScan(ClipScan& scan);

} // namespace datesrt
