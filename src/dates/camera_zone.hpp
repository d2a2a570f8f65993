// The time zone a camera kept beside its clock, as its recording's own bytes give it, and its
// text "+05:30", "-05:00 DST" or nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt {

struct CameraZone {
    bool known = false; // false: the camera kept no zone, the text is empty
    bool west = false;  // behind UTC: the sign "-"
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0; // 0 or 30
    bool daylightSaving = false;
};

// AVCHD's MDPM date entry (tag 0x18) begins with the zone: bit 6 daylight saving, bit 5 the
// sign (set: west of UTC), bits 4 to 1 the hours in binary, bit 0 half an hour more. Bit 7 is
// not used. Every byte gives a zone.
CameraZone zoneOfMdpmDate(std::uint8_t first);

// DV's recording-date pack (0x62) begins with PC1: bits 5 to 0 the hours counted east of UTC in
// BCD (19 is 19 hours east, that is 5 west), bit 6 clear for half an hour more, bit 7 clear for
// daylight saving. 0xFF, or hours that are no BCD number below 24, say the camera kept none.
CameraZone zoneOfDvDatePack(std::uint8_t pc1);

// A zone in one byte, for records kept by the million (a clip's runs of frames): bit 7 set for
// a known zone, bit 6 daylight saving, bit 5 west, bits 4 to 1 the hours, bit 0 half an hour,
// so that a zero byte is no zone. Hours above 15 do not occur: a camera keeps at most 15.
std::uint8_t packZone(const CameraZone& zone);
CameraZone unpackZone(std::uint8_t packed);

// "+HH:MM", with " DST" after it when the flag is set.
inline constexpr std::size_t kMaxZoneLength = 10;

// Writes the zone's text (nothing for an unknown zone) and returns the position after it.
char* appendZone(char* out, const CameraZone& zone);

} // namespace datesrt
