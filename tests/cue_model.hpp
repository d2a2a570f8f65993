// A plain model of a passing run: every cue computed afresh from the PlayItems' durations and
// their scenes' dates, with the standard library's calendar, not with the program's clock,
// timelines or formatters. It follows the pairing rule: with one dated scene a PlayItem, the
// k-th PlayItem takes the k-th dated scene; otherwise the k-th entry mark's PlayItem does, and
// the PlayItems up to the next entry mark continue its recording, their clocks that many
// seconds on as the earlier PlayItems' milliseconds add up to.
#pragma once

#include "playlist_writer.hpp"
#include "typical_playlist.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace datesrt::test {

namespace model {

// HH:MM:SS,mmm, the hours in two digits or more.
inline std::string cueTime(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                  static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

inline std::chrono::sys_seconds sceneStart(const SceneDesc& s) {
    using namespace std::chrono;
    return sys_days{year{s.year} / s.month / s.day} + hours{s.hour} + minutes{s.minute} +
           seconds{s.second};
}

inline std::string dateTime(std::chrono::sys_seconds t) {
    using namespace std::chrono;
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

inline std::string cueBlock(std::uint64_t number, std::uint64_t startMs, std::uint64_t endMs,
                            const std::string& text) {
    return std::to_string(number) + "\r\n" + cueTime(startMs) + " --> " + cueTime(endMs) + "\r\n" +
           text + "\r\n\r\n";
}

// Which PlayItems begin a recording: all of them when the dated scenes are as many, otherwise
// those of the entry marks. The writer's default marks are one entry mark a PlayItem.
inline std::vector<bool> recordingStarts(const PlaylistDesc& desc, std::size_t datedScenes) {
    if (datedScenes == desc.items.size() || !desc.marks) {
        return std::vector<bool>(desc.items.size(), true);
    }
    std::vector<bool> starts(desc.items.size(), false);
    for (const MarkDesc& mark : *desc.marks) {
        if (mark.type == kEntryMark) {
            starts.at(mark.playItem) = true;
        }
    }
    return starts;
}

} // namespace model

// What a run over `desc` writes, provided its checks pass: each PlayItem's clip, duration and
// first cue's date-time, as the console prints them, and every file.
inline RunOutput modelRun(const PlaylistDesc& desc) {
    std::vector<SceneDesc> dated;
    std::copy_if(desc.scenes.begin(), desc.scenes.end(), std::back_inserter(dated),
                 [](const SceneDesc& s) { return s.year != 0; });
    const std::vector<bool> starts = model::recordingStarts(desc, dated.size());
    RunOutput run;
    std::string playlist;
    std::uint64_t playlistCue = 1;
    std::uint64_t playlistMs = 0;
    std::size_t scene = 0;
    std::uint64_t recordedMs = 0; // of the recording, before this PlayItem
    std::chrono::sys_seconds recordingStart{};
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        const ItemDesc& item = desc.items[i];
        const std::uint32_t durationMs = (item.outTime - item.inTime) / 45;
        if (starts[i]) {
            recordingStart = model::sceneStart(dated.at(scene++));
            recordedMs = 0;
        }
        const auto itemStart = recordingStart + std::chrono::seconds(recordedMs / 1000);
        run.items.push_back({item.clip, durationMs, model::dateTime(itemStart)});
        std::string file;
        std::uint64_t itemCue = 1;
        for (std::uint64_t at = 0; at < durationMs;) {
            const std::uint64_t length = std::min<std::uint64_t>(1000, durationMs - at);
            const std::string text = model::dateTime(itemStart + std::chrono::seconds(at / 1000));
            playlist +=
                model::cueBlock(playlistCue++, playlistMs + at, playlistMs + at + length, text);
            file += model::cueBlock(itemCue++, at, at + length, text);
            at += length;
        }
        playlistMs += durationMs;
        recordedMs += durationMs;
        run.files[item.clip + ".srt"] = file;
    }
    run.files["playlist.srt"] = playlist;
    return run;
}

} // namespace datesrt::test
