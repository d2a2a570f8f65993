// One DV frame's recording date and time, from the packs its DIF blocks carry.
//
// A DV frame is 10 (525/60) or 12 (625/50) DIF sequences of 150 blocks of 80 bytes. Each block
// starts with a 3-byte ID whose first byte names its section in its top three bits; a sequence
// begins with its header block (section 0), two subcode blocks (1) and three VAUX blocks (2),
// and then the audio and video blocks. The first header block's DSF bit (byte 3, bit 7) says
// which system the frame is.
//
// A subcode block holds six sync blocks of 8 bytes after its ID: 3 bytes of ID and parity, then
// a 5-byte pack. A VAUX block holds fifteen packs of 5 bytes after its ID. A pack is its type
// (PC0) and four data bytes (PC1-PC4). The camera writes the recording date (pack 0x62) and
// time (pack 0x63) many times over a frame, in both areas; worn tape damages some copies, a head
// clog loses some, a dropped frame has none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes/byte_reader.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

namespace DifLayout {
inline constexpr std::uint32_t kBlock = 80;
inline constexpr std::uint32_t kBlocksPerSequence = 150;
inline constexpr std::uint32_t kSequence = kBlock * kBlocksPerSequence; // 12,000 bytes
inline constexpr std::uint32_t kSequences525 = 10;                      // 120,000 bytes a frame
inline constexpr std::uint32_t kSequences625 = 12;                      // 144,000 bytes a frame
inline constexpr std::uint32_t kMaxFrame = kSequence * kSequences625;

// The block ID.
inline constexpr std::uint32_t kId0 = 0;       // section type in bits 7-5
inline constexpr std::uint32_t kId1 = 1;       // the sequence number in bits 7-4
inline constexpr std::uint32_t kId2 = 2;       // the block's number within its section
inline constexpr std::uint32_t kHeaderDsf = 3; // in the header block: DSF in bit 7
inline constexpr std::uint8_t kDsf625 = 0x80;

// Where a sequence's subcode and VAUX blocks stand: blocks 1-2 and 3-5.
inline constexpr std::uint32_t kFirstSubcodeBlock = 1;
inline constexpr std::uint32_t kSubcodeBlocks = 2;
inline constexpr std::uint32_t kFirstVauxBlock = 3;
inline constexpr std::uint32_t kVauxBlocks = 3;
// The bytes of a sequence that hold its packs: its first six blocks.
inline constexpr std::uint32_t kPackArea = kBlock * (kFirstVauxBlock + kVauxBlocks);

// Subcode pack k (0-5) at 3 + 8k + 3; VAUX pack j (0-14) at 3 + 5j.
inline constexpr std::uint32_t kSubcodePacks = 6;
inline constexpr std::uint32_t kSubcodeFirstPack = 6;
inline constexpr std::uint32_t kSubcodePackStep = 8;
inline constexpr std::uint32_t kVauxPacks = 15;
inline constexpr std::uint32_t kVauxFirstPack = 3;
inline constexpr std::uint32_t kPack = 5;
} // namespace DifLayout

namespace DifSection {
inline constexpr std::uint8_t kHeader = 0;
inline constexpr std::uint8_t kSubcode = 1;
inline constexpr std::uint8_t kVaux = 2;
} // namespace DifSection

namespace DvPack {
inline constexpr std::uint8_t kRecordingDate = 0x62;
inline constexpr std::uint8_t kRecordingTime = 0x63;
// Pack bytes after the type: PC1 to PC4.
inline constexpr std::uint32_t kPc1 = 1;
inline constexpr std::uint32_t kPc2 = 2;
inline constexpr std::uint32_t kPc3 = 3;
inline constexpr std::uint32_t kPc4 = 4;
} // namespace DvPack

// The copies of a pack a frame can hold: 2 x 6 subcode and 3 x 15 VAUX packs a sequence.
inline constexpr std::size_t kMaxPackCopies =
    std::size_t{DifLayout::kSequences625} * (DifLayout::kSubcodeBlocks * DifLayout::kSubcodePacks +
                                             DifLayout::kVauxBlocks * DifLayout::kVauxPacks);

// The section type in a block's first byte.
inline std::uint8_t difSection(std::uint8_t id0) {
    return static_cast<std::uint8_t>(id0 >> 5);
}

// The sequences of the frame whose first block is the header block at `pos`: 10 or 12; 0 when
// the block is not the first header block of a frame (section 0, sequence 0, block 0).
std::uint32_t difFrameSequences(ByteView bytes, ByteOffset pos);

// A frame's date: the most common valid copy of each pack.
struct DvFrameDate {
    bool dated = false; // a valid date and a valid time
    RecordingClock clock;
    // 0x62's PC1 as the camera wrote it (the time zone: BCD hours, a half-hour bit, a DST bit),
    // from the first copy of the date taken.
    std::uint8_t zone = 0;
};

// The distinct valid values of one pack met in a frame, with how often and in what order.
struct PackTally {
    std::uint32_t values[kMaxPackCopies];
    std::uint16_t counts[kMaxPackCopies];
    std::uint8_t zones[kMaxPackCopies];
    std::size_t distinct = 0;
};

struct FrameTallies {
    PackTally dates;
    PackTally times;
};

// The date of the frame whose sequences lie at `pos` on in `bytes`: `sequences` of them (fewer
// than the frame has when it is cut); of a pack area not inside `bytes`, no copy counts.
DvFrameDate readFrameDate(ByteView bytes, ByteOffset pos, std::uint32_t sequences,
                          FrameTallies& tallies);

// One copy of a pack, as read out of its block: the type and PC1 to PC4.
struct DvPackCopy {
    std::uint8_t bytes[DifLayout::kPack] = {};
};

// Decodes one copy of a pack; false when it is not valid: a digit that is not BCD, or a date or
// time that does not exist.
bool decodeDatePack(const DvPackCopy& pack, RecordingClock& clock);
bool decodeTimePack(const DvPackCopy& pack, RecordingClock& clock);

} // namespace datesrt
