// Playlists in the shapes camcorders give them: every maker ID with and without a maker's
// private-data block, a recording that went on into further clip files at the 4 GB limit with
// a scene record for each clip, an undated record between dated ones, a full card of 99
// recordings, and the recordings that span several clips with one scene record for all of
// them (one record per entry mark): a Sony card's playlist and one recording in three clips.
// The whole-run tests run the program over them (real_shape_test.cpp); general MPLS readers
// read them too (readers/mpls_readers_test.cpp), so that the table is known to hold files
// other programs accept.
#pragma once

#include "playlist_writer.hpp"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace datesrt::test {

struct RealShapeCase {
    std::string name;
    PlaylistDesc playlist;
};

inline void PrintTo(const RealShapeCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string clipNumber(unsigned number) {
    char clip[6];
    std::snprintf(clip, sizeof clip, "%05u", number % 100000u);
    return clip;
}

// Appends one recording, given by its clips' durations and numbered on from `firstClip`: its
// first clip is a new recording (connection condition 1) whose 45 kHz clock starts at
// `firstIn`, with an entry mark at that IN time; the others continue it seamlessly (condition
// 6), each IN the OUT of the clip before. desc.marks must be set.
inline void appendRecording(PlaylistDesc& desc, const std::vector<std::uint32_t>& clipsMs,
                            std::uint32_t firstIn, unsigned firstClip) {
    const auto first = static_cast<std::uint16_t>(desc.items.size());
    for (const std::uint32_t ms : clipsMs) {
        const bool continuation = desc.items.size() > first;
        desc.items.push_back(
            playItem(clipNumber(firstClip + static_cast<unsigned>(desc.items.size())), ms,
                     continuation ? desc.items.back().outTime : firstIn));
        if (continuation) {
            desc.items.back().connectionCondition = kSeamlessContinuation;
        }
    }
    desc.marks->push_back(entryMark(desc, first));
}

// Three recordings of a day out with one camera: 12.4 s, 1 min 5 s and 3.25 s, their clips
// numbered on from `firstClip`, each clip's 45 kHz clock starting where a camera starts it.
inline PlaylistDesc dayOut(std::uint16_t makerId, std::uint16_t modelCode, unsigned firstClip,
                           bool privateData) {
    PlaylistDesc desc;
    desc.makerId = makerId;
    desc.modelCode = modelCode;
    desc.items = {playItem(clipNumber(firstClip), 12400, 27000),
                  playItem(clipNumber(firstClip + 1), 65000, 27000),
                  playItem(clipNumber(firstClip + 2), 3250, 27000)};
    desc.scenes = {datedScene(2009, 8, 15, 10, 2, 37), datedScene(2009, 8, 15, 13, 59, 30),
                   datedScene(2009, 8, 15, 18, 45, 59)};
    if (privateData) {
        desc.trailing = makersPrivateData(makerId, modelCode, 48);
    }
    return desc;
}

// One recording of 1h 6 min that the camera wrote as three clip files, split at the 4 GB file
// limit: the later PlayItems continue it seamlessly (connection condition 6), their IN time the
// OUT time of the one before, each with a scene record dated where its part begins. It runs
// over midnight into a new year.
inline PlaylistDesc recordingSplitAtFileLimit() {
    PlaylistDesc desc;
    desc.makerId = kMakerSony;
    desc.items = {playItem("00020", 1342500, 54000)};
    desc.items.push_back(playItem("00021", 1342500, desc.items[0].outTime));
    desc.items.push_back(playItem("00022", 1275750, desc.items[1].outTime));
    desc.items[1].connectionCondition = kSeamlessContinuation;
    desc.items[2].connectionCondition = kSeamlessContinuation;
    // 23:40:00 + 1342.5 s = 00:02:22.5; + 2685 s = 00:24:45.
    desc.scenes = {datedScene(2010, 12, 31, 23, 40, 0), datedScene(2011, 1, 1, 0, 2, 22),
                   datedScene(2011, 1, 1, 0, 24, 45)};
    return desc;
}

// A record without a date (year bytes 00 00) between the two recordings: it is passed over.
inline PlaylistDesc undatedRecordBetweenDated() {
    PlaylistDesc desc;
    desc.makerId = kMakerCanon;
    desc.items = {playItem("00100", 4700, 27000), playItem("00101", 2300, 27000)};
    desc.scenes = {datedScene(2012, 3, 11, 9, 15, 0), undatedScene(),
                   datedScene(2012, 3, 11, 9, 16, 58)};
    return desc;
}

// A full card: 99 recordings over three days around a leap day. Durations run from 2 s to
// 44 s with any milliseconds; the last recording of each day, 14.5 s from 23:59:50, runs over
// midnight.
inline PlaylistDesc fullCard() {
    PlaylistDesc desc;
    desc.makerId = kMakerJvc;
    for (unsigned i = 0; i < 99; ++i) {
        const unsigned ofDay = i % 33;
        const unsigned durationMs = ofDay == 32 ? 14500 : 2000 + (i * 7919) % 42000;
        desc.items.push_back(playItem(clipNumber(i), durationMs, 27000 + 450 * i));
        const auto day = static_cast<std::uint8_t>(27 + i / 33);
        if (ofDay == 32) {
            desc.scenes.push_back(datedScene(2012, 2, day, 23, 59, 50));
        } else {
            desc.scenes.push_back(datedScene(2012, 2, day, static_cast<std::uint8_t>(8 + ofDay / 3),
                                             static_cast<std::uint8_t>(ofDay % 3 * 20),
                                             static_cast<std::uint8_t>(i % 60)));
        }
    }
    return desc;
}

// A Sony card's playlist as the camera writes it: 13 clips holding 5 recordings, which start at
// PlayItems 0, 3, 4, 7 and 12. The camera closes a clip file after 943.433 s and records on
// into the next one seamlessly: such a continuation clip has connection condition 6 and its IN
// time is the OUT time of the clip before, on the same clock, while each recording's first clip
// (condition 1, or 5 after a clip it follows seamlessly) starts at 46501. The PlayListMark has
// one entry mark per recording, at its first clip's IN time and naming no stream, and the scene
// table one record per entry mark. Every PlayItem lists a PG stream beside the video and LPCM
// audio, and forbids some user operations; the maker's private data names the model after the
// records, and the playlist meta block is dated with the end of the last recording.
//
// The first recording is 11 months older than the others and runs over midnight into a new
// year; the fourth runs over midnight too.
inline PlaylistDesc sonyCard() {
    constexpr std::uint32_t kFullClipMs = 943433;
    constexpr std::uint32_t kFirstIn = 46501;
    constexpr std::uint16_t kModel = 0x3100;
    struct Recording {
        std::vector<std::uint32_t> clipsMs;
        SceneDesc start;
    };
    const Recording recordings[] = {
        // 2188.133 s: ends 2010/01/01 00:07:35.133.
        {{kFullClipMs, kFullClipMs, 301267}, datedScene(2009, 12, 31, 23, 31, 7)},
        {{8341}, datedScene(2010, 11, 27, 14, 5, 12)},
        // 2399.775 s: ends 15:00:43.775.
        {{kFullClipMs, kFullClipMs, 512909}, datedScene(2010, 11, 27, 14, 20, 44)},
        // 3861.383 s: ends 2010/11/28 00:34:19.383.
        {{kFullClipMs, kFullClipMs, kFullClipMs, kFullClipMs, 87651},
         datedScene(2010, 11, 27, 23, 29, 58)},
        // 4.171 s: ends 00:41:07.171, the date of the playlist.
        {{4171}, datedScene(2010, 11, 28, 0, 41, 3)},
    };
    constexpr std::uint8_t kConditions[] = {1, 6, 6, 1, 5, 6, 6, 5, 6, 6, 6, 6, 1};

    PlaylistDesc desc;
    desc.makerId = kMakerSony;
    desc.modelCode = kModel;
    desc.timeZone = 0x46;
    desc.sceneCharset = 0x91;
    desc.playlistDate = datedScene(2010, 11, 28, 0, 41, 7);
    desc.marks.emplace();
    for (const Recording& recording : recordings) {
        appendRecording(desc, recording.clipsMs, kFirstIn, 21);
        desc.scenes.push_back(recording.start);
    }
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        ItemDesc& item = desc.items[i];
        item.connectionCondition = kConditions[i];
        item.audioCoding = kAudioLpcm;
        item.audioLanguage = "und";
        item.pgLanguage = "und";
        item.uoMask = 0x000001CF40000000;
    }
    for (MarkDesc& mark : *desc.marks) {
        mark.entryPid = kNoEntryPid;
    }
    desc.trailing = makersPrivateData(kMakerSony, kModel, 52, "HDR-XX000");
    return desc;
}

// One recording of 20 min 3.498 s in three clips, with a single entry mark and a single scene
// record. Its third clip starts 1201.998 s in, at 00:10:01 on a leap day.
inline PlaylistDesc recordingInThreeClips() {
    PlaylistDesc desc;
    desc.makerId = kMakerCanon;
    desc.marks.emplace();
    appendRecording(desc, {600999, 600999, 1500}, 27000, 200);
    desc.scenes = {datedScene(2012, 2, 28, 23, 50, 0)};
    return desc;
}

inline std::vector<RealShapeCase> realShapeCases() {
    struct Maker {
        const char* name;
        std::uint16_t id;
        std::uint16_t model;
    };
    static constexpr Maker kMakers[] = {{"Maker0103", kMakerPanasonic, 0x0205},
                                        {"Maker0108", kMakerSony, 0x0301},
                                        {"Maker1011", kMakerCanon, 0x1002},
                                        {"Maker1104", kMakerJvc, 0x0040}};
    std::vector<RealShapeCase> cases;
    unsigned firstClip = 0;
    for (const Maker& maker : kMakers) {
        cases.push_back({maker.name, dayOut(maker.id, maker.model, firstClip, false)});
        cases.push_back({std::string(maker.name) + "WithPrivateData",
                         dayOut(maker.id, maker.model, firstClip + 3, true)});
        firstClip += 6;
    }
    cases.push_back({"RecordingSplitAtFileLimit", recordingSplitAtFileLimit()});
    cases.push_back({"UndatedRecordBetweenDated", undatedRecordBetweenDated()});
    cases.push_back({"FullCardOf99", fullCard()});
    cases.push_back({"SonyCard", sonyCard()});
    cases.push_back({"RecordingInThreeClips", recordingInThreeClips()});
    return cases;
}

} // namespace datesrt::test
