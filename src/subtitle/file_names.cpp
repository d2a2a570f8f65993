/*
 * Joins a fixed-length clip name and an extension into a file name, and tells whether a clip name
 * can serve as one on Windows too: no refused byte, no device name.
 */
#include "subtitle/file_names.hpp"

#include <cstring>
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

} // namespace

bool isWindowsDeviceName(std::string_view name) {
    // The part Windows matches against its devices: the bytes before the first '.', without
    // trailing blanks, in upper case.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    // The device words have three or four characters, and this test also keeps the loop below
    // inside the four bytes of upper.
    if (stem.size() != 3 && stem.size() != 4) {
        return false;
    }
    char upper[4] = {};
    for (std::size_t i = 0; i < stem.size(); ++i) {
        upper[i] = asciiUpper(stem[i]);
    }
    const std::string_view word(upper, stem.size());
    if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL") {
        return true;
    }
    const bool numbered = word.size() == 4 && word[3] >= '0' && word[3] <= '9';
    return numbered && (word.substr(0, 3) == "COM" || word.substr(0, 3) == "LPT");
}

void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[kClipNameLength],
                   const char* extension) {
    // The zeros end the string, since neither copy brings a terminator; clip name and extension
    // together must stay shorter than the buffer.
    std::memset(name, 0, sizeof name);
    std::memcpy(name, clipName, sizeof clipName);
    std::memcpy(name + sizeof clipName, extension, std::strlen(extension));
}

bool isPortableFileName(const char (&clipName)[kClipNameLength]) {
    for (char c : clipName) {
        // Without the cast, bytes from 0x80 up could be negative as plain chars, fall under 0x20
        // and be refused.
        if (isRefusedByte(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return !isWindowsDeviceName(std::string_view(clipName, kClipNameLength));
}

} // namespace datesrt
