// The sample playlist kept in examples/00001.mpls: three clips of 3.5 s, 2 s and 1.7 s whose
// scenes were recorded on 2008/09/10 at 14:24:20 and 15:00:00 and on 2008/12/31 at 23:59:59.
// Its scene table also holds two undated records (year bytes 00 00), one between the first two
// dated scenes and one at the end, which the program passes over. The IN times are not zero, as
// in a camera's files, so only OUT - IN gives the durations. The expected outputs are in
// tests/reference/worked_example/.
#pragma once

#include "playlist_writer.hpp"

namespace datesrt::test {

// The recording times of its three dated scenes, as the console prints them.
inline constexpr const char* kWorkedExampleDates[] = {
    "2008/09/10 14:24:20",
    "2008/09/10 15:00:00",
    "2008/12/31 23:59:59",
};

inline PlaylistDesc workedExamplePlaylist() {
    PlaylistDesc desc;
    desc.items = {
        playItem("00001", 3500, 27000),
        playItem("00002", 2000, 189000),
        playItem("00003", 1700, 4500000),
    };
    desc.scenes = {
        datedScene(2008, 9, 10, 14, 24, 20),  undatedScene(), datedScene(2008, 9, 10, 15, 0, 0),
        datedScene(2008, 12, 31, 23, 59, 59), undatedScene(),
    };
    return desc;
}

} // namespace datesrt::test
