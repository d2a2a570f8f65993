#include "clip/sei_dates.hpp"

#include "dates/camera_zone.hpp"

#include <cstring>

#include "bytes/byte_reader.hpp"

namespace datesrt {

namespace {

// The position of the next start code at or after `pos`, or `size`. A start code beginning at
// i, i+1 or i+2 needs byte i+2 to be 0 or 1, so a larger one passes over all three.
std::size_t findStartCode(const std::uint8_t* bytes, std::size_t pos, std::size_t size) {
    for (std::size_t i = pos; i + 3 <= size;) {
        if (bytes[i + 2] > 1) {
            i += 3;
        } else if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            return i;
        } else {
            ++i;
        }
    }
    return size;
}

// Copies a NAL's bytes without its emulation-prevention bytes; returns how many were kept.
std::size_t removeEmulationPrevention(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    std::size_t kept = 0;
    unsigned zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = in[i];
        if (zeros >= 2 && byte == 0x03) {
            zeros = 0;
            continue;
        }
        out[kept++] = byte;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return kept;
}

// An SEI number (payload type or size): a run of 0xFF bytes, each worth 255, and a last byte
// added to them. False when the bytes end inside it.
bool readSeiNumber(const std::uint8_t* bytes, std::size_t end, std::size_t& pos,
                   std::size_t& value) {
    value = 0;
    while (pos < end) {
        const std::uint8_t byte = bytes[pos++];
        value += byte;
        if (byte != 0xFF) {
            return true;
        }
    }
    return false;
}

// One MDPM entry's bytes; false when the payload ends inside it.
bool readEntry(ByteView payload, ByteOffset entry, std::uint8_t (&bytes)[MdpmEntry::kLength]) {
    for (std::uint32_t i = 0; i < MdpmEntry::kLength; ++i) {
        if (!readU8(payload, entry + i, bytes[i])) {
            return false;
        }
    }
    return true;
}

// The date-time of one user-data payload, when it is the camcorder's message and holds both
// entries; the first entry of each tag counts. Entries past the payload's end are not there.
bool readMdpm(ByteView payload, RecordingClock& clock, std::uint8_t& zone) {
    using namespace MdpmLayout;
    std::uint8_t count = 0;
    if (!bytesEqual(payload, kUuid, kUuidBytes, kUuidLength) ||
        !bytesEqual(payload, kMagic, kMagicText, kMagicLength) || !readU8(payload, kCount, count)) {
        return false;
    }
    // A count of more entries than the payload holds reads those it holds.
    RecordingClock found;
    std::uint8_t foundZone = 0;
    bool haveDate = false;
    bool haveTime = false;
    std::uint8_t entry[MdpmEntry::kLength];
    for (std::uint32_t i = 0;
         i < count && readEntry(payload, kFirstEntry + i * MdpmEntry::kLength, entry); ++i) {
        const auto bcdAt = [&entry](std::uint32_t offset) { return decodeBcd(entry[offset]); };
        const std::uint8_t tag = entry[MdpmEntry::kTag];
        if (tag == MdpmTag::kDate && !haveDate) {
            foundZone = packZone(zoneOfMdpmDate(entry[MdpmEntry::kTimeZone]));
            found.year = decodeBcdPair(entry[MdpmEntry::kYearHigh], entry[MdpmEntry::kYearLow]);
            found.month = bcdAt(MdpmEntry::kMonth);
            haveDate = true;
        } else if (tag == MdpmTag::kTime && !haveTime) {
            found.day = bcdAt(MdpmEntry::kDay);
            found.hour = bcdAt(MdpmEntry::kHour);
            found.minute = bcdAt(MdpmEntry::kMinute);
            found.second = bcdAt(MdpmEntry::kSecond);
            haveTime = true;
        }
    }
    if (haveDate && haveTime) {
        clock = found;
        zone = foundZone;
    }
    return haveDate && haveTime;
}

// The SEI messages of one NAL (its bytes after the type byte, emulation prevention removed).
// The NAL ends in a stop bit, the byte 0x80, and may be followed by zero bytes; messages begin
// before it, though a payload may reach into it in a sloppy stream.
bool readSeiMessages(const std::uint8_t* rbsp, std::size_t size, RecordingClock& clock,
                     std::uint8_t& zone) {
    std::size_t end = size;
    while (end > 0 && rbsp[end - 1] == 0) {
        --end;
    }
    if (end > 0 && rbsp[end - 1] == 0x80) {
        --end;
    }
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t type = 0;
        std::size_t payloadSize = 0;
        if (!readSeiNumber(rbsp, end, pos, type) || !readSeiNumber(rbsp, end, pos, payloadSize) ||
            payloadSize > size - pos) {
            return false;
        }
        if (type == kSeiUserDataUnregistered &&
            readMdpm(ByteView{rbsp + pos, static_cast<std::uint32_t>(payloadSize)}, clock, zone)) {
            return true;
        }
        pos += payloadSize;
    }
    return false;
}

} // namespace

std::size_t findSliceStart(const std::uint8_t* bytes, std::size_t from, std::size_t size) {
    for (std::size_t code = findStartCode(bytes, from, size); code + 3 < size;
         code = findStartCode(bytes, code + 3, size)) {
        const std::uint8_t type = bytes[code + 3] & NalType::kTypeMask;
        if (type == NalType::kSlice || type == NalType::kIdrSlice) {
            return code;
        }
    }
    return size;
}

bool findFrameDate(const std::uint8_t* bytes, std::size_t size, std::uint8_t* scratch,
                   RecordingClock& clock) {
    std::uint8_t zone = 0;
    return findFrameDate(bytes, size, scratch, clock, zone);
}

bool findFrameDate(const std::uint8_t* bytes, std::size_t size, std::uint8_t* scratch,
                   RecordingClock& clock, std::uint8_t& zone) {
    // Each NAL runs from after its start code to the next start code, or to the end.
    for (std::size_t code = findStartCode(bytes, 0, size); code + 3 < size;) {
        const std::size_t nal = code + 3;
        const std::size_t next = findStartCode(bytes, nal, size);
        if ((bytes[nal] & NalType::kTypeMask) == NalType::kSei) {
            const std::size_t kept =
                removeEmulationPrevention(bytes + nal + 1, next - nal - 1, scratch);
            if (readSeiMessages(scratch, kept, clock, zone)) {
                return true;
            }
        }
        code = next;
    }
    return false;
}

} // namespace datesrt
