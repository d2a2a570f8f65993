/*
 * Refuses a clip name at its first unusable byte; only a name without one reaches the device-name
 * test.
 */
#include "playlist/clip_name.hpp"

#include <string_view>

#include "names/device_names.hpp"
#include "names/name_bytes.hpp"

namespace datesrt {

namespace {

bool isRefusedByte(char c) {
    // The view excludes the literal's terminating zero, so a zero byte is left to isControlByte.
    return isControlByte(c) || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

} // namespace

bool isPortableFileName(const char (&clipName)[kClipNameLength]) {
    for (char c : clipName) {
        if (isRefusedByte(c)) {
            return false;
        }
    }
    // The name has no terminator, so its length is passed.
    return !isWindowsDeviceName(std::string_view(clipName, kClipNameLength));
}

} // namespace datesrt
