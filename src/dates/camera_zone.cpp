/*
 * Brings the zone bytes of two recording formats into one form of sign, hours and minutes, packs
 * that form into a byte and writes it as text. The packed byte has the MDPM layout in its low
 * seven bits, so unpacking goes through the MDPM reader. An unknown zone is a default CameraZone,
 * packs to zero and gives no text.
 */
#include "dates/camera_zone.hpp"

#include <cstring>

#include "output/text_format.hpp"

namespace datesrt {

namespace {

constexpr std::uint32_t kMinutesPerDay = 24 * 60;
// A count east of UTC beyond twelve hours is a zone west of it: 19 hours east is 5 west, 14
// east (Hawaii's 10 west) too. The few zones past +12:00 (Tonga, Kiribati) read as west.
constexpr std::uint32_t kMostMinutesEast = 12 * 60;

} // namespace

CameraZone zoneOfMdpmDate(std::uint8_t first) {
    CameraZone zone;
    zone.known = true;
    zone.daylightSaving = (first & 0x40) != 0;
    zone.west = (first & 0x20) != 0;
    zone.hours = static_cast<std::uint8_t>((first >> 1) & 0x0F);
    zone.minutes = (first & 0x01) != 0 ? 30 : 0;
    return zone;
}

CameraZone zoneOfDvDatePack(std::uint8_t pc1) {
    CameraZone zone;
    const std::uint32_t tens = (pc1 >> 4) & 0x03;
    const std::uint32_t units = pc1 & 0x0F;
    const std::uint32_t hoursEast = tens * 10 + units;
    if (pc1 == 0xFF || units > 9 || hoursEast > 23) {
        return zone;
    }
    std::uint32_t minutesEast = hoursEast * 60 + ((pc1 & 0x40) == 0 ? 30 : 0);
    zone.known = true;
    zone.daylightSaving = (pc1 & 0x80) == 0;
    // Turned round in minutes, so that half hours come out right: 20:30 east is 1230 minutes, and
    // 1440 - 1230 = 210 gives 03:30 west.
    if (minutesEast > kMostMinutesEast) {
        zone.west = true;
        minutesEast = kMinutesPerDay - minutesEast;
    }
    zone.hours = static_cast<std::uint8_t>(minutesEast / 60);
    zone.minutes = static_cast<std::uint8_t>(minutesEast % 60);
    return zone;
}

std::uint8_t packZone(const CameraZone& zone) {
    if (!zone.known) {
        return 0;
    }
    // One bit holds the minutes, so anything but 0 unpacks as 30.
    return static_cast<std::uint8_t>(0x80 | (zone.daylightSaving ? 0x40 : 0) |
                                     (zone.west ? 0x20 : 0) | ((zone.hours & 0x0F) << 1) |
                                     (zone.minutes != 0 ? 0x01 : 0));
}

CameraZone unpackZone(std::uint8_t packed) {
    if ((packed & 0x80) == 0) {
        return CameraZone{};
    }
    // The reader ignores bit 7, so the known flag needs no masking.
    return zoneOfMdpmDate(packed);
}

char* appendZone(char* out, const CameraZone& zone) {
    if (!zone.known) {
        return out;
    }
    *out++ = zone.west ? '-' : '+';
    out = appendPair(out, zone.hours);
    *out++ = ':';
    out = appendPair(out, zone.minutes);
    if (zone.daylightSaving) {
        std::memcpy(out, " DST", 4);
        out += 4;
    }
    return out;
}

} // namespace datesrt
