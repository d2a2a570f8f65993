// Writes the seed corpus of fuzz_dv: small files of the test DV writer in each container.
// AVI chunks of a frame's first six blocks only (a cut frame whose packs are all there) keep
// the AVI seeds small, so that the fuzzer's changes fall on their structure; QuickTime samples
// hold one DIF sequence, the least a sample is read with.
//   make_dv_seeds OUTPUT-DIRECTORY
#include "dv_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace datesrt::test;

namespace {

void save(const std::filesystem::path& dir, const std::string& name, const DvBytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

DvBytes cut(DvBytes frame, std::size_t size) {
    frame.resize(size);
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dv_seeds OUTPUT-DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const DvDate day{1999, 12, 31, 23, 59, 59};
    const DvDate next = dvSecondsAfter(day, 1);
    save(out, "raw_525.dv-seed", datedDvFrame(false, day, 0x09));
    save(out, "raw_625_one_copy.dv-seed", [&] {
        DvBytes frame = blankDvFrame(true);
        putPack(frame, dateSlots(true)[5], datePack(next));
        putPack(frame, timeSlots(true)[17], timePack(next));
        return frame;
    }());
    const std::vector<DvBytes> small = {cut(datedDvFrame(false, day), 480), DvBytes{},
                                        cut(datedDvFrame(false, next), 480)};
    save(out, "avi_type2_parts.avi", makeAvi(small, {.audioFirst = true, .framesPerPart = 2}));
    save(out, "avi_type1_rec.avi", makeAvi(small, {.type1 = true, .recLists = true}));
    save(out, "avi_unfinished.avi", makeAvi(small, {.scale = 1, .rate = 25, .unfinished = true}));
    const std::vector<DvBytes> sequences = {cut(datedDvFrame(true, day), 12000),
                                            cut(datedDvFrame(true, next), 12000)};
    save(out, "mov_moov_first.mov",
         makeMov(sequences, {.moovFirst = true, .timescale = 25, .deltas = {1}}));
    save(out, "mov_sizes_co64.mov",
         makeMov(sequences, {.largeOffsets = true,
                             .deltas = {1001, 2002},
                             .samplesPerChunk = 2,
                             .evenSizes = false,
                             .audioTrackFirst = true}));
    save(out, "mov_phone.mov", makePhoneMov());
    return 0;
}
