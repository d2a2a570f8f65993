/*
 * Fills a playlist description in memory and has buildPlaylist turn it into a playlist, in two
 * shapes: many separate recordings, or one recording cut into clips. Both builders check their
 * arguments first, since the item count has to fit 16 bits and the durations 32-bit ticks.
 */
#include "bench_playlist.hpp"

#include <cstdio>
#include <stdexcept>

namespace datesrt::bench {

namespace {

void checkSize(std::uint32_t items, std::uint32_t itemMs) {
    if (items > 65535) {
        throw std::invalid_argument("a playlist holds at most 65535 PlayItems");
    }
    // Both the IN/OUT ticks and the millisecond count are 32-bit.
    if (itemMs > 0xFFFFFFFFu / 45u) {
        throw std::invalid_argument("a PlayItem lasts at most 95443717 ms in 45 kHz ticks");
    }
}

} // namespace

test::BuiltPlaylist benchPlaylist(std::uint32_t items, std::uint32_t itemMs) {
    checkSize(items, itemMs);
    // February ends on the 28th in every year, so a clock passing midnight there goes to the 29th
    // in 2000 and to 1 March in 2001.
    static constexpr std::uint8_t kMonthEnds[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    test::PlaylistDesc desc;
    for (std::uint32_t i = 0; i < items; ++i) {
        char clip[6];
        std::snprintf(clip, sizeof clip, "%05u", i % 100000u);
        desc.items.push_back(test::playItem(clip, itemMs, 45u * 1000u * i));
        const auto month = static_cast<std::uint8_t>(1 + i % 12);
        // Twelve items share a year and the years repeat after 200: item 13 is dated February
        // 2001, item 2400 January 2000 again.
        const auto year = static_cast<std::uint16_t>(2000 + i / 12 % 200);
        desc.scenes.push_back(test::datedScene(year, month, kMonthEnds[month - 1], 23,
                                               static_cast<std::uint8_t>(50 + i % 10),
                                               static_cast<std::uint8_t>(i % 60)));
    }
    return test::buildPlaylist(desc);
}

test::BuiltPlaylist splitRecordingPlaylist(std::uint32_t items, std::uint32_t itemMs) {
    checkSize(items, itemMs);
    test::PlaylistDesc desc;
    std::uint32_t in = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        char clip[6];
        std::snprintf(clip, sizeof clip, "%05u", i % 100000u);
        test::ItemDesc item = test::playItem(clip, itemMs, in);
        if (i != 0) {
            item.connectionCondition = test::kSeamlessContinuation;
        }
        // The 45 kHz clock wraps after 26.5 hours; OUT - IN is taken modulo 2^32, as the
        // program reads it.
        in = item.outTime;
        desc.items.push_back(item);
    }
    // The mark is made from the filled description, so it comes after the loop; an empty playlist
    // has no PlayItem 0 to mark.
    if (items != 0) {
        desc.scenes.push_back(test::datedScene(2023, 12, 31, 23, 50, 0));
        desc.marks = std::vector<test::MarkDesc>{test::entryMark(desc, 0)};
    }
    return test::buildPlaylist(desc);
}

} // namespace datesrt::bench
