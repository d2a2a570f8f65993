/*
 * Starts a timeline at a first cue of one second and adds fractions of a second to a cue time.
 */
#include "cues/cue_timeline.hpp"

namespace datesrt {

CueTimeline freshTimeline() {
    CueTimeline timeline;
    timeline.end.seconds = 1;
    return timeline;
}

void addMilliseconds(CueTime& time, std::uint32_t r) {
    const std::uint32_t sum = time.milliseconds + r;
    if (sum < 1000) {
        time.milliseconds = static_cast<std::uint16_t>(sum);
        return;
    }
    // 999 + 999 gives 1998: 998 stays, one second carries.
    time.milliseconds = static_cast<std::uint16_t>(sum - 1000);
    addOneSecond(time);
}

} // namespace datesrt
