#include "playlist/clip_name.hpp"

#include <string_view>

#include "output/device_names.hpp"

namespace datesrt {

namespace {

bool isRefusedByte(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

bool isPortableFileName(const char (&clipName)[kClipNameLength]) {
    for (char c : clipName) {
        if (isRefusedByte(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return !isWindowsDeviceName(std::string_view(clipName, kClipNameLength));
}

} // namespace datesrt
