#include "clip/ts_scan.hpp"

#include <cstring>

#include "clip/sei_dates.hpp"

namespace datesrt {

namespace {

constexpr std::uint8_t kPatTableId = 0x00;
constexpr std::uint8_t kPmtTableId = 0x02;
constexpr std::uint8_t kH264StreamType = 0x1B;

// PAT: after the 8-byte header, 4-byte entries (program number, PID) up to the CRC.
// PMT: the PCR PID at 8, the program info length at 10, then the streams: type, PID, the
// length of their descriptors, the descriptors.
namespace PsiLayout {
constexpr std::size_t kTableId = 0;
constexpr std::size_t kSectionLength = 1;
constexpr std::size_t kFirstProgram = 8;
constexpr std::size_t kProgramEntry = 4;
constexpr std::size_t kProgramInfoLength = 10;
constexpr std::size_t kFirstStream = 12;
constexpr std::size_t kStreamEntry = 5;
constexpr std::size_t kCrc = 4;
} // namespace PsiLayout

// PES: 00 00 01, the stream id, a 2-byte length, then for most streams a flags byte (10 in its
// top bits), the PTS and DTS flags, the header's length, and the PTS as 5 bytes.
namespace PesLayout {
constexpr std::size_t kStreamId = 3;
constexpr std::size_t kMarkers = 6;
constexpr std::size_t kFlags = 7;
constexpr std::size_t kHeaderLength = 8;
constexpr std::size_t kPts = 9;
constexpr std::size_t kPtsLength = 5;
constexpr std::uint8_t kHasPts = 0x80;
} // namespace PesLayout

std::uint16_t be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint16_t pidAt(const std::uint8_t* bytes) {
    return be16(bytes) & 0x1FFF;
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
    std::uint64_t pts = 0;     // 33 bits
    std::size_t dataStart = 0; // where the stream's own bytes begin in the payload
};

PesStart readPesStart(const std::uint8_t* payload, std::size_t size) {
    using namespace PesLayout;
    PesStart pes;
    if (size < kMarkers || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) {
        return pes;
    }
    pes.valid = true;
    if (!hasOptionalHeader(payload[kStreamId])) {
        pes.dataStart = kMarkers;
        return pes;
    }
    if (size <= kHeaderLength || (payload[kMarkers] & 0xC0) != 0x80) {
        pes.valid = false;
        return pes;
    }
    const std::size_t headerEnd = kPts + payload[kHeaderLength];
    pes.dataStart = headerEnd < size ? headerEnd : size;
    if ((payload[kFlags] & kHasPts) != 0 && kPts + kPtsLength <= pes.dataStart) {
        const std::uint8_t* p = payload + kPts;
        pes.hasPts = true;
        pes.pts = std::uint64_t{(p[0] >> 1) & 0x07u} << 30 | std::uint64_t{p[1]} << 22 |
                  std::uint64_t{p[2]} >> 1 << 15 | std::uint64_t{p[3]} << 7 | (p[4] >> 1);
    }
    return pes;
}

// The PTS counts modulo 2^33; each is taken as the nearest value to the one before, so that a
// wrap goes on upwards and a B-frame's earlier PTS stays a little below.
Ticks unwrapPts(ClipScan& scan, std::uint64_t pts) {
    constexpr std::uint64_t kModulus = std::uint64_t{1} << 33;
    if (!scan.haveReference) {
        scan.haveReference = true;
        scan.reference = static_cast<Ticks>(pts);
        return scan.reference;
    }
    const std::uint64_t step = (pts - static_cast<std::uint64_t>(scan.reference)) & (kModulus - 1);
    scan.reference += step >= kModulus / 2 ? static_cast<Ticks>(step) - static_cast<Ticks>(kModulus)
                                           : static_cast<Ticks>(step);
    return scan.reference;
}

// Adds a packet's payload to the section being gathered; true when it is complete. A section
// starts in a packet with the unit start bit, after a pointer byte that says where.
bool gatherSection(SectionBuffer& section, const std::uint8_t* payload, std::size_t size,
                   bool unitStart) {
    if (unitStart) {
        if (size == 0 || std::size_t{payload[0]} + 1 > size) {
            section.active = false;
            return false;
        }
        const std::size_t skip = std::size_t{payload[0]} + 1;
        payload += skip;
        size -= skip;
        section.used = 0;
        section.active = true;
    } else if (!section.active) {
        return false;
    }
    const std::size_t room = kMaxSection - section.used;
    const std::size_t take = size < room ? size : room;
    std::memcpy(section.bytes + section.used, payload, take);
    section.used += take;
    if (section.used < 3) {
        return false;
    }
    const std::size_t length = 3 + (be16(section.bytes + PsiLayout::kSectionLength) & 0x0FFF);
    if (section.used < length) {
        return false;
    }
    section.active = false;
    section.used = length;
    return true;
}

// The first program's PMT PID; the PAT is read once.
void readPat(ClipScan& scan) {
    using namespace PsiLayout;
    const SectionBuffer& section = scan.section;
    if (section.bytes[kTableId] != kPatTableId || section.used < kFirstProgram + kCrc) {
        return;
    }
    for (std::size_t pos = kFirstProgram; pos + kProgramEntry + kCrc <= section.used;
         pos += kProgramEntry) {
        const std::uint16_t program = be16(section.bytes + pos);
        const std::uint16_t pid = pidAt(section.bytes + pos + 2);
        // Program 0 gives the network information table's PID, not a PMT.
        if (program != 0 && pid != kPatPid) {
            scan.roles[kPatPid] = PidRole::None;
            scan.roles[pid] = PidRole::Pmt;
            return;
        }
    }
}

// The streams of the first PMT: the first H.264 stream is the video, every other stream takes
// part in the clip's start.
void readPmt(ClipScan& scan, std::uint16_t pmtPid) {
    using namespace PsiLayout;
    const SectionBuffer& section = scan.section;
    if (section.bytes[kTableId] != kPmtTableId || section.used < kFirstStream + kCrc) {
        return;
    }
    scan.roles[pmtPid] = PidRole::None;
    const std::size_t end = section.used - kCrc;
    std::size_t pos = kFirstStream + (be16(section.bytes + kProgramInfoLength) & 0x0FFF);
    for (; pos + kStreamEntry <= end;
         pos += kStreamEntry + (be16(section.bytes + pos + 3) & 0x0FFF)) {
        const std::uint16_t pid = pidAt(section.bytes + pos + 1);
        if (scan.roles[pid] != PidRole::None) {
            continue;
        }
        if (section.bytes[pos] == kH264StreamType && !scan.haveVideo) {
            scan.roles[pid] = PidRole::Video;
            scan.haveVideo = true;
        } else {
            scan.roles[pid] = PidRole::Other;
        }
    }
}

// The kept bytes end at the first slice, or where the room ends: the frame's date is read.
void readFrameDate(ClipScan& scan, std::size_t size) {
    scan.frame.dated = findFrameDate(scan.prefix, size, scan.scratch, scan.frame.clock);
    scan.keeping = false;
}

void keepFrameBytes(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t room = kFramePrefix - scan.prefixUsed;
    const std::size_t take = size < room ? size : room;
    std::memcpy(scan.prefix + scan.prefixUsed, bytes, take);
    scan.prefixUsed += take;
    const std::size_t slice = findSliceStart(scan.prefix, scan.sliceSearch, scan.prefixUsed);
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
    addFrame(scan.frames, scan.frame);
    scan.inFrame = false;
}

void readVideo(ClipScan& scan, const std::uint8_t* payload, std::size_t size, bool unitStart) {
    if (!unitStart) {
        if (scan.keeping) {
            keepFrameBytes(scan, payload, size);
        }
        return;
    }
    const PesStart pes = readPesStart(payload, size);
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
    scan.frame = FrameSlot{};
    scan.frame.pts = unwrapPts(scan, pes.pts);
    scan.prefixUsed = 0;
    scan.sliceSearch = 0;
    keepFrameBytes(scan, payload + pes.dataStart, size - pes.dataStart);
}

void readOther(ClipScan& scan, std::uint16_t pid, const std::uint8_t* payload, std::size_t size,
               bool unitStart) {
    if (!unitStart) {
        return;
    }
    const PesStart pes = readPesStart(payload, size);
    if (pes.hasPts) {
        noteStreamStart(scan.frames, unwrapPts(scan, pes.pts));
        scan.roles[pid] = PidRole::None;
    }
}

// Whether a transport packet of 188 bytes needs reading. Most of a clip is the video past its
// frames' first bytes, and the test is made in the loop over the packets, without a call.
// Packets that lost their sync byte are passed over.
inline bool wantsReading(const ClipScan& scan, const std::uint8_t* packet) {
    using namespace TsLayout;
    const PidRole role = scan.roles[pidAt(packet + kPidHigh)];
    if (packet[kSync] != kSyncByte || role == PidRole::None) {
        return false;
    }
    return role != PidRole::Video || (packet[kPidHigh] & kPayloadUnitStart) != 0 || scan.keeping;
}

// One transport packet that wantsReading.
void readPacket(ClipScan& scan, const std::uint8_t* packet) {
    using namespace TsLayout;
    const std::uint16_t pid = pidAt(packet + kPidHigh);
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
        if (gatherSection(scan.section, payload, size, unitStart)) {
            readPat(scan);
        }
        break;
    case PidRole::Pmt:
        if (gatherSection(scan.section, payload, size, unitStart)) {
            readPmt(scan, pid);
        }
        break;
    case PidRole::Video:
        readVideo(scan, payload, size, unitStart);
        break;
    case PidRole::Other:
        readOther(scan, pid, payload, size, unitStart);
        break;
    case PidRole::None:
        break;
    }
}

void readPackets(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t packetSize = scan.packetSize;
    if (scan.carryUsed > 0) {
        const std::size_t want = packetSize - scan.carryUsed;
        const std::size_t take = size < want ? size : want;
        std::memcpy(scan.carry + scan.carryUsed, bytes, take);
        scan.carryUsed += take;
        bytes += take;
        size -= take;
        if (scan.carryUsed < packetSize) {
            return;
        }
        if (wantsReading(scan, scan.carry + scan.syncOffset)) {
            readPacket(scan, scan.carry + scan.syncOffset);
        }
        scan.carryUsed = 0;
    }
    const std::uint8_t* packet = bytes + scan.syncOffset;
    for (; size >= packetSize; packet += packetSize, size -= packetSize) {
        if (wantsReading(scan, packet)) {
            readPacket(scan, packet);
        }
    }
    bytes = packet - scan.syncOffset;
    std::memcpy(scan.carry, bytes, size);
    scan.carryUsed = size;
}

// Whether the first packets of the head, at most kDetectPackets and at least one, all have the
// sync byte at `syncOffset`.
bool syncBytesAt(const ClipScan& scan, std::size_t packetSize, std::size_t syncOffset) {
    std::size_t packets = scan.headUsed / packetSize;
    if (packets == 0) {
        return false;
    }
    if (packets > kDetectPackets) {
        packets = kDetectPackets;
    }
    for (std::size_t i = 0; i < packets; ++i) {
        if (scan.head[i * packetSize + syncOffset] != kSyncByte) {
            return false;
        }
    }
    return true;
}

// Takes the packet size from the head and reads it. False when neither size fits.
bool detectPackets(ClipScan& scan) {
    if (syncBytesAt(scan, kBdavPacket, kBdavPacket - kTransportPacket)) {
        scan.packetSize = kBdavPacket;
        scan.syncOffset = kBdavPacket - kTransportPacket;
    } else if (syncBytesAt(scan, kTransportPacket, 0)) {
        scan.packetSize = kTransportPacket;
        scan.syncOffset = 0;
    } else {
        return false;
    }
    readPackets(scan, scan.head, scan.headUsed);
    return true;
}

} // namespace

void beginClipScan(ClipScan& scan) {
    scan.packetSize = 0;
    scan.syncOffset = 0;
    scan.headUsed = 0;
    scan.carryUsed = 0;
    std::memset(scan.roles, 0, sizeof scan.roles);
    scan.roles[kPatPid] = PidRole::Pat;
    scan.section.used = 0;
    scan.section.active = false;
    scan.haveVideo = false;
    scan.inFrame = false;
    scan.keeping = false;
    scan.prefixUsed = 0;
    scan.sliceSearch = 0;
    scan.haveReference = false;
    scan.reference = 0;
    FrameRuns& frames = scan.frames;
    frames.windowCount = 0;
    frames.framesShown = 0;
    frames.lastPts = 0;
    frames.haveStart = false;
    frames.start = 0;
    frames.stepKinds = 0;
    frames.haveDate = false;
    releaseRuns(frames.runs);
}

void feedClip(ClipScan& scan, const std::uint8_t* bytes, std::size_t size) {
    if (scan.packetSize == 0) {
        // Pieces are gathered until the head holds enough packets to tell their size.
        const std::size_t room = sizeof scan.head - scan.headUsed;
        const std::size_t take = size < room ? size : room;
        std::memcpy(scan.head + scan.headUsed, bytes, take);
        scan.headUsed += take;
        bytes += take;
        size -= take;
        if (scan.headUsed < sizeof scan.head || !detectPackets(scan)) {
            return;
        }
    }
    readPackets(scan, bytes, size);
}

ClipFailure finishClipScan(ClipScan& scan) {
    if (scan.packetSize == 0 && !detectPackets(scan)) {
        return ClipFailure::NotTransportStream;
    }
    if (!scan.haveVideo) {
        return ClipFailure::NoVideo;
    }
    endFrame(scan);
    finishFrames(scan.frames);
    if (scan.frames.runs.failed) {
        return ClipFailure::ScratchFile;
    }
    if (!scan.frames.haveDate) {
        return ClipFailure::NoDate;
    }
    return ClipFailure::None;
}

void releaseClipScan(ClipScan& scan) {
    releaseRuns(scan.frames.runs);
}

} // namespace datesrt
