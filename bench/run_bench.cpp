// The whole-run benchmark: times datesrt on a large playlist against a plain copy (cp) of the
// very files that run wrote, in alternating pairs, and does the same for the reference build
// whose writer formats with snprintf into default stdio streams. The copy is the floor for
// writing those bytes on that file system, so the ratio says how much the program's own work
// adds to it. Prints figures only; nothing here passes or fails on time.
//
//   datesrt_bench [--items N] [--item-ms MS] [--pairs P] [--scratch DIR]...
//
// Each --scratch directory is benchmarked in turn (default /dev/shm/datesrt-bench); the
// benchmark works in subdirectories of it and removes them when done.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_playlist.hpp"

#ifndef DATESRT_BENCH_PROGRAM
#error "DATESRT_BENCH_PROGRAM must name the built datesrt"
#endif
#ifndef DATESRT_BENCH_REFERENCE
#error "DATESRT_BENCH_REFERENCE must name the snprintf reference build"
#endif

namespace fs = std::filesystem;

namespace {

struct Options {
    std::uint32_t items = 992;
    std::uint32_t itemMs = 300500;
    int pairs = 7;
    std::vector<fs::path> scratch;
    std::string program = DATESRT_BENCH_PROGRAM;
    std::string reference = DATESRT_BENCH_REFERENCE;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "datesrt_bench: %s\nusage: datesrt_bench [--items N] [--item-ms MS] "
                 "[--pairs P] [--scratch DIR]... [--program PATH] [--reference PATH]\n",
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

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            usage("an option lacks its value");
        }
        const char* value = argv[++i];
        if (arg == "--items") {
            options.items = static_cast<std::uint32_t>(parseNumber(value));
        } else if (arg == "--item-ms") {
            options.itemMs = static_cast<std::uint32_t>(parseNumber(value));
        } else if (arg == "--pairs") {
            options.pairs = static_cast<int>(parseNumber(value));
        } else if (arg == "--scratch") {
            options.scratch.emplace_back(value);
        } else if (arg == "--program") {
            options.program = value;
        } else if (arg == "--reference") {
            options.reference = value;
        } else {
            usage("unknown option");
        }
    }
    if (options.pairs < 1) {
        usage("at least one pair");
    }
    // The programs run in the scratch directories, so a relative path is taken from here.
    for (std::string* path : {&options.program, &options.reference}) {
        if (path->find('/') != std::string::npos) {
            *path = fs::absolute(*path).string();
        }
    }
    if (options.scratch.empty()) {
        options.scratch.emplace_back("/dev/shm/datesrt-bench");
    }
    return options;
}

struct Run {
    double seconds = 0;
    double userSeconds = 0;   // CPU time in the program itself
    double systemSeconds = 0; // CPU time in the kernel on its behalf (file creation, writes)
    long maxRssKiB = 0;
};

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs `args` in `cwd` with standard output to /dev/null and waits; the wall time covers the
// start of the process to its end, as a user would wait for it.
Run runTimed(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        throw std::runtime_error("wait4 failed");
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed in " + cwd.string());
    }
    return Run{std::chrono::duration<double>(end - begin).count(), secondsOf(usage.ru_utime),
               secondsOf(usage.ru_stime), usage.ru_maxrss};
}

void emptyDirectory(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sameFiles(const fs::path& a, const fs::path& b) {
    const std::vector<std::string> names = filesIn(a);
    if (names != filesIn(b)) {
        return false;
    }
    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        return contentsOf(a / name) == contentsOf(b / name);
    });
}

std::uintmax_t bytesIn(const fs::path& dir) {
    std::uintmax_t total = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        total += entry.file_size();
    }
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* fileSystemName(const fs::path& dir) {
    struct statfs info {};
    if (statfs(dir.c_str(), &info) != 0) {
        return "unknown";
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL:
        return "tmpfs";
    case 0xEF53UL:
        return "ext4";
    case 0x58465342UL:
        return "xfs";
    case 0x9123683EUL:
        return "btrfs";
    case 0x794C7630UL:
        return "overlayfs";
    default:
        return "other";
    }
}

void writeFile(const fs::path& path, const datesrt::test::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// cp of every file in `from` into `to`, under the same names, in one process.
std::vector<std::string> copyCommand(const fs::path& from, const fs::path& to) {
    std::vector<std::string> args{"cp"};
    for (const std::string& name : filesIn(from)) {
        args.push_back((from / name).string());
    }
    args.push_back(to.string() + "/");
    return args;
}

struct Timings {
    std::vector<double> program;
    std::vector<double> copy;
    std::vector<double> ratio;
    std::vector<double> programUser;
    std::vector<double> programSystem;
    std::vector<double> copyUser;
    std::vector<double> copySystem;
};

void add(Timings& timings, const Run& program, const Run& copy) {
    timings.program.push_back(program.seconds);
    timings.copy.push_back(copy.seconds);
    timings.ratio.push_back(program.seconds / copy.seconds);
    timings.programUser.push_back(program.userSeconds);
    timings.programSystem.push_back(program.systemSeconds);
    timings.copyUser.push_back(copy.userSeconds);
    timings.copySystem.push_back(copy.systemSeconds);
}

void benchDirectory(const Options& options, const fs::path& root) {
    const fs::path input = root / "input";
    const fs::path out = root / "datesrt";
    const fs::path refOut = root / "reference";
    const fs::path copy = root / "copy";
    const fs::path empty = root / "empty";
    for (const fs::path& dir : {input, out, refOut, copy, empty}) {
        emptyDirectory(dir);
    }
    const fs::path playlist = fs::absolute(input / "bench.mpls");
    const fs::path emptyPlaylist = fs::absolute(input / "empty.mpls");
    writeFile(playlist, datesrt::bench::benchPlaylist(options.items, options.itemMs).bytes);
    writeFile(emptyPlaylist, datesrt::bench::benchPlaylist(0, 0).bytes);
    const std::vector<std::string> program{options.program, playlist.string()};
    const std::vector<std::string> reference{options.reference, playlist.string()};

    // A first run of each, untimed: it warms the caches and shows that both builds write the
    // same bytes, so the copies below copy the same output.
    runTimed(program, out);
    runTimed(reference, refOut);
    const bool identical = sameFiles(out, refOut);
    const std::uintmax_t outputBytes = bytesIn(out);
    const std::size_t outputFiles = filesIn(out).size();

    Timings fast;
    Timings slow;
    long peakRss = 0;
    for (int pair = 0; pair < options.pairs; ++pair) {
        emptyDirectory(out);
        const Run a = runTimed(program, out);
        peakRss = std::max(peakRss, a.maxRssKiB);
        emptyDirectory(copy);
        const Run b = runTimed(copyCommand(out, copy), root);
        add(fast, a, b);

        emptyDirectory(refOut);
        const Run r = runTimed(reference, refOut);
        emptyDirectory(copy);
        const Run rb = runTimed(copyCommand(refOut, copy), root);
        add(slow, r, rb);
    }
    long emptyRss = 0;
    for (int run = 0; run < 3; ++run) {
        emptyDirectory(empty);
        emptyRss = std::max(emptyRss,
                            runTimed({options.program, emptyPlaylist.string()}, empty).maxRssKiB);
    }

    const std::uint64_t cuesPerItem = options.itemMs / 1000 + (options.itemMs % 1000 != 0);
    const std::uint64_t cues = cuesPerItem * options.items;
    const double programMedian = median(fast.program);
    const double inputBytes = static_cast<double>(fs::file_size(playlist));
    const double budgetKiB = inputBytes / 1024 + 4096;

    std::printf("scratch %s (%s)\n", root.c_str(), fileSystemName(root));
    std::printf("  playlist: %u PlayItems of %.3f s, %.0f bytes\n", options.items,
                options.itemMs / 1000.0, inputBytes);
    std::printf("  output: %zu files, %.1f MB, %llu cues (each written to both files)\n",
                outputFiles, static_cast<double>(outputBytes) / 1e6,
                static_cast<unsigned long long>(cues));
    std::printf("  snprintf reference writes the same bytes: %s\n", identical ? "yes" : "NO");
    std::printf("  %d pairs, medians:\n", options.pairs);
    std::printf("    datesrt    %9.2f ms   cp %8.2f ms   ratio datesrt/cp %5.2f\n",
                programMedian * 1e3, median(fast.copy) * 1e3, median(fast.ratio));
    std::printf("    reference  %9.2f ms   cp %8.2f ms   ratio reference/cp %5.2f\n",
                median(slow.program) * 1e3, median(slow.copy) * 1e3, median(slow.ratio));
    std::printf("  CPU time, medians: datesrt user %.2f ms, system %.2f ms; cp user %.2f ms, "
                "system %.2f ms\n",
                median(fast.programUser) * 1e3, median(fast.programSystem) * 1e3,
                median(fast.copyUser) * 1e3, median(fast.copySystem) * 1e3);
    std::printf("  datesrt: %.3g M cues/s, %.3g MB/s of output\n",
                static_cast<double>(cues) / programMedian / 1e6,
                static_cast<double>(outputBytes) / programMedian / 1e6);
    std::printf("  peak RSS: %ld KiB, zero PlayItems %ld KiB, difference %ld KiB "
                "(input + 4 MiB = %.0f KiB)\n",
                peakRss, emptyRss, peakRss - emptyRss, budgetKiB);
    std::fflush(stdout);
    if (!identical) {
        throw std::runtime_error("the reference build wrote different bytes (kept in " +
                                 root.string() + ")");
    }
    // The outputs take their size again in memory on tmpfs; they are not kept.
    for (const fs::path& dir : {input, out, refOut, copy, empty}) {
        fs::remove_all(dir);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        for (const fs::path& root : options.scratch) {
            benchDirectory(options, fs::absolute(root));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "datesrt_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
