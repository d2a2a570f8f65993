// The recording date in a clip's H.264 stream. Camcorders put an SEI NAL unit before each
// frame's first slice; one of its messages is "user data unregistered" (SEI payload type 5),
// marked by the maker's UUID and "MDPM", and carries the recording date and time.
//
// NAL units follow start codes, the bytes 00 00 01; a NAL's first byte holds its type in its
// low five bits. Inside a NAL the encoder has put a 0x03 after every two zero bytes that would
// otherwise look like a start code (emulation prevention); those bytes are taken out before
// the SEI's fields are read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"

namespace datesrt {

namespace NalType {
inline constexpr std::uint8_t kSlice = 1;
inline constexpr std::uint8_t kIdrSlice = 5;
inline constexpr std::uint8_t kSei = 6;
inline constexpr std::uint8_t kTypeMask = 0x1F;
} // namespace NalType

// SEI payload type 5: a 16-byte UUID, then the maker's data.
inline constexpr std::uint32_t kSeiUserDataUnregistered = 5;

// The camcorder's message after its UUID: "MDPM", a count N, and N entries of 5 bytes, a tag
// and 4 data bytes.
namespace MdpmLayout {
inline constexpr std::uint32_t kUuid = 0;
inline constexpr std::uint32_t kMagic = 16;
inline constexpr std::uint32_t kCount = 20;
inline constexpr std::uint32_t kFirstEntry = 21;
inline constexpr char kUuidBytes[] =
    "\x17\xee\x8c\x60\xf8\x4d\x11\xd9\x8c\xd6\x08\x00\x20\x0c\x9a\x66";
inline constexpr std::uint32_t kUuidLength = sizeof kUuidBytes - 1;
inline constexpr char kMagicText[] = "MDPM";
inline constexpr std::uint32_t kMagicLength = sizeof kMagicText - 1;
} // namespace MdpmLayout

// The two entries that hold the date-time; the others (0x13 a time code, 0x70 camera
// settings, 0xE0 the maker and model, ...) are passed over.
namespace MdpmTag {
inline constexpr std::uint8_t kDate = 0x18;
inline constexpr std::uint8_t kTime = 0x19;
} // namespace MdpmTag

// One MDPM entry: its tag, then 4 data bytes, all BCD but the date's time zone (bit 6 daylight
// saving, bit 5 west of UTC, bits 4 to 1 the hours, bit 0 half an hour more).
namespace MdpmEntry {
inline constexpr std::uint32_t kTag = 0;
inline constexpr std::uint32_t kLength = 5;
// Of the date (kDate): the time zone, the year's high two digits, its low two, the month.
inline constexpr std::uint32_t kTimeZone = 1;
inline constexpr std::uint32_t kYearHigh = 2;
inline constexpr std::uint32_t kYearLow = 3;
inline constexpr std::uint32_t kMonth = 4;
// Of the time (kTime): the day, the hour, the minute, the second.
inline constexpr std::uint32_t kDay = 1;
inline constexpr std::uint32_t kHour = 2;
inline constexpr std::uint32_t kMinute = 3;
inline constexpr std::uint32_t kSecond = 4;
} // namespace MdpmEntry

// The position of the start code (00 00 01) of the first slice NAL whose start code and type
// byte lie in [from, size), or `size` when there is none. A start code whose type byte is not
// there yet is not found: the caller searches again from size - 3 once more bytes are in.
std::size_t findSliceStart(const std::uint8_t* bytes, std::size_t from, std::size_t size);

// A frame's own date-time from its bytes before its first slice: the first MDPM message that
// holds both date entries. `scratch` has room for `size` bytes (the NALs without their
// emulation-prevention bytes). False when no message holds both.
bool findFrameDate(const std::uint8_t* bytes, std::size_t size, std::uint8_t* scratch,
                   RecordingClock& clock);
// The same, with the time zone that the date entry begins with, in packZone's byte
// (dates/camera_zone.hpp).
bool findFrameDate(const std::uint8_t* bytes, std::size_t size, std::uint8_t* scratch,
                   RecordingClock& clock, std::uint8_t& zone);

} // namespace datesrt
