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

} // namespace datesrt
