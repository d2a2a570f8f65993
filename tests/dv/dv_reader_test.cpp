// The DV reader on its own: files of each container made by the test DV writer, the real
// frames of a Sony camcorder, and ffmpeg's DV in its AVI and QuickTime muxers, read from memory
// with every frame's times and date compared with what was written into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "case_name.hpp"
#include "dv/dv_reader.hpp"
#include "dv_writer.hpp"
#include "run_program.hpp"

namespace datesrt::test {
namespace {

namespace fs = std::filesystem;

// Borrows the bytes under test: they have to outlive the read. With the default failFrom the limit
// lies beyond any file, so a read fails just at the real end of the bytes.
struct Memory {
    const DvBytes* bytes = nullptr;
    std::uint64_t failFrom = ~std::uint64_t{0}; // reads reaching past this fail
};

// The source callback of the reader, all or nothing: a read that would pass the limit or the end
// returns false and leaves out untouched. A read ending exactly at failFrom still succeeds, since
// pos + size is compared with a plain greater-than.
bool readMemory(void* context, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    const Memory& memory = *static_cast<const Memory*>(context);
    if (pos + size > memory.failFrom || pos + size > memory.bytes->size()) {
        return false;
    }
    std::copy(memory.bytes->begin() + static_cast<long>(pos),
              memory.bytes->begin() + static_cast<long>(pos + size), out);
    return true;
}

// The sink callback: context is the frames vector of the ReadOutcome being filled, so frames stay
// in the order the reader delivers them.
void collect(void* context, const DvFrame& frame) {
    static_cast<std::vector<DvFrame>*>(context)->push_back(frame);
}

// The reader's own summary beside the frames that reached the sink, kept apart so that a test can
// check one against the other.
struct ReadOutcome {
    DvResult result;
    std::vector<DvFrame> frames;
};

// One reader serves every call in the process, so a read must not depend on what an earlier file
// left in it. The source and sink hold bare pointers to the locals memory and outcome, which is
// enough because readDv finishes with both before this returns.
ReadOutcome readBytes(const DvBytes& bytes, std::uint64_t failFrom = ~std::uint64_t{0}) {
    static auto reader = std::make_unique<DvReader>();
    Memory memory{&bytes, failFrom};
    const DvSource source{&memory, readMemory, bytes.size()};
    ReadOutcome outcome;
    const DvFrameSink sink{&outcome.frames, collect};
    outcome.result = readDv(*reader, source, sink);
    return outcome;
}

// A file that cannot be opened gives empty bytes and no error here; the test then fails on its
// container and frame count.
DvBytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return DvBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path realFrames(const char* name) {
    return fs::path(DATESRT_SOURCE_DIR) / "tests/data/dv" / name;
}

// What a frame should come out as.
struct Expected {
    // Times are in ticks of 1/90000 second: a 625/50 frame lasts 90000 / 25 = 3600, a 525/60 frame
    // 90000 * 1001 / 30000 = 3003.
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<DvDate> date;
    // Compared for dated frames only. 0xFF is what a date pack written without a zone reads back
    // as, and so do the real camcorder frames.
    std::uint8_t zone = 0xFF;
};

// Frames of `ticks` each from 0, the dates as given.
std::vector<Expected> evenFrames(const std::vector<std::optional<DvDate>>& dates,
                                 std::int64_t ticks, std::uint8_t zone = 0xFF) {
    // Each frame ends where the next begins, with no gap: at 3003 ticks, frame 2 runs from 6006 to
    // 9009. An undated frame takes up its time like the others.
    std::vector<Expected> frames;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        frames.push_back({static_cast<std::int64_t>(i) * ticks,
                          static_cast<std::int64_t>(i + 1) * ticks, dates[i], zone});
    }
    return frames;
}

// An entry without a date becomes a blank frame and is not left out, so frame i of the file still
// matches entry i of the dates.
std::vector<DvBytes> framesOf(const std::vector<std::optional<DvDate>>& dates, bool pal,
                              std::uint8_t zone = 0xFF) {
    std::vector<DvBytes> frames;
    for (const std::optional<DvDate>& date : dates) {
        frames.push_back(date ? datedDvFrame(pal, *date, zone) : blankDvFrame(pal));
    }
    return frames;
}

// Raw DV has no file header and nothing between frames, so frames laid end to end are already a
// complete file.
DvBytes joined(const std::vector<DvBytes>& frames) {
    DvBytes out;
    for (const DvBytes& frame : frames) {
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

DvDate dateOf(const RecordingClock& clock) {
    return {clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
}

// The count is asserted first because the loop indexes both lists by the expected size. A failed
// ASSERT leaves only this function: the remaining frames go unchecked, but the calling test
// carries on.
void expectFrames(const ReadOutcome& outcome, const std::vector<Expected>& expected) {
    ASSERT_EQ(outcome.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const DvFrame& frame = outcome.frames[i];
        EXPECT_EQ(frame.start, expected[i].start);
        EXPECT_EQ(frame.end, expected[i].end);
        ASSERT_EQ(frame.date.dated, expected[i].date.has_value());
        if (expected[i].date) {
            // The int{} conversions make the message print numbers even for byte-sized fields,
            // which a stream would otherwise show as characters.
            EXPECT_TRUE(dateOf(frame.date.clock) == *expected[i].date)
                << frame.date.clock.year << "-" << int{frame.date.clock.month} << "-"
                << int{frame.date.clock.day} << " " << int{frame.date.clock.hour} << ":"
                << int{frame.date.clock.minute} << ":" << int{frame.date.clock.second};
            EXPECT_EQ(frame.date.zone, expected[i].zone);
        }
    }
}

// Scenes: seconds, days and years apart, across midnight, from 1999 into 2000, a leap day.
const DvDate kSony{2024, 7, 8, 19, 55, 58};
// Nine frames, the seventh undated. The pack stores a two-digit year, so the last two dates sit at
// the edges of its hundred-year range: 89 has to come back as 2089 and 90 as 1990. That step also
// goes back in time, so dates need not rise from frame to frame.
const std::vector<std::optional<DvDate>> kScenes = {
    DvDate{1999, 12, 31, 23, 59, 59},
    DvDate{2000, 1, 1, 0, 0, 0}, // 1999/2000, midnight
    DvDate{2000, 1, 1, 0, 0, 0},
    DvDate{2000, 1, 1, 0, 0, 7}, // seconds apart
    DvDate{2004, 2, 29, 12, 0, 0},
    DvDate{2004, 3, 1, 12, 0, 0}, // a leap day, a day on
    std::nullopt,
    DvDate{2089, 12, 31, 23, 59, 59}, // undated, years on
    DvDate{1990, 1, 1, 0, 0, 0},
};

std::vector<std::optional<DvDate>> repeated(const DvDate& date, std::size_t count) {
    return std::vector<std::optional<DvDate>>(count, date);
}

// The file is given as a function, so its bytes are built when its own test runs and not held for
// all rows at once. An empty frames list means that no frame may reach the sink.
struct ReaderCase {
    std::string name;
    std::function<DvBytes()> make;
    DvContainer container = DvContainer::Dif;
    DvFailure failure = DvFailure::None;
    std::vector<Expected> frames;
};

class DvReaderCases : public ::testing::TestWithParam<ReaderCase> {};

// The frame count in the result must equal the number of sink calls, also in the rows that expect
// a failure.
TEST_P(DvReaderCases, ReadsEachFramesTimesAndDate) {
    const ReaderCase& row = GetParam();
    const DvBytes bytes = row.make();
    const ReadOutcome outcome = readBytes(bytes);
    EXPECT_EQ(outcome.result.container, row.container);
    EXPECT_EQ(outcome.result.failure, row.failure);
    EXPECT_EQ(outcome.result.frames, outcome.frames.size());
    expectFrames(outcome, row.frames);
}

std::vector<Expected> sonyFrames() {
    return evenFrames(repeated(kSony, 5), 3003);
}

// A frame whose date copies are `good` of one valid date and the rest of another, or damaged.
DvBytes frameWithCopies(const DvDate& good, std::size_t goodCopies, const DvPackBytes& other,
                        bool otherFirst) {
    // goodCopies must not exceed the number of slots: the unsigned subtraction below would wrap
    // and no slot would get the good date. With 20 slots, 11 good copies and otherFirst, slots 0
    // to 8 hold the other pack and 9 to 19 the good one.
    DvBytes frame = blankDvFrame(false);
    const std::vector<std::size_t> slots = dateSlots(false);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const bool isGood = otherFirst ? i >= slots.size() - goodCopies : i < goodCopies;
        putPack(frame, slots[i], isGood ? datePack(good, 0x12) : other);
    }
    // The time copies all come from good, even in a frame where the other date is the one that
    // wins.
    for (std::size_t slot : timeSlots(false)) {
        putPack(frame, slot, timePack(good));
    }
    return frame;
}

const DvDate kOther{2001, 2, 3, 4, 5, 6};

// Takes the pack by value, so the change stays in the returned copy and the caller can damage the
// same pack in several ways.
DvPackBytes damaged(DvPackBytes pack, std::size_t byte, std::uint8_t value) {
    pack[byte] = value;
    return pack;
}

std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> rows;
    rows.push_back({"RealSonyFrames", [] { return fileBytes(realFrames("sony_good_quality.dv")); },
                    DvContainer::Dif, DvFailure::None, sonyFrames()});
    // A frame without a date is still delivered with its times. NoDate describes the whole file:
    // no frame in it was dated.
    rows.push_back({"RealDroppedFrameHasNoDate",
                    [] { return fileBytes(realFrames("sony_drop_frame.dv")); }, DvContainer::Dif,
                    DvFailure::NoDate, evenFrames({std::nullopt}, 3003)});
    // One dated frame is enough for the file to count as a success; the undated sixth frame, from
    // 15015 to 18018, does not turn the result into NoDate.
    rows.push_back({"RealFramesThenTheDroppedOne",
                    [] {
                        DvBytes bytes = fileBytes(realFrames("sony_good_quality.dv"));
                        const DvBytes drop = fileBytes(realFrames("sony_drop_frame.dv"));
                        bytes.insert(bytes.end(), drop.begin(), drop.end());
                        return bytes;
                    },
                    DvContainer::Dif, DvFailure::None,
                    [] {
                        std::vector<std::optional<DvDate>> dates = repeated(kSony, 5);
                        dates.emplace_back(std::nullopt);
                        return evenFrames(dates, 3003);
                    }()});
    rows.push_back({"RawScenes525", [] { return joined(framesOf(kScenes, false)); },
                    DvContainer::Dif, DvFailure::None, evenFrames(kScenes, 3003)});
    // The zone byte has to come through unchanged. It is checked on the eight dated frames, as a
    // blank frame has none.
    rows.push_back({"RawScenes625WithZone", [] { return joined(framesOf(kScenes, true, 0x89)); },
                    DvContainer::Dif, DvFailure::None, evenFrames(kScenes, 3600, 0x89)});
    // One missing byte costs the whole third frame, yet the file is no failure, because two
    // complete frames came before it.
    rows.push_back({"RawCutLastFrameIsNoFrame",
                    [] {
                        DvBytes bytes = joined(framesOf(repeated(kSony, 3), false));
                        bytes.resize(bytes.size() - 1);
                        return bytes;
                    },
                    DvContainer::Dif, DvFailure::None, evenFrames(repeated(kSony, 2), 3003)});
    // A 525/60 frame takes 120000 bytes, so 60000 are enough to recognise raw DV but not to yield
    // a frame. The result is therefore NoFrame and not NotDv.
    rows.push_back({"RawLessThanAFrame",
                    [] {
                        DvBytes bytes = datedDvFrame(false, kSony);
                        bytes.resize(60000);
                        return bytes;
                    },
                    DvContainer::Dif,
                    DvFailure::NoFrame,
                    {}});
    // The system can change inside a raw file, and with it both the size and the length of a
    // frame. Time runs on across the join: 6006 + 3600 = 9606, then 13206.
    rows.push_back(
        {"RawJoinedSystemsEachTimedByItsOwn",
         [] {
             DvBytes bytes = joined(framesOf(repeated(kSony, 2), false));
             const DvBytes pal = joined(framesOf(repeated(kOther, 2), true));
             bytes.insert(bytes.end(), pal.begin(), pal.end());
             return bytes;
         },
         DvContainer::Dif,
         DvFailure::None,
         {{0, 3003, kSony}, {3003, 6006, kSony}, {6006, 9606, kOther}, {9606, 13206, kOther}}});
    // The majority rule: 20 copies of the date in a 525/60 frame.
    rows.push_back({"MajorityOfCopiesWins",
                    [] { return frameWithCopies(kSony, 11, datePack(kOther), true); },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3003, 0x12)});
    rows.push_back({"TieGoesToTheFirstInTheFrame",
                    [] { return frameWithCopies(kSony, 10, datePack(kOther), false); },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3003, 0x12)});
    // Date and time are chosen separately. The other date stands first and wins the 10 to 10 tie
    // with its zone 0x34, while the time copies all say 19:55:58, so the result joins the two.
    rows.push_back({"TieWithTheOtherFirst",
                    [] { return frameWithCopies(kSony, 10, datePack(kOther, 0x34), true); },
                    DvContainer::Dif, DvFailure::None,
                    evenFrames({DvDate{2001, 2, 3, 19, 55, 58}}, 3003, 0x34)});
    rows.push_back({"DamagedCopiesDoNotCount",
                    [] {
                        // Nineteen copies damaged: a digit not BCD, a day the month lacks, a
                        // month 13 or 0, and one good copy at the end.
                        DvBytes frame = blankDvFrame(false);
                        const std::vector<std::size_t> slots = dateSlots(false);
                        // By turns: a year digit of A, 29 February in a year without one, 31
                        // April, then the month bytes 0xF3 and 0xE0, which are 13 and 0 once their
                        // top three bits are dropped, and 0xC0, which is day 0 without its top two
                        // bits.
                        const DvPackBytes bad[] = {
                            damaged(datePack(kSony), 4, 0x2A), datePack({2023, 2, 29}),
                            datePack({2024, 4, 31}),           damaged(datePack(kSony), 3, 0xF3),
                            damaged(datePack(kSony), 3, 0xE0), damaged(datePack(kSony), 2, 0xC0)};
                        // Nineteen slots over six kinds give each bad pack three copies and the
                        // first kind four. If they were counted, any of them would outvote the
                        // single good copy.
                        for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
                            putPack(frame, slots[i], bad[i % 6]);
                        }
                        putPack(frame, slots.back(), datePack(kSony));
                        for (std::size_t slot : timeSlots(false)) {
                            putPack(frame, slot, timePack(kSony));
                        }
                        return frame;
                    },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3003)});
    rows.push_back({"DamagedTimesDoNotCount",
                    [] {
                        DvBytes frame = datedDvFrame(false, kSony);
                        const std::vector<std::size_t> slots = timeSlots(false);
                        // Hour 24, minute 60, a seconds byte whose low digit A is not BCD, and
                        // second 60. Each is just outside its range.
                        const DvPackBytes bad[] = {
                            timePack({2024, 1, 1, 24, 0, 0}), timePack({2024, 1, 1, 0, 60, 0}),
                            damaged(timePack(kSony), 2, 0x8A), timePack({2024, 1, 1, 0, 0, 60})};
                        // Stops one slot short, so the last time copy stays as datedDvFrame wrote
                        // it and is the only valid one.
                        for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
                            putPack(frame, slots[i], bad[i % 4]);
                        }
                        return frame;
                    },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3003)});
    // A single valid copy is enough, with no minimum number of votes, and the date and time may
    // come from places far apart in the frame.
    rows.push_back({"HeadClogLeavesOneCopyOfEach",
                    [] {
                        DvBytes frame = blankDvFrame(true);
                        putPack(frame, dateSlots(true)[23], datePack(kSony));
                        putPack(frame, timeSlots(true)[0], timePack(kSony));
                        return frame;
                    },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3600)});
    // Nothing carries over between frames: the second frame does not borrow the time of the first,
    // and the third does not pair its time with the date in the second.
    rows.push_back({"DateWithoutTimeIsUndated",
                    [] {
                        DvBytes first = datedDvFrame(false, kSony);
                        DvBytes second = blankDvFrame(false);
                        for (std::size_t slot : dateSlots(false)) {
                            putPack(second, slot, datePack(kOther));
                        }
                        DvBytes third = blankDvFrame(false);
                        for (std::size_t slot : timeSlots(false)) {
                            putPack(third, slot, timePack(kOther));
                        }
                        return joined({first, second, third});
                    },
                    DvContainer::Dif, DvFailure::None,
                    evenFrames({kSony, std::nullopt, std::nullopt}, 3003)});
    rows.push_back({"PacksInEverySlotAreRead",
                    [] {
                        // Every slot of the frame holds a copy: a date in all subcode slots, a
                        // time in all VAUX slots; and a later date in one more slot than...
                        DvBytes frame = blankDvFrame(true);
                        const std::vector<std::size_t> slots = packSlots(true);
                        for (std::size_t i = 0; i < slots.size(); ++i) {
                            // The slots repeat in groups of 57, the first 12 of each being subcode
                            // and the other 45 VAUX. The 12 copies of kOther in the first group
                            // are outvoted by kSony in the later groups, so a reader that stopped
                            // early would report the wrong date.
                            const bool subcode = i % 57 < 12;
                            putPack(frame, slots[i],
                                    subcode ? datePack(i < 57 ? kOther : kSony) : timePack(kSony));
                        }
                        return frame;
                    },
                    DvContainer::Dif, DvFailure::None, evenFrames({kSony}, 3600)});
    rows.push_back(
        {"NotDv", [] { return DvBytes(1000, 0x47); }, DvContainer::Unknown, DvFailure::NotDv, {}});
    rows.push_back(
        {"EmptyFile", [] { return DvBytes{}; }, DvContainer::Unknown, DvFailure::NotDv, {}});

    // AVI.
    const auto avi = [](const std::vector<std::optional<DvDate>>& dates, bool pal,
                        const AviOptions& options) {
        // The copy capture is needed: dates and options refer to arguments that are gone by the
        // time the test calls this function, long after the row was built.
        return [=] { return makeAvi(framesOf(dates, pal), options); };
    };
    rows.push_back({"AviType2", avi(kScenes, false, {}), DvContainer::Avi, DvFailure::None,
                    evenFrames(kScenes, 3003)});
    rows.push_back({"AviType1", avi(kScenes, false, {.type1 = true}), DvContainer::Avi,
                    DvFailure::None, evenFrames(kScenes, 3003)});
    // The stream's own rate gives the frame length: 90000 * 1 / 25 = 3600 ticks.
    rows.push_back({"AviType2Pal", avi(kScenes, true, {.scale = 1, .rate = 25}), DvContainer::Avi,
                    DvFailure::None, evenFrames(kScenes, 3600)});
    rows.push_back({"AviAudioStreamFirst", avi(kScenes, false, {.audioFirst = true}),
                    DvContainer::Avi, DvFailure::None, evenFrames(kScenes, 3003)});
    rows.push_back({"AviRecLists", avi(kScenes, false, {.recLists = true}), DvContainer::Avi,
                    DvFailure::None, evenFrames(kScenes, 3003)});
    // Nine frames at two a part make five parts, the last with one frame. Times must run on across
    // the parts and not start again at 0.
    rows.push_back({"AviOpenDmlParts", avi(kScenes, false, {.framesPerPart = 2}), DvContainer::Avi,
                    DvFailure::None, evenFrames(kScenes, 3003)});
    rows.push_back({"AviType1OpenDmlParts",
                    avi(kScenes, true, {.type1 = true, .scale = 1, .rate = 25, .framesPerPart = 4}),
                    DvContainer::Avi, DvFailure::None, evenFrames(kScenes, 3600)});
    // Expects the same nine frames and times as the finished file, and no failure.
    rows.push_back({"AviUnfinishedCapture", avi(kScenes, false, {.unfinished = true}),
                    DvContainer::Avi, DvFailure::None, evenFrames(kScenes, 3003)});
    rows.push_back({"AviUnfinishedOpenDml",
                    avi(kScenes, false, {.framesPerPart = 3, .unfinished = true}), DvContainer::Avi,
                    DvFailure::None, evenFrames(kScenes, 3003)});
    // An empty chunk stands for a frame that was dropped. It keeps 3003 to 6006 as an undated
    // frame; skipping it would move everything after it one frame too early.
    rows.push_back({"AviChunkOfNoBytesKeepsItsPlace",
                    [] {
                        std::vector<DvBytes> frames = framesOf(repeated(kSony, 3), false);
                        frames[1].clear();
                        return makeAvi(frames, {.audioFirst = true});
                    },
                    DvContainer::Avi, DvFailure::None,
                    evenFrames({kSony, std::nullopt, kSony}, 3003)});
    // Without an index behind the frames, the 1000 bytes cut off reach into the last one. Its
    // chunk is then left out and the two before it stand.
    rows.push_back({"AviCutLastChunkIsNoFrame",
                    [] {
                        DvBytes bytes =
                            makeAvi(framesOf(repeated(kSony, 3), false), {.withIndex = false});
                        bytes.resize(bytes.size() - 1000);
                        return bytes;
                    },
                    DvContainer::Avi, DvFailure::None, evenFrames(repeated(kSony, 2), 3003)});
    // 90000 / 7 is 12857.14 ticks. The fourth frame ends at 51428.57, which becomes 51428;
    // rounding to the nearest would give 51429.
    rows.push_back(
        {"AviOddRateRoundsDown",
         avi(repeated(kSony, 4), false, {.scale = 1, .rate = 7}),
         DvContainer::Avi,
         DvFailure::None,
         {{0, 12857, kSony}, {12857, 25714, kSony}, {25714, 38571, kSony}, {38571, 51428, kSony}}});
    // A rate of 0 cannot be divided by, so the length falls back to that of the frame's own
    // system, 3600 for 625/50.
    rows.push_back({"AviNoRateTimedByTheFrames", avi(repeated(kSony, 2), true, {.rate = 0}),
                    DvContainer::Avi, DvFailure::None, evenFrames(repeated(kSony, 2), 3600)});
    // The stream is judged by its handler: the chunks hold real DV frames, yet the file is NotDv.
    // The container is still reported as AVI.
    rows.push_back({"AviWithoutDv",
                    avi(repeated(kSony, 2), false, {.handler = "H264"}),
                    DvContainer::Avi,
                    DvFailure::NotDv,
                    {}});
    rows.push_back({"AviDvHandlerInCapitals", avi(repeated(kSony, 2), false, {.handler = "DVSD"}),
                    DvContainer::Avi, DvFailure::None, evenFrames(repeated(kSony, 2), 3003)});
    // The stream is declared as DV but holds nothing, which is NoFrame; NotDv is for files with no
    // DV stream.
    rows.push_back({"AviNoFrames", avi({}, false, {}), DvContainer::Avi, DvFailure::NoFrame, {}});

    // QuickTime.
    const auto mov = [](const std::vector<std::optional<DvDate>>& dates, bool pal,
                        const MovOptions& options) {
        return [=] { return makeMov(framesOf(dates, pal), options); };
    };
    rows.push_back({"MovMovieAfterSamples", mov(kScenes, false, {}), DvContainer::QuickTime,
                    DvFailure::None, evenFrames(kScenes, 3003)});
    rows.push_back({"MovMovieFirst", mov(kScenes, false, {.moovFirst = true}),
                    DvContainer::QuickTime, DvFailure::None, evenFrames(kScenes, 3003)});
    // Nine samples in chunks of three: only the first of each chunk has an offset of its own, the
    // other two are found by adding sample sizes. One unit of a timescale of 25 is 3600 ticks.
    rows.push_back({"MovLargeOffsetsAndChunksOfThree",
                    mov(kScenes, true,
                        {.largeOffsets = true,
                         .timescale = 25,
                         .deltas = {1},
                         .samplesPerChunk = 3,
                         .format = "dvcp"}),
                    DvContainer::QuickTime, DvFailure::None, evenFrames(kScenes, 3600)});
    // Chunks of 4, 4 and 1 samples, so the last chunk is shorter than the rest, and sizes are
    // listed per sample instead of once for all.
    rows.push_back({"MovEachSampleItsSize",
                    mov(kScenes, false, {.samplesPerChunk = 4, .evenSizes = false}),
                    DvContainer::QuickTime, DvFailure::None, evenFrames(kScenes, 3003)});
    rows.push_back({"MovSoundTrackFirst", mov(kScenes, false, {.audioTrackFirst = true}),
                    DvContainer::QuickTime, DvFailure::None, evenFrames(kScenes, 3003)});
    // One unit of a timescale of 600 is 150 ticks, so durations of 20, 40 and 20 become 3000, 6000
    // and 3000. Each start is the sum of the durations before it.
    rows.push_back({"MovOwnDurations",
                    mov(repeated(kSony, 3), false, {.timescale = 600, .deltas = {20, 40, 20}}),
                    DvContainer::QuickTime,
                    DvFailure::None,
                    {{0, 3000, kSony}, {3000, 9000, kSony}, {9000, 12000, kSony}}});
    rows.push_back({"MovNotVideoHandler",
                    mov(repeated(kSony, 2), false, {.handler = "soun"}),
                    DvContainer::QuickTime,
                    DvFailure::NotDv,
                    {}});
    rows.push_back({"MovPhoneVideo",
                    [] { return makePhoneMov(); },
                    DvContainer::QuickTime,
                    DvFailure::NotDv,
                    {}});
    // With the movie atom in front, the last byte of the file belongs to the last sample. That
    // sample now reaches past the end and is dropped without a failure.
    rows.push_back({"MovCutSampleIsNoFrame",
                    [] {
                        DvBytes bytes =
                            makeMov(framesOf(repeated(kSony, 3), false), {.moovFirst = true});
                        bytes.resize(bytes.size() - 1);
                        return bytes;
                    },
                    DvContainer::QuickTime, DvFailure::None, evenFrames(repeated(kSony, 2), 3003)});
    // The movie atom comes last here, so the cut damages it and not the frames. Without its tables
    // no DV track can be found, although the file is still recognised as QuickTime.
    rows.push_back({"MovNoMovieAtom",
                    [] {
                        DvBytes bytes = makeMov(framesOf(repeated(kSony, 3), false), {});
                        bytes.resize(bytes.size() - 200);
                        return bytes;
                    },
                    DvContainer::QuickTime,
                    DvFailure::NotDv,
                    {}});
    return rows;
}

// The row names become part of the test names, so each has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Files, DvReaderCases, ::testing::ValuesIn(readerCases()),
                         caseName<ReaderCase>);

// The source still reports all 1200000 bytes, so the refusal at 500000 cannot pass for the end of
// the file. Four frames end at 480000 and the fifth would need 600000; fewer than four are allowed
// because a reader may fetch more than one frame at a time.
TEST(DvReader, SourceFailureIsAReadFailure) {
    const DvBytes bytes = joined(framesOf(repeated(kSony, 10), false));
    const ReadOutcome outcome = readBytes(bytes, 500000);
    EXPECT_EQ(outcome.result.failure, DvFailure::Read);
    EXPECT_LE(outcome.frames.size(), 4U);
}

TEST(DvReader, ContainerIsToldByContent) {
    const auto containerOf = [](const DvBytes& bytes) {
        return dvContainerOf(ByteView{bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    };
    EXPECT_EQ(containerOf(datedDvFrame(false, kSony)), DvContainer::Dif);
    EXPECT_EQ(containerOf(makeAvi(framesOf(repeated(kSony, 1), false), {})), DvContainer::Avi);
    EXPECT_EQ(containerOf(makePhoneMov()), DvContainer::QuickTime);
    // A frame whose second block is not subcode, and a RIFF file of another form.
    DvBytes frame = datedDvFrame(false, kSony);
    // DV blocks are 80 bytes, so this is the first byte of the second block, whose top three bits
    // tell the kind of block. 0x96 marks video where a frame has subcode.
    frame[80] = 0x96;
    EXPECT_EQ(containerOf(frame), DvContainer::Unknown);
    DvBytes wave = makeAvi(framesOf(repeated(kSony, 1), false), {});
    // Bytes 8 to 11 of a RIFF file name its form, so the file keeps its RIFF start and size and
    // only stops being an AVI.
    std::copy_n("WAVE", 4, wave.begin() + 8);
    EXPECT_EQ(containerOf(wave), DvContainer::Unknown);
}

// ffmpeg's DV muxer writes the packs from -metadata creation_time: frame k's copies show the
// creation time and k frame lengths more, in whole seconds.
class FfmpegDv : public ::testing::Test {
  protected:
    // The check sits in SetUp so that a missing ffmpeg ends the test before its body tries to make
    // any file.
    void SetUp() override {
        if (runCommand(".", {"ffmpeg", "-version"}).status != 0) {
            DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffmpeg");
        }
    }
    static fs::path folder() { return fs::path(DATESRT_DV_CACHE); }
    // ffmpeg's output under a fresh name, renamed into place, so that test processes side by
    // side never see half a file; kept between runs.
    static fs::path make(const std::string& name, std::vector<std::string> arguments) {
        // The name alone is the cache key. After a change to the arguments an old file would still
        // be returned, so the name must change too or the folder be emptied. A failed ffmpeg run
        // gives an empty path, which expectFfmpegDates rejects.
        fs::path path = folder() / name;
        if (!fs::exists(path)) {
            fs::create_directories(folder());
            // The process number keeps two processes from writing the same temporary file. Its
            // ending tells ffmpeg nothing about the format, so the callers have to pass -f.
            const std::string temp = name + ".tmp" + std::to_string(::getpid());
            arguments.insert(arguments.begin(),
                             {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
            arguments.push_back(temp);
            if (runCommand(folder(), arguments).status != 0) {
                return {};
            }
            // Both names are in one folder, so the rename swaps in the finished file in one step.
            // If two processes make the same file, the later one replaces it.
            fs::rename(folder() / temp, path);
        }
        return path;
    }
    // Three seconds from 23:59:58 on 28 February 2012 run over midnight into a leap day. That
    // gives 75 frames in 625/50 and about 90 in 525/60.
    static fs::path raw(bool pal) {
        const std::string size = pal ? "720x576" : "720x480";
        const std::string rate = pal ? "25" : "30000/1001";
        return make(pal ? "pal.dv" : "ntsc.dv",
                    {"-f",        "lavfi",
                     "-i",        "testsrc=size=" + size + ":rate=" + rate + ":duration=3",
                     "-f",        "lavfi",
                     "-i",        "sine=sample_rate=48000:duration=3",
                     "-c:v",      "dvvideo",
                     "-pix_fmt",  "yuv411p",
                     "-c:a",      "pcm_s16le",
                     "-ac",       "2",
                     "-metadata", "creation_time=2012-02-28T23:59:58Z",
                     "-f",        "dv"});
    }
    // The streams are copied, not encoded again, so the frames keep the date packs of the raw file
    // and the same dates can be expected.
    static fs::path copied(const fs::path& dv, const std::string& name, const std::string& format) {
        return make(name, {"-i", dv.string(), "-c", "copy", "-f", format});
    }
};

void expectFfmpegDates(const fs::path& path, DvContainer container, bool pal) {
    ASSERT_FALSE(path.empty());
    const ReadOutcome outcome = readBytes(fileBytes(path));
    EXPECT_EQ(outcome.result.container, container);
    EXPECT_EQ(outcome.result.failure, DvFailure::None);
    const std::int64_t ticks = pal ? 3600 : 3003;
    // A minimum and not an exact count, but enough that a reader which stops early cannot pass
    // with a short list.
    ASSERT_GE(outcome.frames.size(), 60U);
    for (std::size_t k = 0; k < outcome.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const DvFrame& frame = outcome.frames[k];
        EXPECT_EQ(frame.start, static_cast<std::int64_t>(k) * ticks);
        EXPECT_EQ(frame.end, static_cast<std::int64_t>(k + 1) * ticks);
        ASSERT_TRUE(frame.date.dated);
        // Multiplies before the whole-number division, so the second changes at the right frame:
        // in 625/50 frame 24 is still 23:59:58, frame 25 is 23:59:59 and frame 50 is midnight on
        // the 29th. In 525/60 the first change is at frame 30, 90090 / 90000.
        const DvDate expected = dvSecondsAfter(
            {2012, 2, 28, 23, 59, 58}, static_cast<long long>(k) * ticks / kDvTicksPerSecond);
        EXPECT_TRUE(dateOf(frame.date.clock) == expected);
    }
}

// The raw file has to be made first, as it is the input for both the AVI and the QuickTime copy.
TEST_F(FfmpegDv, RawAviAndQuickTimeOfBothSystems) {
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "625/50" : "525/60");
        const fs::path dv = raw(pal);
        expectFfmpegDates(dv, DvContainer::Dif, pal);
        const std::string prefix = pal ? "pal" : "ntsc";
        expectFfmpegDates(copied(dv, prefix + ".avi", "avi"), DvContainer::Avi, pal);
        expectFfmpegDates(copied(dv, prefix + ".mov", "mov"), DvContainer::QuickTime, pal);
    }
}

} // namespace
} // namespace datesrt::test
