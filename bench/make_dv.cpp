// Writes a DV file of about MEGABYTES MB for the DV benchmark (bench/dv_bench.sh): 525/60 frames
// of the test DV writer, the date and time in every frame and one second on every 30 frames, as
// raw DV or as a type 2 AVI of one RIFF part (up to 1 GB) or OpenDML parts past it. The frames
// are written one at a time, so the file may be larger than memory.
//   make_dv OUTPUT MEGABYTES dv|avi
#include "dv_writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace datesrt::test;

namespace {

void le32(std::ofstream& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

void put(std::ofstream& out, const DvBytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[3], "dv") != 0 && std::strcmp(argv[3], "avi") != 0)) {
        std::fprintf(stderr, "usage: make_dv OUTPUT MEGABYTES dv|avi\n");
        return 2;
    }
    const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10) * 1000 * 1000;
    const bool avi = std::strcmp(argv[3], "avi") == 0;
    constexpr std::size_t kFrame = 120000;
    const std::size_t frames = bytes / kFrame;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    // The AVI's headers are the test writer's for no frames, with the RIFF and "movi" sizes
    // of the frames; at most 8,000 frames a part (960 MB), as OpenDML writers keep parts under
    // 1 GB.
    constexpr std::size_t kPartFrames = 8000;
    const DvDate start{2008, 9, 10, 14, 24, 20};
    for (std::size_t k = 0; k < frames; ++k) {
        if (avi && k % kPartFrames == 0) {
            const std::size_t count = std::min(kPartFrames, frames - k);
            const std::uint32_t movi = static_cast<std::uint32_t>(4 + count * (8 + kFrame));
            if (k == 0) {
                DvBytes head = makeAvi({}, {});
                // makeAvi of no frames: RIFF, its hdrl list, then an empty "movi" list and idx1.
                const std::size_t moviAt = head.size() - 12 - 8;
                head.resize(moviAt);
                // The RIFF size: "AVI ", the hdrl list, the "movi" list.
                const std::uint32_t riff = static_cast<std::uint32_t>(moviAt - 8 + 8) + movi;
                out.write(reinterpret_cast<const char*>(head.data()), 4);
                le32(out, riff);
                out.write(reinterpret_cast<const char*>(head.data() + 8),
                          static_cast<std::streamsize>(head.size() - 8));
            } else {
                out.write("RIFF", 4);
                le32(out, 4 + 8 + movi);
                out.write("AVIX", 4);
            }
            out.write("LIST", 4);
            le32(out, movi);
            out.write("movi", 4);
        }
        const DvBytes frame =
            datedDvFrame(false, dvSecondsAfter(start, static_cast<long long>(k / 30)));
        if (avi) {
            out.write("00dc", 4);
            le32(out, kFrame);
        }
        put(out, frame);
    }
    return out ? 0 : 1;
}
