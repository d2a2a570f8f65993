#include "names/device_names.hpp"

#include "names/name_bytes.hpp"

namespace datesrt {

bool isWindowsDeviceName(std::string_view name) {
    // The part Windows matches against its devices: the bytes before the first '.', without
    // trailing blanks, in upper case.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    if (stem.size() < 3 || stem.size() > 5) {
        return false;
    }
    char upper[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        upper[i] = asciiUpper(stem[i]);
    }
    const std::string_view word(upper, 3);
    const std::string_view number = stem.substr(3);
    if (number.empty()) {
        return word == "CON" || word == "PRN" || word == "AUX" || word == "NUL";
    }
    // A digit, or a superscript one, two or three in UTF-8 (U+00B9, U+00B2, U+00B3).
    const bool numbered = (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
                          number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    return numbered && (word == "COM" || word == "LPT");
}

} // namespace datesrt
