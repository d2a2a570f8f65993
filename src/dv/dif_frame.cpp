#include "dv/dif_frame.hpp"

namespace datesrt {

namespace {

// A BCD byte whose tens digit has been masked to its field's bits: both digits 0-9.
bool isBcd(std::uint8_t value) {
    return (value & 0x0F) <= 9 && (value >> 4) <= 9;
}

bool isLeapYear(std::uint16_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint8_t daysInMonth(std::uint8_t month, std::uint16_t year) {
    constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) {
        return 29;
    }
    return kDays[month - 1];
}

// Counts one more copy of `value`; the first copy of each value keeps its zone byte.
void tally(PackTally& tally, std::uint32_t value, std::uint8_t zone) {
    for (std::size_t i = 0; i < tally.distinct; ++i) {
        if (tally.values[i] == value) {
            ++tally.counts[i];
            return;
        }
    }
    // A frame has at most kMaxPackCopies copies, so there is always room.
    tally.values[tally.distinct] = value;
    tally.counts[tally.distinct] = 1;
    tally.zones[tally.distinct] = zone;
    ++tally.distinct;
}

// The most common value; of equally common ones, the one met first. Index into the tally.
std::size_t mostCommon(const PackTally& tally) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < tally.distinct; ++i) {
        if (tally.counts[i] > tally.counts[best]) {
            best = i;
        }
    }
    return best;
}

std::uint32_t dateValue(const RecordingClock& clock) {
    return std::uint32_t{clock.year} << 16 | std::uint32_t{clock.month} << 8 | clock.day;
}

std::uint32_t timeValue(const RecordingClock& clock) {
    return std::uint32_t{clock.hour} << 16 | std::uint32_t{clock.minute} << 8 | clock.second;
}

// Counts the copy of a date or time pack at `at` of a sequence's pack area; any other pack (the
// timecode, the video's format, a pack of no data) is passed over on its type alone.
void takePack(ByteView area, ByteOffset at, FrameTallies& tallies) {
    DvPackCopy pack;
    if (!readU8(area, at, pack.bytes[0]) ||
        (pack.bytes[0] != DvPack::kRecordingDate && pack.bytes[0] != DvPack::kRecordingTime)) {
        return;
    }
    for (ByteOffset i = 1; i < DifLayout::kPack; ++i) {
        if (!readU8(area, at + i, pack.bytes[i])) {
            return;
        }
    }
    RecordingClock clock;
    if (pack.bytes[0] == DvPack::kRecordingDate) {
        if (decodeDatePack(pack, clock)) {
            tally(tallies.dates, dateValue(clock), pack.bytes[DvPack::kPc1]);
        }
    } else if (decodeTimePack(pack, clock)) {
        tally(tallies.times, timeValue(clock), 0);
    }
}

// The packs of one sequence's subcode and VAUX blocks, the blocks told by their section types.
void takeSequencePacks(ByteView area, FrameTallies& tallies) {
    for (std::uint32_t b = 0; b < DifLayout::kSubcodeBlocks + DifLayout::kVauxBlocks; ++b) {
        const ByteOffset block = (DifLayout::kFirstSubcodeBlock + b) * DifLayout::kBlock;
        std::uint8_t id0 = 0;
        if (!readU8(area, block + DifLayout::kId0, id0)) {
            return;
        }
        const std::uint8_t section = difSection(id0);
        if (section == DifSection::kSubcode) {
            for (std::uint32_t k = 0; k < DifLayout::kSubcodePacks; ++k) {
                takePack(area,
                         block + DifLayout::kSubcodeFirstPack + k * DifLayout::kSubcodePackStep,
                         tallies);
            }
        } else if (section == DifSection::kVaux) {
            for (std::uint32_t j = 0; j < DifLayout::kVauxPacks; ++j) {
                takePack(area, block + DifLayout::kVauxFirstPack + j * DifLayout::kPack, tallies);
            }
        }
    }
}

} // namespace

std::uint32_t difFrameSequences(ByteView bytes, ByteOffset pos) {
    std::uint8_t id0 = 0;
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    std::uint8_t dsf = 0;
    if (!readU8(bytes, pos + DifLayout::kId0, id0) || !readU8(bytes, pos + DifLayout::kId1, id1) ||
        !readU8(bytes, pos + DifLayout::kId2, id2) ||
        !readU8(bytes, pos + DifLayout::kHeaderDsf, dsf)) {
        return 0;
    }
    if (difSection(id0) != DifSection::kHeader || (id1 >> 4) != 0 || id2 != 0) {
        return 0;
    }
    return (dsf & DifLayout::kDsf625) != 0 ? DifLayout::kSequences625 : DifLayout::kSequences525;
}

bool decodeDatePack(const DvPackCopy& pack, RecordingClock& clock) {
    const std::uint8_t day = pack.bytes[DvPack::kPc2] & 0x3F;
    const std::uint8_t month = pack.bytes[DvPack::kPc3] & 0x1F;
    const std::uint8_t year = pack.bytes[DvPack::kPc4];
    if (!isBcd(day) || !isBcd(month) || !isBcd(year)) {
        return false;
    }
    // Two digits of year: 00-89 are 2000-2089, 90-99 are 1990-1999 (DV came out in 1995).
    const std::uint8_t twoDigits = decodeBcd(year);
    clock.year = static_cast<std::uint16_t>(twoDigits < 90 ? 2000 + twoDigits : 1900 + twoDigits);
    clock.month = decodeBcd(month);
    clock.day = decodeBcd(day);
    return clock.month >= 1 && clock.month <= 12 && clock.day >= 1 &&
           clock.day <= daysInMonth(clock.month, clock.year);
}

bool decodeTimePack(const DvPackCopy& pack, RecordingClock& clock) {
    const std::uint8_t second = pack.bytes[DvPack::kPc2] & 0x7F;
    const std::uint8_t minute = pack.bytes[DvPack::kPc3] & 0x7F;
    const std::uint8_t hour = pack.bytes[DvPack::kPc4] & 0x3F;
    if (!isBcd(second) || !isBcd(minute) || !isBcd(hour)) {
        return false;
    }
    clock.hour = decodeBcd(hour);
    clock.minute = decodeBcd(minute);
    clock.second = decodeBcd(second);
    return clock.hour < 24 && clock.minute < 60 && clock.second < 60;
}

DvFrameDate readFrameDate(ByteView bytes, ByteOffset pos, std::uint32_t sequences,
                          FrameTallies& tallies) {
    tallies.dates.distinct = 0;
    tallies.times.distinct = 0;
    for (std::uint32_t s = 0; s < sequences; ++s) {
        // Each sequence's pack area is checked whole, then read from a copy of its own, whose
        // fixed size lets every read at a fixed offset go unchecked at run time.
        std::uint8_t area[DifLayout::kPackArea];
        if (!copyBytes(bytes, pos + s * DifLayout::kSequence, reinterpret_cast<char*>(area),
                       DifLayout::kPackArea)) {
            continue;
        }
        takeSequencePacks(ByteView{area, DifLayout::kPackArea}, tallies);
    }
    DvFrameDate date;
    if (tallies.dates.distinct == 0 || tallies.times.distinct == 0) {
        return date;
    }
    const std::size_t day = mostCommon(tallies.dates);
    const std::size_t time = mostCommon(tallies.times);
    const std::uint32_t dayValue = tallies.dates.values[day];
    const std::uint32_t timeOfDay = tallies.times.values[time];
    date.dated = true;
    date.clock.year = static_cast<std::uint16_t>(dayValue >> 16);
    date.clock.month = static_cast<std::uint8_t>(dayValue >> 8);
    date.clock.day = static_cast<std::uint8_t>(dayValue);
    date.clock.hour = static_cast<std::uint8_t>(timeOfDay >> 16);
    date.clock.minute = static_cast<std::uint8_t>(timeOfDay >> 8);
    date.clock.second = static_cast<std::uint8_t>(timeOfDay);
    date.zone = tallies.dates.zones[day];
    return date;
}

} // namespace datesrt
