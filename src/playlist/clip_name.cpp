#include "playlist/clip_name.hpp"

#include <string_view>

namespace datesrt {

namespace {

bool isRefusedByte(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The part of the name Windows matches against its devices: the bytes before the first '.',
// without trailing blanks, in upper case.
std::size_t deviceStem(const char (&clipName)[kClipNameLength], char (&stem)[kClipNameLength]) {
    std::size_t length = 0;
    while (length < kClipNameLength && clipName[length] != '.') {
        stem[length] = asciiUpper(clipName[length]);
        ++length;
    }
    while (length > 0 && stem[length - 1] == ' ') {
        --length;
    }
    return length;
}

bool isDeviceName(std::string_view stem) {
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
        return true;
    }
    const bool numbered = stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9';
    return numbered && (stem.substr(0, 3) == "COM" || stem.substr(0, 3) == "LPT");
}

} // namespace

bool isPortableFileName(const char (&clipName)[kClipNameLength]) {
    for (char c : clipName) {
        if (isRefusedByte(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    char stem[kClipNameLength] = {};
    return !isDeviceName(std::string_view(stem, deviceStem(clipName, stem)));
}

} // namespace datesrt
