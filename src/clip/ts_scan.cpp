#include "clip/ts_scan.hpp"

#include <cstring>

#include "bytes/byte_reader.hpp"
#include "clip/sei_dates.hpp"

namespace datesrt {

namespace {

constexpr std::uint8_t kPatTableId = 0x00;
constexpr std::uint8_t kPmtTableId = 0x02;
constexpr std::uint8_t kH264StreamType = 0x1B;

// A PSI section (PAT, PMT): its table id, a 12-bit length of the bytes after the length field,
// the table, a CRC of 4 bytes.
namespace PsiLayout {
constexpr ByteOffset kTableId = 0;
constexpr ByteOffset kSectionLength = 1; // low 12 bits
constexpr ByteOffset kHeader = 3;        // the bytes the section length does not count
constexpr ByteOffset kCrc = 4;
// PAT: after its 8-byte header, program entries up to the CRC.
constexpr ByteOffset kFirstProgram = 8;
// PMT: the program info length at 10 (low 12 bits), its descriptors, then the stream entries.
constexpr ByteOffset kProgramInfoLength = 10;
constexpr ByteOffset kFirstStream = 12;
} // namespace PsiLayout

// A PAT entry: a program number and the PID of its PMT (low 13 bits).
namespace PatEntry {
constexpr ByteOffset kProgramNumber = 0;
constexpr ByteOffset kPmtPid = 2;
constexpr std::uint32_t kLength = 4;
} // namespace PatEntry

// A PMT stream entry: its stream type, its PID (low 13 bits), the length of its descriptors
// (low 12 bits); the descriptors follow.
namespace PmtStream {
constexpr ByteOffset kStreamType = 0;
constexpr ByteOffset kPid = 1;
constexpr ByteOffset kInfoLength = 3;
constexpr std::uint32_t kLength = 5;
} // namespace PmtStream

// PES: 00 00 01, the stream id, a 2-byte length, then for most streams a flags byte (10 in its
// top bits), the PTS and DTS flags, the header's length, the PTS as 5 bytes and the DTS as 5
// more.
namespace PesLayout {
constexpr ByteOffset kStreamId = 3;
constexpr ByteOffset kMarkers = 6;
constexpr ByteOffset kFlags = 7;
constexpr ByteOffset kHeaderLength = 8;
constexpr ByteOffset kPts = 9;
constexpr ByteOffset kDts = 14;
constexpr std::uint32_t kPtsLength = 5;
constexpr std::uint8_t kHasPts = 0x80;
constexpr std::uint8_t kHasDts = 0x40; // with kHasPts
} // namespace PesLayout

constexpr std::uint16_t kPidMask = 0x1FFF;
constexpr std::uint16_t kLengthMask = 0x0FFF;

// A PID in the low 13 bits of the two bytes at `pos`; false when they are not inside.
bool pidAt(ByteView bytes, ByteOffset pos, std::uint16_t& pid) {
    const bool inside = readBe16(bytes, pos, pid);
    pid &= kPidMask;
    return inside;
}

// A 12-bit length in the low bits of the two bytes at `pos`; false when they are not inside.
bool lengthAt(ByteView bytes, ByteOffset pos, std::uint16_t& length) {
    const bool inside = readBe16(bytes, pos, length);
    length &= kLengthMask;
    return inside;
}

// Copies as many of `size` bytes as there is room for after the `used` bytes of a buffer of
// `capacity`; returns how many were taken.
std::size_t appendUpTo(std::uint8_t* buffer, std::size_t& used, std::size_t capacity,
                       const std::uint8_t* bytes, std::size_t size) {
    const std::size_t room = capacity - used;
    const std::size_t take = size < room ? size : room;
    std::memcpy(buffer + used, bytes, take);
    used += take;
    return take;
}

// A payload of a transport packet (less than 188 bytes), or a section, as bytes to read.
ByteView viewOf(const std::uint8_t* bytes, std::size_t size) {
    return ByteView{bytes, static_cast<std::uint32_t>(size)};
}

// Streams without the optional PES header: program stream map, padding, private stream 2,
// ECM, EMM, program stream directory, DSM-CC, H.222.1 type E.
bool hasOptionalHeader(std::uint8_t streamId) {
    switch (streamId) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF:
        return false;
    default:
        return true;
    }
}

struct PesStart {
    bool valid = false;
    bool hasPts = false;
    bool hasDts = false;
    std::uint64_t pts = 0; // 33 bits each
    std::uint64_t dts = 0;
    std::size_t dataStart = 0; // where the stream's own bytes begin in the payload
};

// A 33-bit PTS or DTS in its 5 bytes: 3 bits, 15 and 15, each group followed by a marker bit.
// False when the 5 bytes are not inside.
bool readPts(ByteView payload, ByteOffset pos, std::uint64_t& pts) {
    std::uint8_t high = 0;
    std::uint16_t middle = 0;
    std::uint16_t low = 0;
    if (!readU8(payload, pos, high) || !readBe16(payload, pos + 1, middle) ||
        !readBe16(payload, pos + 3, low)) {
        return false;
    }
    pts = static_cast<std::uint64_t>((high >> 1) & 0x07u) << 30 |
          static_cast<std::uint64_t>(middle >> 1) << 15 | static_cast<std::uint64_t>(low >> 1);
    return true;
}

PesStart readPesStart(ByteView payload) {
    using namespace PesLayout;
    PesStart pes;
    std::uint16_t zeros = 0;
    std::uint8_t one = 0;
    std::uint8_t streamId = 0;
    // The start code, the stream id and the length (bytes 0..5) are there, or it is no PES start.
    if (!contains(payload, 0, kMarkers) || !readBe16(payload, 0, zeros) ||
        !readU8(payload, 2, one) || !readU8(payload, kStreamId, streamId) || zeros != 0 ||
        one != 1) {
        return pes;
    }
    pes.valid = true;
    if (!hasOptionalHeader(streamId)) {
        pes.dataStart = kMarkers;
        return pes;
    }
    std::uint8_t markers = 0;
    std::uint8_t flags = 0;
    std::uint8_t headerLength = 0;
    if (!readU8(payload, kMarkers, markers) || !readU8(payload, kFlags, flags) ||
        !readU8(payload, kHeaderLength, headerLength) || (markers & 0xC0) != 0x80) {
        pes.valid = false;
        return pes;
    }
    // A header length that points past the payload ends the header at the payload's end.
    const std::size_t headerEnd = kPts + std::size_t{headerLength};
    pes.dataStart = headerEnd < payload.size ? headerEnd : payload.size;
    if ((flags & kHasPts) != 0 && kPts + kPtsLength <= pes.dataStart &&
        readPts(payload, kPts, pes.pts)) {
        pes.hasPts = true;
        pes.hasDts = (flags & kHasDts) != 0 && kDts + kPtsLength <= pes.dataStart &&
                     readPts(payload, kDts, pes.dts);
    }
    return pes;
}

// The PTS counts modulo 2^33; each is taken as the value nearest to `near`, so that a wrap goes
// on upwards and a B-frame's earlier PTS stays a little below.
Ticks unwrapNear(Ticks near, std::uint64_t pts) {
    constexpr std::uint64_t kModulus = std::uint64_t{1} << 33;
    const std::uint64_t step = (pts - static_cast<std::uint64_t>(near)) & (kModulus - 1);
    return near + (step >= kModulus / 2 ? static_cast<Ticks>(step) - static_cast<Ticks>(kModulus)
                                        : static_cast<Ticks>(step));
}

// A video frame's decode time, unwrapped against the frame before, and its PTS against its decode
// time. The first one also places the sound streams' first PTS that came before it.
void unwrapFrameTimes(ClipScan& scan, const PesStart& pes) {
    const std::uint64_t decode = pes.hasDts ? pes.dts : pes.pts;
    scan.videoDts =
        scan.haveVideoPts ? unwrapNear(scan.videoDts, decode) : static_cast<Ticks>(decode);
    scan.videoPts = unwrapNear(scan.videoDts, pes.pts);
    scan.frame.dts = scan.videoDts;
    scan.frame.pts = scan.videoPts;
    if (scan.haveVideoPts) {
        return;
    }
    scan.haveVideoPts = true;
    for (std::size_t i = 0; i < scan.waitingCount; ++i) {
        scan.frames.streamStart(scan.frames.context,
                                unwrapNear(scan.videoPts, scan.buffers->waitingStarts[i]));
    }
    scan.waitingCount = 0;
}

void noteSoundStart(ClipScan& scan, std::uint64_t pts) {
    if (scan.haveVideoPts) {
        scan.frames.streamStart(scan.frames.context, unwrapNear(scan.videoPts, pts));
    } else if (scan.waitingCount < kWaitingStarts) {
        scan.buffers->waitingStarts[scan.waitingCount++] = pts;
    }
}

// Adds a packet's payload to the section being gathered; true when it is complete. A section
// starts in a packet with the unit start bit, after a pointer byte that says where.
bool gatherSection(SectionBuffer& section, const std::uint8_t* payload, std::size_t size,
                   bool unitStart) {
    if (unitStart) {
        std::uint8_t pointer = 0;
        if (!readU8(viewOf(payload, size), 0, pointer) ||
            !contains(viewOf(payload, size), 0, pointer + 1u)) {
            section.active = false;
            return false;
        }
        const std::size_t skip = std::size_t{pointer} + 1;
        payload += skip;
        size -= skip;
        section.used = 0;
        section.active = true;
    } else if (!section.active) {
        return false;
    }
    appendUpTo(section.bytes, section.used, kMaxSection, payload, size);
    std::uint16_t sectionLength = 0;
    if (!lengthAt(viewOf(section.bytes, section.used), PsiLayout::kSectionLength, sectionLength)) {
        return false;
    }
    // A section length past the bytes so far waits for the packets that bring the rest.
    const std::size_t length = PsiLayout::kHeader + std::size_t{sectionLength};
    if (section.used < length) {
        return false;
    }
    section.active = false;
    section.used = length;
    return true;
}

// The kept bytes end at the first slice, or where the room ends: the frame's date is read.
void readFrameDate(ClipScan& scan, std::size_t size) {
    scan.frame.dated = findFrameDate(scan.buffers->prefix, size, scan.buffers->scratch,
                                     scan.frame.clock, scan.frame.zone);
    scan.keeping = false;
}

void keepFrameBytes(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    appendUpTo(scan.buffers->prefix, scan.prefixUsed, kFramePrefix, bytes, size);
    const std::size_t slice =
        findSliceStart(scan.buffers->prefix, scan.sliceSearch, scan.prefixUsed);
    if (slice < scan.prefixUsed || scan.prefixUsed == kFramePrefix) {
        readFrameDate(scan, slice);
        return;
    }
    scan.sliceSearch = scan.prefixUsed >= 3 ? scan.prefixUsed - 3 : 0;
}

void endFrame(ClipScan& scan) {
    if (!scan.inFrame) {
        return;
    }
    if (scan.keeping) {
        readFrameDate(scan, scan.prefixUsed);
    }
    if (scan.frame.dated) {
        scan.anyDated = true;
    }
    scan.frames.frame(scan.frames.context, scan.frame);
    scan.inFrame = false;
}

// Whether a sound stream's type: MPEG-1 and -2 audio, AAC (ADTS, LATM), and the Blu-ray types
// of LPCM, AC-3, DTS, TrueHD, E-AC-3, DTS-HD and their secondary streams. Only the picture and
// the sound take part in the clip's start, as in players: not the subtitles (a camcorder's
// presentation graphics, 0x90, may start before the picture), nor other streams.
bool isSoundType(std::uint8_t type) {
    switch (type) {
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x11:
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0xA1:
    case 0xA2:
        return true;
    default:
        return false;
    }
}

// The CRC-32 of MPEG sections (polynomial 0x04C11DB7, first bit the highest, starting at all
// ones): over a whole section with its CRC it is 0.
bool crcIsRight(ByteView section) {
    std::uint32_t crc = 0xFFFFFFFF;
    std::uint8_t byte = 0;
    for (ByteOffset pos = 0; readU8(section, pos, byte); ++pos) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? crc << 1 ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc == 0;
}

// Whether the gathered section, of the table id wanted and long enough, is to be read: the first
// such table; a later one when it differs from the one in force and its CRC is right. It is kept
// as the one in force.
bool takeTable(TakenTable& taken, ByteView section, std::uint8_t tableId, std::size_t least) {
    std::uint8_t id = 0;
    if (!contains(section, 0, static_cast<std::uint32_t>(least)) ||
        !readU8(section, PsiLayout::kTableId, id) || id != tableId) {
        return false;
    }
    if (taken.size != 0) {
        const bool repeated =
            taken.size == section.size && std::memcmp(taken.bytes, section.data, section.size) == 0;
        if (repeated || !crcIsRight(section)) {
            return false;
        }
    }
    std::memcpy(taken.bytes, section.data, section.size);
    taken.size = section.size;
    return true;
}

// The first program's PMT PID.
void readPat(ClipScan& scan) {
    using namespace PsiLayout;
    const ByteView section = viewOf(scan.patSection.bytes, scan.patSection.used);
    if (!takeTable(scan.pat, section, kPatTableId, kFirstProgram + kCrc)) {
        return;
    }
    // The entries end at the CRC: one whose 4 bytes are not all before it is not there.
    const ByteView table = viewOf(section.data, section.size - kCrc);
    std::uint16_t program = 0;
    std::uint16_t pid = 0;
    for (ByteOffset pos = kFirstProgram; readBe16(table, pos + PatEntry::kProgramNumber, program) &&
                                         pidAt(table, pos + PatEntry::kPmtPid, pid);
         pos += PatEntry::kLength) {
        // Program 0 gives the network information table's PID, not a PMT.
        if (program != 0 && pid != kPatPid) {
            if (pid != scan.pmtPid) {
                if (scan.pmtPid != kPatPid) {
                    scan.roles[scan.pmtPid] = PidRole::None;
                }
                scan.roles[pid] = PidRole::Pmt;
                scan.pmtPid = pid;
                scan.pmtSection.active = false;
                scan.rolesChanged = true;
            }
            return;
        }
    }
}

// The streams of the PMT: its first H.264 stream is the video; the sound streams of the first
// PMT take part in the clip's start. A later PMT that puts the video on another PID ends the
// frame being read there.
void readPmt(ClipScan& scan) {
    using namespace PsiLayout;
    const ByteView section = viewOf(scan.pmtSection.bytes, scan.pmtSection.used);
    const bool first = scan.pmt.size == 0;
    if (!takeTable(scan.pmt, section, kPmtTableId, kFirstStream + kCrc)) {
        return;
    }
    // The stream entries end at the CRC; a program info or descriptor length that points past
    // them leaves no stream after it. Positions stay below 2^16: no sum wraps.
    // An entry is there when its 5 bytes, up to its descriptors' length, are before the CRC.
    const ByteView table = viewOf(section.data, section.size - kCrc);
    bool found = false;
    std::uint16_t video = kPatPid;
    std::uint16_t programInfo = 0;
    std::uint16_t pid = 0;
    std::uint8_t type = 0;
    std::uint16_t streamInfo = 0;
    for (ByteOffset pos =
             kFirstStream +
             (lengthAt(table, kProgramInfoLength, programInfo) ? programInfo : table.size);
         readU8(table, pos + PmtStream::kStreamType, type) &&
         pidAt(table, pos + PmtStream::kPid, pid) &&
         lengthAt(table, pos + PmtStream::kInfoLength, streamInfo);
         pos += PmtStream::kLength + streamInfo) {
        const PidRole role = scan.roles[pid];
        if (type == kH264StreamType && !found &&
            (role == PidRole::None || role == PidRole::Video)) {
            video = pid;
            found = true;
        } else if (first && role == PidRole::None && isSoundType(type)) {
            scan.roles[pid] = PidRole::Sound;
        }
    }
    if (scan.haveVideo && (!found || video != scan.videoPid)) {
        endFrame(scan);
        scan.keeping = false;
        scan.roles[scan.videoPid] = PidRole::None;
    }
    if (found) {
        scan.roles[video] = PidRole::Video;
        scan.videoPid = video;
        scan.haveVideo = true;
    }
    scan.rolesChanged = true;
}

void readVideo(ClipScan& scan, const std::uint8_t* payload, std::size_t size, bool unitStart) {
    if (!unitStart) {
        if (scan.keeping) {
            keepFrameBytes(scan, payload, size);
        }
        return;
    }
    const PesStart pes = readPesStart(viewOf(payload, size));
    if (!pes.valid) {
        return;
    }
    if (!pes.hasPts) {
        // A PES packet without a PTS goes on with the frame before it.
        if (scan.keeping) {
            keepFrameBytes(scan, payload + pes.dataStart, size - pes.dataStart);
        }
        return;
    }
    endFrame(scan);
    scan.inFrame = true;
    scan.keeping = true;
    scan.frame = FrameRecord{};
    unwrapFrameTimes(scan, pes);
    scan.prefixUsed = 0;
    scan.sliceSearch = 0;
    keepFrameBytes(scan, payload + pes.dataStart, size - pes.dataStart);
}

void readSound(ClipScan& scan, std::uint16_t pid, const std::uint8_t* payload, std::size_t size,
               bool unitStart) {
    if (!unitStart) {
        return;
    }
    const PesStart pes = readPesStart(viewOf(payload, size));
    if (pes.hasPts) {
        noteSoundStart(scan, pes.pts);
        scan.roles[pid] = PidRole::None;
    }
}

// Which packets of a PID are read, from its role: none, all, or for the video past its
// frame's first bytes only those that begin a PES packet (a frame).
std::uint8_t readMaskOf(PidRole role, bool keeping) {
    switch (role) {
    case PidRole::None:
        return ReadMask::kNone;
    case PidRole::Video:
        return keeping ? ReadMask::kAll : ReadMask::kUnitStarts;
    case PidRole::Pat:
    case PidRole::Pmt:
    case PidRole::Sound:
        break;
    }
    return ReadMask::kAll;
}

void setReadMasks(ClipScan& scan) {
    for (std::size_t pid = 0; pid < kPidCount; ++pid) {
        scan.readMasks[pid] = readMaskOf(scan.roles[pid], scan.keeping);
    }
}

// The packet loop and the two readers of a packet below read the header's fixed bytes (0..4) as
// they stand, not through the checked reads: a packet reaches them only whole, 188 bytes in
// step, so those bytes are there; the adaptation field's length is then checked against the
// packet's end before the payload is taken.
inline std::uint16_t packetPid(const std::uint8_t* packet) {
    return static_cast<std::uint16_t>(
        (packet[TsLayout::kPidHigh] << 8 | packet[TsLayout::kPidLow]) & kPidMask);
}

// Whether a transport packet of 188 bytes, in step, needs reading: one test, made in the loop
// over the packets without a call. The top bit set in the packet's second byte (its transport
// error flag, not looked at) makes a mask of kAll match every packet.
inline bool wantsReading(const ClipScan& scan, const std::uint8_t* packet) {
    using namespace TsLayout;
    const std::uint8_t flags = packet[kPidHigh];
    return (scan.readMasks[(flags << 8 | packet[kPidLow]) & kPidMask] & (flags | ReadMask::kAll)) !=
           0;
}

// The payload of a transport packet that wantsReading, read as its PID's role says.
void readPayload(ClipScan& scan, const std::uint8_t* packet) {
    using namespace TsLayout;
    const std::uint16_t pid = packetPid(packet);
    const PidRole role = scan.roles[pid];
    const bool unitStart = (packet[kPidHigh] & kPayloadUnitStart) != 0;
    const std::uint8_t control = packet[kControl];
    if ((control & kHasPayload) == 0) {
        return;
    }
    std::size_t start = kAdaptationLength;
    if ((control & kHasAdaptation) != 0) {
        start += 1 + std::size_t{packet[kAdaptationLength]};
        if (start >= kTransportPacket) {
            return;
        }
    }
    const std::uint8_t* payload = packet + start;
    const std::size_t size = kTransportPacket - start;
    switch (role) {
    case PidRole::Pat:
        if (gatherSection(scan.patSection, payload, size, unitStart)) {
            readPat(scan);
        }
        break;
    case PidRole::Pmt:
        if (gatherSection(scan.pmtSection, payload, size, unitStart)) {
            readPmt(scan);
        }
        break;
    case PidRole::Video:
        readVideo(scan, payload, size, unitStart);
        break;
    case PidRole::Sound:
        readSound(scan, pid, payload, size, unitStart);
        break;
    case PidRole::None:
        break;
    }
}

// One transport packet that wantsReading. What it reads may change which packets are read
// next: a new PAT or PMT gives the PIDs their roles, a sound stream's first PTS ends its
// reading, the video's first slice ends its frame's bytes.
void readPacket(ClipScan& scan, const std::uint8_t* packet) {
    const std::uint16_t pid = packetPid(packet);
    readPayload(scan, packet);
    if (scan.rolesChanged) {
        scan.rolesChanged = false;
        setReadMasks(scan);
    } else {
        scan.readMasks[pid] = readMaskOf(scan.roles[pid], scan.keeping);
    }
}

// Reads the packets in step from `bytes`; a packet cut by the piece's end waits in `carry`.
// Returns the bytes taken. At a packet whose sync byte is missing it stops before that packet
// and turns to searching (a carried packet of that kind goes to the hold, with the bytes taken
// to complete it).
std::size_t readPackets(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t packetSize = scan.packetSize;
    const std::size_t syncOffset = scan.syncOffset;
    std::size_t taken = 0;
    if (scan.carryUsed > 0) {
        taken = appendUpTo(scan.buffers->carry, scan.carryUsed, packetSize, bytes, size);
        if (scan.carryUsed < packetSize) {
            return taken;
        }
        scan.carryUsed = 0;
        const std::uint8_t* packet = scan.buffers->carry + syncOffset;
        if (packet[TsLayout::kSync] != kSyncByte) {
            std::memcpy(scan.buffers->hold, scan.buffers->carry, packetSize);
            scan.holdUsed = packetSize;
            scan.searching = true;
            return taken;
        }
        if (wantsReading(scan, packet)) {
            readPacket(scan, packet);
        }
    }
    for (; size - taken >= packetSize; taken += packetSize) {
        const std::uint8_t* packet = bytes + taken + syncOffset;
        if (packet[TsLayout::kSync] != kSyncByte) {
            scan.searching = true;
            return taken;
        }
        if (wantsReading(scan, packet)) {
            readPacket(scan, packet);
        }
    }
    scan.carryUsed = size - taken;
    std::memcpy(scan.buffers->carry, bytes + taken, scan.carryUsed);
    return size;
}

enum class Match : std::uint8_t { No, Yes, NeedMore };

// Whether packets of `packetSize` in step start at `pos` of the hold: the sync bytes of
// `packets` of them in a row, or at the clip's end of those that are there, at least one.
Match packetsAt(const ClipScan& scan, std::size_t pos, std::size_t packetSize, std::size_t packets,
                bool atEnd) {
    const std::size_t syncOffset = packetSize - kTransportPacket;
    const std::size_t whole = (scan.holdUsed - pos) / packetSize;
    if (whole < packets) {
        if (!atEnd) {
            return Match::NeedMore;
        }
        if (whole == 0) {
            return Match::No;
        }
        packets = whole;
    }
    for (std::size_t i = 0; i < packets; ++i) {
        if (scan.buffers->hold[pos + i * packetSize + syncOffset] != kSyncByte) {
            return Match::No;
        }
    }
    return Match::Yes;
}

// At the start both sizes are tried at each place, the BDAV one first; afterwards the size
// found there.
Match matchAt(ClipScan& scan, std::size_t pos, bool atEnd) {
    if (scan.packetSize != 0) {
        return packetsAt(scan, pos, scan.packetSize, kResyncPackets, atEnd);
    }
    const Match bdav = packetsAt(scan, pos, kBdavPacket, kStartPackets, atEnd);
    if (bdav != Match::No) {
        if (bdav == Match::Yes) {
            scan.packetSize = kBdavPacket;
        }
        return bdav;
    }
    const Match plain = packetsAt(scan, pos, kTransportPacket, kStartPackets, atEnd);
    if (plain == Match::Yes) {
        scan.packetSize = kTransportPacket;
    }
    return plain;
}

void dropHeld(ClipScan& scan, std::size_t count) {
    std::memmove(scan.buffers->hold, scan.buffers->hold + count, scan.holdUsed - count);
    scan.holdUsed -= count;
}

// Searches the held bytes for packets in step and reads them, as often as they lose step
// again. What is ruled out is passed over; what cannot be told yet stays held.
void searchHeld(ClipScan& scan, bool atEnd) {
    while (scan.searching) {
        std::size_t pos = 0;
        Match match = Match::No;
        for (; pos < scan.holdUsed; ++pos) {
            if (scan.packetSize == 0 && scan.skipped + pos >= kStartSearch) {
                scan.stopped = ClipFailure::NotTransportStream;
                return;
            }
            match = matchAt(scan, pos, atEnd);
            if (match != Match::No) {
                break;
            }
        }
        scan.skipped += pos;
        dropHeld(scan, pos);
        if (match != Match::Yes) {
            return;
        }
        scan.syncOffset = scan.packetSize - kTransportPacket;
        scan.searching = false;
        const std::size_t held = scan.holdUsed;
        scan.holdUsed = 0;
        // The held bytes are read in place; those from a packet out of step on stay held.
        const std::size_t read = readPackets(scan, scan.buffers->hold, held);
        if (scan.searching) {
            scan.holdUsed = held - read;
            std::memmove(scan.buffers->hold, scan.buffers->hold + read, scan.holdUsed);
        }
    }
}

// Takes bytes into the hold, as many as there is room for, and searches them.
std::size_t searchBytes(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t take = appendUpTo(scan.buffers->hold, scan.holdUsed, kHoldSize, bytes, size);
    searchHeld(scan, false);
    return take;
}

} // namespace

void beginClipScan(ClipScan& scan, ScanBuffers& buffers, const FrameSink& frames) {
    scan = ClipScan{};
    scan.buffers = &buffers;
    scan.frames = frames;
    setReadMasks(scan);
}

bool feedClip(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0 && scan.stopped == ClipFailure::None) {
        std::size_t piece = size;
        if (!scan.haveVideo && piece > kVideoSearch - scan.fed) {
            piece = static_cast<std::size_t>(kVideoSearch - scan.fed);
        }
        const std::size_t taken =
            scan.searching ? searchBytes(scan, bytes, piece) : readPackets(scan, bytes, piece);
        scan.fed += taken;
        bytes += taken;
        size -= taken;
        if (!scan.haveVideo && scan.fed == kVideoSearch && scan.stopped == ClipFailure::None) {
            scan.stopped =
                scan.packetSize == 0 ? ClipFailure::NotTransportStream : ClipFailure::NoVideo;
        }
    }
    return scan.stopped == ClipFailure::None;
}

ClipFailure finishClipScan(ClipScan& scan) {
    if (scan.stopped == ClipFailure::None && scan.searching) {
        searchHeld(scan, true);
        // What is left cannot start a packet.
        scan.skipped += scan.holdUsed;
        scan.holdUsed = 0;
    }
    if (scan.stopped != ClipFailure::None) {
        return scan.stopped;
    }
    if (scan.packetSize == 0) {
        return ClipFailure::NotTransportStream;
    }
    if (!scan.haveVideo) {
        return ClipFailure::NoVideo;
    }
    endFrame(scan);
    return scan.anyDated ? ClipFailure::None : ClipFailure::NoDate;
}

} // namespace datesrt
