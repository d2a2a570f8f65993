// Subtitle files as the program must write them: blocks of cue number, timing line, date-time
// line and an empty line, every line ending in CR LF.
#pragma once

#include <initializer_list>
#include <string>

namespace datesrt::test {

struct Cue {
    int number;
    const char* timing;
    const char* text;
};

inline std::string srt(std::initializer_list<Cue> cues) {
    std::string out;
    for (const Cue& cue : cues) {
        out += std::to_string(cue.number) + "\r\n" + cue.timing + "\r\n" + cue.text + "\r\n\r\n";
    }
    return out;
}

} // namespace datesrt::test
