// Subtitle files as the program must write them: blocks of cue number, timing line, date-time
// line and an empty line, every line ending in CR LF; and the reading of the times that it and
// other programs write.
#pragma once

#include <cstdint>
#include <cstdio>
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

// HH:MM:SS,mmm, the hours in two digits or more. The hours wrap at 2^32 as both programs' 32-bit
// count of them does; no whole run comes near.
inline std::string cueTime(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                  static_cast<unsigned long long>(static_cast<std::uint32_t>(ms / 3600000)),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

// The date-time line: "YYYY/MM/DD hh:mm:ss", each field at least its width, wider when larger.
inline std::string dateTimeText(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                                unsigned s) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
    return text;
}

// The same of anything with the six fields: the program's RecordingClock, the clip writer's
// ClipDate.
template <class Clock> std::string dateTimeText(const Clock& c) {
    return dateTimeText(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// One cue block. The number shows as the programs' signed 32-bit number does: past the largest
// it wraps below zero and counts up from there.
inline std::string cueBlock(std::uint64_t number, std::uint64_t startMs, std::uint64_t endMs,
                            const std::string& text) {
    const auto shown = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    return std::to_string(shown) + "\r\n" + cueTime(startMs) + " --> " + cueTime(endMs) + "\r\n" +
           text + "\r\n\r\n";
}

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
