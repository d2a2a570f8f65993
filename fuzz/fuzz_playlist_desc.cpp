// libFuzzer target that reads its input as a description of a playlist rather than as the file
// itself: the test playlist writer lays out a file that passes the magic, the ExtensionData
// length sum and the PLEX tag, then the rest of the input overrides single fields and pokes
// bytes. Most inputs thus reach the scene table, the PlayItem walk and the writer, with enough
// broken structures mixed in to keep the bounds checks busy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.hpp"
#include "playlist_writer.hpp"

namespace {

using datesrt::test::PlaylistDesc;

// Takes bytes from the front of the input; once it is used up every value is zero, so that a
// short input still describes a whole playlist.
class ByteSource {
  public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8() { return used_ < size_ ? data_[used_++] : 0; }
    // The high byte comes first, as in the file; the calls are sequenced on purpose.
    std::uint16_t u16() {
        const std::uint8_t high = u8();
        return static_cast<std::uint16_t>(high << 8 | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return high << 16 | u16();
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Mostly five decimal digits, as a camcorder writes them; sometimes any five bytes, which
// brings in the names that must be refused ('/', '\\', ':', a zero byte).
std::string clipName(ByteSource& in) {
    const bool raw = in.u8() < 32;
    std::string clip(5, '0');
    for (char& c : clip) {
        const std::uint8_t b = in.u8();
        c = static_cast<char>(raw ? b : '0' + b % 10);
    }
    return clip;
}

datesrt::test::ItemDesc playItem(ByteSource& in) {
    datesrt::test::ItemDesc item;
    item.clip = clipName(in);
    const std::uint8_t kind = in.u8();
    if (kind < 224) {
        // Up to about a minute, with any milliseconds.
        const std::uint16_t durationMs = in.u16();
        item = datesrt::test::playItem(item.clip, durationMs, in.u32());
    } else {
        // Any IN and OUT time: OUT below IN wraps to a duration of up to 26.5 hours.
        item.inTime = in.u32();
        item.outTime = in.u32();
    }
    const std::uint8_t layout = in.u8();
    if (layout >= 192) {
        item.length = in.u8();
    }
    if (layout % 16 == 0) {
        item.lengthField = in.u16();
    }
    return item;
}

// Mostly a scene a second or so before the end of a month, so that a PlayItem of a few seconds
// runs the clock over a day, month and year carry, leap days and centuries included; sometimes
// any date and time.
datesrt::test::SceneDesc scene(ByteSource& in, bool dated) {
    static constexpr std::uint16_t kYears[] = {2008, 2009, 2000, 2100, 1900, 2400, 9999, 1};
    const std::uint8_t kind = in.u8();
    if (kind < 160) {
        const std::uint16_t year = dated ? kYears[kind % 8] : 0;
        const auto month = static_cast<std::uint8_t>(in.u8() % 13); // 0 has no table entry
        const auto day = static_cast<std::uint8_t>(28 + in.u8() % 4);
        const auto second = static_cast<std::uint8_t>(58 + in.u8() % 2);
        return datesrt::test::SceneDesc{year, month, day, 23, 59, second};
    }
    const auto year = static_cast<std::uint16_t>(dated ? in.u16() % 9999 + 1 : 0);
    datesrt::test::SceneDesc s{year, in.u8(), in.u8(), in.u8(), in.u8(), in.u8()};
    return s;
}

// Values for an overridden position or length: near the real one, or anything at all.
std::uint32_t nearOrAny(ByteSource& in, std::uint32_t real) {
    const std::uint8_t how = in.u8();
    if (how < 128) {
        return real + static_cast<std::uint32_t>(static_cast<std::int8_t>(in.u8()));
    }
    return in.u32();
}

// Makes the PlayItems recordings that went on into further clips, as a camcorder writes them
// at its file size limit: a continuation's IN is the OUT before it, there is one dated scene a
// recording, and an entry mark where each one begins. Now and then a mark is out of place, a
// link point stands among them, or one dated scene is too many.
void splitIntoRecordings(ByteSource& in, PlaylistDesc& desc) {
    using datesrt::test::MarkDesc;
    desc.scenes.clear();
    desc.marks = std::vector<MarkDesc>{};
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        if (i == 0 || in.u8() < 96) {
            desc.scenes.push_back(scene(in, true));
            desc.marks->push_back(datesrt::test::entryMark(desc, index));
        } else {
            desc.items[i].connectionCondition = datesrt::test::kSeamlessContinuation;
            const std::uint32_t duration = desc.items[i].outTime - desc.items[i].inTime;
            desc.items[i].inTime = desc.items[i - 1].outTime;
            desc.items[i].outTime = desc.items[i].inTime + duration;
        }
    }
    const std::uint8_t flaw = in.u8();
    if (flaw < 32 && !desc.marks->empty()) {
        MarkDesc& mark = (*desc.marks)[in.u8() % desc.marks->size()];
        mark.playItem = static_cast<std::uint16_t>(nearOrAny(in, mark.playItem));
        mark.timeStamp = nearOrAny(in, mark.timeStamp);
    } else if (flaw < 64 && !desc.items.empty()) {
        MarkDesc link = datesrt::test::entryMark(desc, 0);
        link.type = static_cast<std::uint8_t>(in.u8() % 4);
        link.playItem = static_cast<std::uint16_t>(in.u8() % (desc.items.size() + 1));
        const auto at = static_cast<std::ptrdiff_t>(in.u8() % (desc.marks->size() + 1));
        desc.marks->insert(desc.marks->begin() + at, link);
    } else if (flaw < 80) {
        desc.scenes.push_back(scene(in, true));
    }
}

PlaylistDesc describe(ByteSource& in, const datesrt::test::Layout& guess) {
    PlaylistDesc desc;
    const std::size_t items = in.u8() % 6;
    for (std::size_t i = 0; i < items; ++i) {
        desc.items.push_back(playItem(in));
    }
    // One dated scene per PlayItem, with undated ones between them and, now and then, one dated
    // scene too many or too few.
    for (std::size_t i = 0; i < items; ++i) {
        for (int undated = in.u8() >> 6; undated > 0; --undated) {
            desc.scenes.push_back(scene(in, false));
        }
        desc.scenes.push_back(scene(in, true));
    }
    const std::uint8_t balance = in.u8();
    if (balance < 16) {
        desc.scenes.push_back(scene(in, true));
    } else if (balance < 32 && !desc.scenes.empty()) {
        desc.scenes.pop_back();
    }

    const std::uint16_t overrides = in.u16();
    auto wanted = [&](int bit) { return (overrides >> bit & 1) != 0 && in.u8() < 96; };
    if (wanted(0)) {
        desc.playListStart = nearOrAny(in, guess.playList);
    }
    if (wanted(1)) {
        desc.extensionDataStart = nearOrAny(in, guess.extensionData);
    }
    if (wanted(2)) {
        desc.playItemCount = static_cast<std::uint16_t>(nearOrAny(in, items));
    }
    if (wanted(3)) {
        desc.extLength = in.u32();
    }
    if (wanted(4)) {
        desc.extDataBlockStart = nearOrAny(in, guess.plex - guess.extensionData);
    }
    if (wanted(5)) {
        desc.extEntryCount = in.u8();
    }
    if (wanted(6)) {
        desc.id1 = in.u16();
    }
    if (wanted(7)) {
        desc.id2 = in.u16();
    }
    if (wanted(8)) {
        desc.plexHeaderWord = nearOrAny(in, 324);
    }
    if (wanted(9)) {
        desc.sceneBlockSize = in.u16();
    }
    if (wanted(10)) {
        desc.sceneCount = static_cast<std::uint16_t>(nearOrAny(in, desc.scenes.size()));
    }
    if (wanted(11)) {
        const std::size_t count = in.u8() % 16;
        desc.trailing.resize(count, in.u8());
    }
    if (wanted(12)) {
        splitIntoRecordings(in, desc);
    }
    return desc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    datesrt::fuzz::prepareHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteSource in(data, size);
    // Where the structures of a playlist with no PlayItems and no scenes stand; the overrides
    // aim near them.
    const datesrt::test::Layout guess = datesrt::test::buildPlaylist(PlaylistDesc{}).at;
    PlaylistDesc desc = describe(in, guess);
    if (in.u8() < 32) {
        // A file cut short; the writer keeps the length sum true unless extLength is given.
        const std::size_t full = datesrt::test::buildPlaylist(desc).bytes.size();
        desc.truncateTo = full - std::min<std::size_t>(full, in.u16() % 512);
    }
    datesrt::test::Bytes bytes = datesrt::test::buildPlaylist(desc).bytes;
    // A few single bytes anywhere in the file, invalid BCD digits for instance.
    for (std::uint8_t pokes = in.u8() % 4; pokes > 0 && !bytes.empty(); --pokes) {
        const std::size_t at = in.u16() % bytes.size();
        bytes[at] = in.u8();
    }
    datesrt::fuzz::runImage(bytes.data(), bytes.size());
    return 0;
}
