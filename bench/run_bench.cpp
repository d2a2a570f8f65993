// The parts of the whole-run benchmark that hyperfine cannot do, for bench/run.sh, which times
// the programs themselves with hyperfine:
//
//   datesrt_bench --write-playlist FILE --items N --item-ms MS [--one-recording]
//       lays out the benchmark's playlist of N PlayItems of MS milliseconds (separate
//       recordings unless --one-recording), for the runs, callgrind or perf;
//   datesrt_bench --write-limit FROM TO [--into-null] [--runs R]
//       the floor's write phase: loads the files of FROM (a run's output) into memory, then R
//       times (default 1) empties TO, writes those files into it with 1 MiB write calls and
//       prints the seconds that the creates, writes and closes took, one line a run. With
//       --into-null, each file's bytes go to /dev/null, opened once a file, in place of TO;
//   datesrt_bench --fault-cost
//       prints the seconds that the first touch of a fresh page of anonymous memory takes, as
//       the program's stream buffers (zero-filled static storage) take them.
//
// The write phase is timed in this process, after its bytes were loaded: the floor is a program
// that had its output ready, so no spawn, load or read of it counts.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_playlist.hpp"
#include "floor_io.hpp"
#include "quantile.hpp"

namespace fs = std::filesystem;
namespace bench = datesrt::bench;

namespace {

[[noreturn]] void usage(const char* why) {
    std::fprintf(
        stderr,
        "datesrt_bench: %s\n"
        "usage: datesrt_bench --write-playlist FILE --items N --item-ms MS [--one-recording]\n"
        "       datesrt_bench --write-limit FROM TO [--into-null] [--runs R]\n"
        "       datesrt_bench --fault-cost\n",
        why);
    std::exit(2);
}

unsigned long parseNumber(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0') {
        usage("not a number");
    }
    return value;
}

struct Options {
    fs::path playlist;
    std::optional<std::uint32_t> items;
    std::optional<std::uint32_t> itemMs;
    bool oneRecording = false;
    fs::path writeFrom;
    fs::path writeTo;
    bool intoNull = false;
    unsigned long runs = 1;
    bool faultCost = false;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--one-recording") {
            options.oneRecording = true;
        } else if (arg == "--into-null") {
            options.intoNull = true;
        } else if (arg == "--fault-cost") {
            options.faultCost = true;
        } else if (arg == "--write-limit" && i + 2 < argc) {
            options.writeFrom = argv[++i];
            options.writeTo = argv[++i];
        } else if (i + 1 >= argc) {
            usage("an option lacks its value");
        } else if (arg == "--write-playlist") {
            options.playlist = argv[++i];
        } else if (arg == "--items") {
            options.items = static_cast<std::uint32_t>(parseNumber(argv[++i]));
        } else if (arg == "--item-ms") {
            options.itemMs = static_cast<std::uint32_t>(parseNumber(argv[++i]));
        } else if (arg == "--runs") {
            options.runs = parseNumber(argv[++i]);
        } else {
            usage("unknown option");
        }
    }
    const int modes = !options.playlist.empty() + !options.writeFrom.empty() + options.faultCost;
    if (modes != 1) {
        usage("one of --write-playlist, --write-limit and --fault-cost");
    }
    if (!options.playlist.empty() && (!options.items || !options.itemMs)) {
        usage("--write-playlist needs --items and --item-ms");
    }
    return options;
}

void writePlaylist(const Options& options) {
    const datesrt::test::BuiltPlaylist built =
        options.oneRecording ? bench::splitRecordingPlaylist(*options.items, *options.itemMs)
                             : bench::benchPlaylist(*options.items, *options.itemMs);
    std::ofstream out(options.playlist, std::ios::binary);
    out.write(reinterpret_cast<const char*>(built.bytes.data()),
              static_cast<std::streamsize>(built.bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + options.playlist.string());
    }
}

void timeWriteLimit(const Options& options) {
    const std::vector<bench::OutputFile> files = bench::loadOutput(options.writeFrom);
    for (unsigned long run = 0; run < options.runs; ++run) {
        bench::emptyDirectory(options.writeTo);
        const auto begin = std::chrono::steady_clock::now();
        bench::writeOutput(files, options.writeTo, options.intoNull);
        const auto end = std::chrono::steady_clock::now();
        std::printf("%.9f\n", std::chrono::duration<double>(end - begin).count());
    }
}

// The median of a few runs over 2048 pages, with transparent huge pages asked off so that each
// page faults.
void printFaultCost() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 2048;
    std::vector<double> each;
    for (int run = 0; run < 7; ++run) {
        void* block = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        madvise(block, kPages * page, MADV_NOHUGEPAGE);
        auto* bytes = static_cast<volatile char*>(block);
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kPages; ++i) {
            bytes[i * page] = 1;
        }
        const auto end = std::chrono::steady_clock::now();
        munmap(block, kPages * page);
        each.push_back(std::chrono::duration<double>(end - begin).count() / kPages);
    }
    std::printf("%.9f\n", bench::quantile(each, 0.5));
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        if (!options.playlist.empty()) {
            writePlaylist(options);
        } else if (!options.writeFrom.empty()) {
            timeWriteLimit(options);
        } else {
            printFaultCost();
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "datesrt_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
