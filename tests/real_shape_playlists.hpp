// Playlists in the shapes camcorders give them: every maker ID with and without a maker's
// private-data block, a recording that went on into further clip files at the 4 GB limit, an
// undated record between dated ones, and a full card of 99 recordings. The whole-run tests run
// the program over them (real_shape_test.cpp); general MPLS readers read them too
// (readers/mpls_readers_test.cpp), so that the table is known to hold files other programs
// accept.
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
    return cases;
}

} // namespace datesrt::test
