// Subtitle files as the program must write them: blocks of cue number, timing line, date-time
// line and an empty line, every line ending in CR LF; and the reading of the times that it and
// other programs write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The number that the decimal digits of `text` spell; none when it is empty or holds another
// character.
inline std::optional<std::uint64_t> decimalDigits(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// How a time is written: SubRip's "HH:MM:SS,mmm", the hours two digits or more; WebVTT's
// "[HH:]MM:SS.mmm"; or seconds alone, "S.mmm", as MediaInfo gives a duration.
enum class TimeForm { SubRip, WebVtt, Seconds };

// The time in milliseconds; none when `text` is not a time of that form. Minutes and seconds
// after or before a colon are two digits below 60.
inline std::optional<std::uint64_t> parseTime(std::string_view text, TimeForm form) {
    const char fraction = form == TimeForm::SubRip ? ',' : '.';
    const std::size_t point = text.rfind(fraction);
    if (point == std::string_view::npos || text.size() - point != 4) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields;
    for (std::string_view rest = text.substr(0, point);;) {
        const std::size_t colon = rest.find(':');
        fields.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    const std::size_t count = fields.size();
    const bool shape = form == TimeForm::SubRip   ? count == 3
                       : form == TimeForm::WebVtt ? count == 2 || count == 3
                                                  : count == 1;
    if (!shape || (count == 3 && fields[0].size() < 2)) {
        return std::nullopt;
    }
    std::uint64_t seconds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::uint64_t> value = decimalDigits(fields[i]);
        const bool hoursOrSecondsAlone = count == 1 || i + 2 < count;
        if (!value || (!hoursOrSecondsAlone && (fields[i].size() != 2 || *value >= 60))) {
            return std::nullopt;
        }
        seconds = seconds * 60 + *value;
    }
    const std::optional<std::uint64_t> ms = decimalDigits(text.substr(point + 1));
    if (!ms) {
        return std::nullopt;
    }
    return seconds * 1000 + *ms;
}

} // namespace datesrt::test
