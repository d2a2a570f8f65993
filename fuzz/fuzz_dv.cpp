// libFuzzer target: any byte string is a DV file, read by the DV reader from memory twice with
// one reader, with its promises checked: the counts it reports are the frames it handed on;
// its failure agrees with them; times run from 0 and never back; every date handed on exists;
// no more frames than the file has room for (a frame takes at least a chunk header's 8 bytes);
// the second reading hands on the same frames as the first (nothing of a file stays behind).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dv/dv_reader.hpp"
#include "scratch.hpp"

namespace {

using datesrt::fuzz::require;

struct Memory {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

bool readMemory(void* context, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    const Memory& memory = *static_cast<const Memory*>(context);
    require(pos <= memory.size && size <= memory.size - pos, "the reader reads inside the file");
    if (size > 0) {
        std::memcpy(out, memory.data + pos, size);
    }
    return true;
}

struct Handed {
    std::vector<datesrt::DvFrame> frames;
};

void collect(void* context, const datesrt::DvFrame& frame) {
    static_cast<Handed*>(context)->frames.push_back(frame);
}

bool isLeap(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool exists(const datesrt::RecordingClock& clock) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (clock.year < 1990 || clock.year > 2089 || clock.month < 1 || clock.month > 12 ||
        clock.day < 1) {
        return false;
    }
    const unsigned days = clock.month == 2 && isLeap(clock.year) ? 29 : kDays[clock.month - 1];
    return clock.day <= days && clock.hour < 24 && clock.minute < 60 && clock.second < 60;
}

bool same(const datesrt::DvFrame& a, const datesrt::DvFrame& b) {
    return a.start == b.start && a.end == b.end && a.date.dated == b.date.dated &&
           (!a.date.dated ||
            (a.date.zone == b.date.zone && a.date.clock.year == b.date.clock.year &&
             a.date.clock.month == b.date.clock.month && a.date.clock.day == b.date.clock.day &&
             a.date.clock.hour == b.date.clock.hour && a.date.clock.minute == b.date.clock.minute &&
             a.date.clock.second == b.date.clock.second));
}

datesrt::DvReader* reader = nullptr;

datesrt::DvResult readOnce(const Memory& memory, Handed& handed) {
    const datesrt::DvSource source{const_cast<Memory*>(&memory), readMemory, memory.size};
    const datesrt::DvFrameSink sink{&handed, collect};
    return datesrt::readDv(*reader, source, sink);
}

void check(const datesrt::DvResult& result, const Handed& handed, std::size_t size) {
    require(result.frames == handed.frames.size(), "the frame count is the frames handed on");
    std::uint64_t dated = 0;
    datesrt::DvTicks last = 0;
    for (const datesrt::DvFrame& frame : handed.frames) {
        require(frame.start >= last, "times never run back");
        require(frame.end >= frame.start, "a frame ends after it starts");
        last = frame.start;
        if (frame.date.dated) {
            ++dated;
            require(exists(frame.date.clock), "a date handed on exists");
        }
    }
    require(handed.frames.empty() || handed.frames.front().start == 0,
            "the first frame starts at 0");
    require(result.datedFrames == dated, "the dated count is the dated frames handed on");
    require(result.frames <= size / 8 + 1, "no more frames than the file has room for");
    switch (result.failure) {
    case datesrt::DvFailure::None:
        require(dated > 0, "a file read has a dated frame");
        break;
    case datesrt::DvFailure::NotDv:
    case datesrt::DvFailure::NoFrame:
        require(result.frames == 0, "a file without DV frames hands on none");
        break;
    case datesrt::DvFailure::NoDate:
        require(result.frames > 0 && dated == 0, "no date: frames, none dated");
        break;
    case datesrt::DvFailure::Read:
        require(false, "bytes in memory always read");
        break;
    }
    require((result.failure == datesrt::DvFailure::NotDv) ==
                    (result.container == datesrt::DvContainer::Unknown) ||
                result.container == datesrt::DvContainer::Avi ||
                result.container == datesrt::DvContainer::QuickTime,
            "only AVI and QuickTime files of a known container are found not DV");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    reader = new datesrt::DvReader;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap block of exactly the input, so that AddressSanitizer sees any read past it.
    const auto file = std::make_unique<std::uint8_t[]>(size);
    if (size > 0) {
        std::memcpy(file.get(), data, size);
    }
    const Memory memory{file.get(), size};
    Handed first;
    const datesrt::DvResult result = readOnce(memory, first);
    check(result, first, size);
    Handed second;
    const datesrt::DvResult again = readOnce(memory, second);
    require(again.failure == result.failure && again.container == result.container &&
                second.frames.size() == first.frames.size(),
            "a second reading gives the first's result");
    for (std::size_t i = 0; i < first.frames.size(); ++i) {
        require(same(first.frames[i], second.frames[i]),
                "a second reading gives the first's frames");
    }
    return 0;
}
