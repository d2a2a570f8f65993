// The whole-run benchmark: times datesrt at several sizes of playlist against the floor for a
// program that writes the very files that run wrote, measured in the same turns: one spawn of a
// static program that returns at once, plus the write limit, those bytes loaded into memory
// beforehand and written to files of the same names with 1 MiB write calls, where only the
// creates, writes and closes are timed. The ratio says how much more than that floor a user
// waits; the breakdown says where the difference goes. A second floor puts the spawn of the same
// no-op linked as datesrt is, against the shared C library, in place of the static one: what any
// program that loads the C library at run time pays at least, so the part of the first ratio
// that no work of datesrt's own can take away. The reference build, whose cue blocks are
// made by snprintf, is timed in the same turns. Prints figures only; nothing here passes or
// fails on time.
//
//   datesrt_bench [--size NAME]... [--pairs P] [--scratch DIR]...
//   datesrt_bench --items N --item-ms MS [--one-recording] [--pairs P] [--scratch DIR]...
//   datesrt_bench --split-vs-separate [--items N] [--item-ms MS] [--pairs P] [--scratch DIR]...
//   datesrt_bench [--size NAME | --items N --item-ms MS [--one-recording]] --write-playlist FILE
//
// The sizes (--size, repeatable; all four by default): card, a typical card of 50 clips of
// 3 minutes; many, 992 clips of 300.5 s; long, 4 clips of 26.5 hours; split, one recording that
// the camcorder split into 200 clips of 15 minutes. --items and --item-ms give a size of their
// own instead, separate recordings unless --one-recording. --split-vs-separate times one
// recording split into N clips against N recordings of a clip each, of the same lengths
// (default 992 clips, the most recordings a scene table holds, of 180.5 s): the cost per cue
// should not depend on it.
//
// Each --scratch directory is benchmarked in turn (default /dev/shm/datesrt-bench); the
// benchmark works in subdirectories of it and removes them when done. The benchmark and every
// program it starts run on one processor (--cpu N; by default the one of those this process may
// use that has served the fewest interrupts; --cpu none leaves them free): the write limit, timed
// in this process, then meets the kernel's per-processor caches as the programs do, and a spawn
// does not wait for another processor to wake. A typical card's ratio, seven runs of 21 to 41 turns
// each way on the machine of the README's figures: pinned 1.26 to 1.32, free 1.30 to 1.66.
// --write-playlist only writes the playlist of one size, for callgrind or perf.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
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
#ifndef DATESRT_BENCH_NOOP
#error "DATESRT_BENCH_NOOP must name the static no-op program"
#endif
#ifndef DATESRT_BENCH_DYNAMIC_NOOP
#error "DATESRT_BENCH_DYNAMIC_NOOP must name the no-op program linked against the C library"
#endif

extern char** environ;

namespace fs = std::filesystem;
namespace bench = datesrt::bench;
namespace test = datesrt::test;

namespace {

struct Size {
    std::string name;
    std::string what;
    std::uint32_t items = 0;
    std::uint32_t itemMs = 0;
    bool oneRecording = false; // one recording split into the clips, not one recording each
};

const std::vector<Size>& standardSizes() {
    static const std::vector<Size> sizes{
        {"card", "a typical card: 50 clips of 3 min", 50, 180000, false},
        {"many", "992 clips of 300.5 s", 992, 300500, false},
        {"long", "4 clips of 26.5 h", 4, 95400000, false},
        {"split", "one recording split into 200 clips of 15 min", 200, 900000, true},
    };
    return sizes;
}

struct Options {
    std::vector<Size> sizes;
    std::optional<std::uint32_t> items;
    std::optional<std::uint32_t> itemMs;
    bool oneRecording = false;
    bool splitVsSeparate = false;
    int pairs = 11;
    std::optional<int> cpu; // none: not pinned
    bool cpuGiven = false;
    std::vector<fs::path> scratch;
    fs::path playlistOut;
    std::string program = DATESRT_BENCH_PROGRAM;
    std::string reference = DATESRT_BENCH_REFERENCE;
    std::string noop = DATESRT_BENCH_NOOP;
    std::string dynamicNoop = DATESRT_BENCH_DYNAMIC_NOOP;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(
        stderr,
        "datesrt_bench: %s\nusage: datesrt_bench [--size card|many|long|split]... [--pairs P] "
        "[--scratch DIR]...\n"
        "       datesrt_bench --items N --item-ms MS [--one-recording] [--pairs P] "
        "[--scratch DIR]...\n"
        "       datesrt_bench --split-vs-separate [--items N] [--item-ms MS] [--pairs P] "
        "[--scratch DIR]...\n"
        "       datesrt_bench [--size NAME | --items N --item-ms MS [--one-recording]] "
        "--write-playlist FILE\n"
        "       (and --cpu N|none; --program, --reference, --noop, --dynamic-noop PATH for "
        "other builds)\n",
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

const Size& standardSize(const std::string& name) {
    for (const Size& size : standardSizes()) {
        if (size.name == name) {
            return size;
        }
    }
    usage("unknown size");
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--one-recording") {
            options.oneRecording = true;
            continue;
        }
        if (arg == "--split-vs-separate") {
            options.splitVsSeparate = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("an option lacks its value");
        }
        const char* value = argv[++i];
        if (arg == "--size") {
            options.sizes.push_back(standardSize(value));
        } else if (arg == "--items") {
            options.items = static_cast<std::uint32_t>(parseNumber(value));
        } else if (arg == "--item-ms") {
            options.itemMs = static_cast<std::uint32_t>(parseNumber(value));
        } else if (arg == "--pairs") {
            options.pairs = static_cast<int>(parseNumber(value));
        } else if (arg == "--scratch") {
            options.scratch.emplace_back(value);
        } else if (arg == "--write-playlist") {
            options.playlistOut = value;
        } else if (arg == "--program") {
            options.program = value;
        } else if (arg == "--reference") {
            options.reference = value;
        } else if (arg == "--cpu") {
            options.cpuGiven = true;
            if (std::strcmp(value, "none") != 0) {
                options.cpu = static_cast<int>(parseNumber(value));
            }
        } else if (arg == "--noop") {
            options.noop = value;
        } else if (arg == "--dynamic-noop") {
            options.dynamicNoop = value;
        } else {
            usage("unknown option");
        }
    }
    if (options.pairs < 1) {
        usage("at least one pair");
    }
    if (options.splitVsSeparate) {
        if (!options.sizes.empty() || options.oneRecording || !options.playlistOut.empty()) {
            usage("--split-vs-separate takes --items and --item-ms only");
        }
        // 992 recordings are as many as a scene table holds: its size is a 16-bit field.
        options.sizes.push_back(Size{"split-vs-separate", "", options.items.value_or(992),
                                     options.itemMs.value_or(180500), true});
    } else if (options.items || options.itemMs) {
        if (!options.items || !options.itemMs || !options.sizes.empty()) {
            usage("--items and --item-ms go together, in place of --size");
        }
        char what[96];
        std::snprintf(what, sizeof what, "%u clips of %.3f s%s", *options.items,
                      *options.itemMs / 1000.0, options.oneRecording ? ", one recording" : "");
        options.sizes.push_back(
            Size{"custom", what, *options.items, *options.itemMs, options.oneRecording});
    } else if (options.oneRecording) {
        usage("--one-recording goes with --items and --item-ms");
    } else if (options.sizes.empty()) {
        options.sizes = standardSizes();
    }
    if (!options.playlistOut.empty() && options.sizes.size() != 1) {
        usage("--write-playlist writes the playlist of one size");
    }
    // The programs run in the scratch directories, so a relative path is taken from here.
    for (std::string* path :
         {&options.program, &options.reference, &options.noop, &options.dynamicNoop}) {
        *path = fs::absolute(*path).string();
    }
    if (options.scratch.empty()) {
        options.scratch.emplace_back("/dev/shm/datesrt-bench");
    }
    return options;
}

test::BuiltPlaylist playlistOf(const Size& size) {
    return size.oneRecording ? bench::splitRecordingPlaylist(size.items, size.itemMs)
                             : bench::benchPlaylist(size.items, size.itemMs);
}

std::uint64_t cuesOf(const Size& size) {
    return std::uint64_t{size.items} * (size.itemMs / 1000 + (size.itemMs % 1000 != 0));
}

struct Run {
    double seconds = 0;
    long minorFaults = 0;
    int status = 0; // the exit status, or -1 when a signal ended it
};

std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

Run reaped(pid_t child, std::chrono::steady_clock::time_point begin) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        throw std::runtime_error("wait4 failed");
    }
    const auto end = std::chrono::steady_clock::now();
    return Run{std::chrono::duration<double>(end - begin).count(), usage.ru_minflt,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Runs `args` in `cwd` with standard output to /dev/null and waits; the wall time covers the
// start of the process to its end, as a user would wait for it. posix_spawn starts the program
// without copying this process's page tables, which hold whole output files: a fork would make
// every spawn, the floor's no-op too, slower by their size.
Run spawnTimed(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<char*> argv = argvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    const auto begin = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return reaped(child, begin);
}

Run mustSucceed(const Run& run, const std::vector<std::string>& args, const fs::path& cwd) {
    if (run.status != 0) {
        throw std::runtime_error(args[0] + " failed in " + cwd.string());
    }
    return run;
}

// A child's peak resident memory counts what it shared with the process that started it, and
// this one holds whole output files. So the peak is taken by a fresh copy of this program
// (--peak-rss-of), which forks nothing but `args` and prints its peak in KiB.
long peakRssKiB(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> self{"datesrt_bench", "--peak-rss-of"};
    self.insert(self.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(self);
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        if (dup2(fds[1], STDOUT_FILENO) < 0 || chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string report;
    char chunk[64];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) {
        report.append(chunk, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        report.empty()) {
        throw std::runtime_error(args[0] + " failed in " + cwd.string());
    }
    return std::stol(report);
}

// The --peak-rss-of side: a fork and exec from this small process, which the peak then counts
// only as little of as a shell's start of the program would.
int reportPeakRss(const std::vector<std::string>& args) {
    std::vector<char*> argv = argvOf(args);
    const pid_t child = fork();
    if (child < 0) {
        return 1;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "datesrt_bench: %s failed\n", argv[0]);
        return 1;
    }
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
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

void writeFile(const fs::path& path, const test::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file of datesrt's output, held in memory.
struct OutputFile {
    std::string name;
    std::string bytes;
};

// playlist.srt first, then the item files in name order, as datesrt creates them.
std::vector<OutputFile> loadOutput(const fs::path& dir) {
    std::vector<OutputFile> files;
    for (const std::string& name : filesIn(dir)) {
        files.push_back(OutputFile{name, contentsOf(dir / name)});
    }
    std::stable_partition(files.begin(), files.end(),
                          [](const OutputFile& file) { return file.name == "playlist.srt"; });
    return files;
}

// The write limit: creates each file in `to`, writes its bytes from memory with calls of at most
// 1 MiB and closes it. Only this is timed; the bytes were loaded before.
double timeWriteLimit(const std::vector<OutputFile>& files, const fs::path& to) {
    constexpr std::size_t kWriteSize = std::size_t{1} << 20;
    std::vector<std::string> paths;
    for (const OutputFile& file : files) {
        paths.push_back((to / file.name).string());
    }
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int fd = open(paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            throw std::runtime_error("cannot create " + paths[i]);
        }
        const std::string& bytes = files[i].bytes;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t wrote =
                write(fd, bytes.data() + done, std::min(kWriteSize, bytes.size() - done));
            if (wrote <= 0) {
                throw std::runtime_error("cannot write " + paths[i]);
            }
            done += static_cast<std::size_t>(wrote);
        }
        if (close(fd) != 0) {
            throw std::runtime_error("cannot close " + paths[i]);
        }
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - begin).count();
}

// What one first touch of a fresh page of anonymous memory costs, as the program's stream
// buffers (zero-filled static storage) take them: the median of a few runs over 2048 pages,
// with transparent huge pages asked off so that each page faults.
double pageFaultSeconds() {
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
    return median(each);
}

// The ratio of one size on one file system, for the summary; none when datesrt refused it.
struct Outcome {
    std::string size;
    std::string fileSystem;
    std::optional<double> ratio;
    std::optional<double> ratioToShared; // against the floor with the dynamic no-op's spawn
};

// One value per turn.
struct Timings {
    std::vector<double> program;
    std::vector<double> floor;
    std::vector<double> noop;
    std::vector<double> dynamicNoop;
    std::vector<double> writeLimit;
    std::vector<double> zeroItems;
    std::vector<double> reference;
    std::vector<double> toFloor;
    std::vector<double> toSharedFloor;
    std::vector<double> referenceToFloor;
    std::vector<double> intoNull; // datesrt with every file it writes a link to /dev/null
    // The write limit less the same calls into those links: what copying the bytes costs it.
    std::vector<double> writeLimitIntoNull;
    std::vector<double> faultsBeyondZero;
};

Outcome benchSize(const Options& options, const Size& size, const fs::path& root,
                  double faultSeconds) {
    const fs::path input = root / "input";
    const fs::path out = root / "datesrt";
    const fs::path refOut = root / "reference";
    const fs::path limit = root / "write-limit";
    const fs::path empty = root / "empty";
    const fs::path noopDir = root / "noop";
    const fs::path nullDir = root / "into-null";
    const std::vector<fs::path> dirs{input, out, refOut, limit, empty, noopDir, nullDir};
    for (const fs::path& dir : dirs) {
        emptyDirectory(dir);
    }
    const fs::path playlist = fs::absolute(input / "bench.mpls");
    const fs::path emptyPlaylist = fs::absolute(input / "empty.mpls");
    writeFile(playlist, playlistOf(size).bytes);
    writeFile(emptyPlaylist, bench::benchPlaylist(0, 0).bytes);
    const std::vector<std::string> program{options.program, playlist.string()};
    const std::vector<std::string> reference{options.reference, playlist.string()};
    const std::vector<std::string> zeroItems{options.program, emptyPlaylist.string()};
    const std::vector<std::string> noop{options.noop};
    const std::vector<std::string> dynamicNoop{options.dynamicNoop};

    const char* fileSystem = fileSystemName(root);
    std::printf("%s (%s), %s\n", size.what.c_str(), size.name.c_str(), fileSystem);
    Outcome outcome{size.name, fileSystem, std::nullopt, std::nullopt};

    // A first run of each, untimed: it warms the caches and shows that both builds write the
    // same bytes, so the write limit below, made from datesrt's output, is the reference's floor
    // too. A playlist that this datesrt refuses is reported and passed over.
    const Run first = spawnTimed(program, out);
    if (first.status != 0) {
        std::printf("  REFUSED: datesrt ended with status %d on this playlist; size skipped\n",
                    first.status);
        std::fflush(stdout);
        for (const fs::path& dir : dirs) {
            fs::remove_all(dir);
        }
        return outcome;
    }
    mustSucceed(spawnTimed(reference, refOut), reference, refOut);
    const bool identical = sameFiles(out, refOut);
    const std::uintmax_t outputBytes = bytesIn(out);
    const std::size_t outputFiles = filesIn(out).size();

    const std::vector<OutputFile> output = loadOutput(out);
    for (const OutputFile& file : output) {
        fs::create_symlink("/dev/null", nullDir / file.name);
    }
    Timings t;
    for (int turn = 0; turn < options.pairs; ++turn) {
        emptyDirectory(out);
        const Run a = mustSucceed(spawnTimed(program, out), program, out);
        emptyDirectory(limit);
        const double w = timeWriteLimit(output, limit);
        const Run n = mustSucceed(spawnTimed(noop, noopDir), noop, noopDir);
        const Run d = mustSucceed(spawnTimed(dynamicNoop, noopDir), dynamicNoop, noopDir);
        emptyDirectory(empty);
        const Run z = mustSucceed(spawnTimed(zeroItems, empty), zeroItems, empty);
        const Run v = mustSucceed(spawnTimed(program, nullDir), program, nullDir);
        const double wNull = timeWriteLimit(output, nullDir);
        emptyDirectory(refOut);
        const Run r = mustSucceed(spawnTimed(reference, refOut), reference, refOut);

        t.program.push_back(a.seconds);
        t.floor.push_back(n.seconds + w);
        t.noop.push_back(n.seconds);
        t.dynamicNoop.push_back(d.seconds);
        t.writeLimit.push_back(w);
        t.zeroItems.push_back(z.seconds);
        t.reference.push_back(r.seconds);
        t.toFloor.push_back(a.seconds / (n.seconds + w));
        t.toSharedFloor.push_back(a.seconds / (d.seconds + w));
        t.referenceToFloor.push_back(r.seconds / (n.seconds + w));
        t.intoNull.push_back(v.seconds);
        t.writeLimitIntoNull.push_back(w - wNull);
        t.faultsBeyondZero.push_back(static_cast<double>(a.minorFaults - z.minorFaults));
    }
    long peakRss = 0;
    long emptyRss = 0;
    for (int run = 0; run < 3; ++run) {
        emptyDirectory(out);
        peakRss = std::max(peakRss, peakRssKiB(program, out));
        emptyDirectory(empty);
        emptyRss = std::max(emptyRss, peakRssKiB(zeroItems, empty));
    }

    const std::uint64_t cues = cuesOf(size);
    const double ms = 1e3;
    const double programMs = median(t.program) * ms;
    const double floorMs = median(t.floor) * ms;
    const double noopMs = median(t.noop) * ms;
    const double dynamicNoopMs = median(t.dynamicNoop) * ms;
    const double writeMs = median(t.writeLimit) * ms;
    const double zeroMs = median(t.zeroItems) * ms;
    const double faults = median(t.faultsBeyondZero);
    const double faultMs = faults * faultSeconds * ms;
    const double nullMs = median(t.intoNull) * ms;
    const double copyMs = median(t.writeLimitIntoNull) * ms;
    const double libraryStartMs = dynamicNoopMs - noopMs;
    const double ownStartMs = zeroMs - dynamicNoopMs;
    // The run into /dev/null does all the program's own work, makes the same calls and touches
    // the same buffers, but its writes copy nothing; the write limit's calls into the same links
    // tell what its own copying costs. So the program's work is the run into /dev/null less the
    // run of no PlayItems, the faults and the write limit's calls; the kernel's share beyond the
    // floor is what the program's copying costs more than the write limit's.
    const double ownMs = nullMs - zeroMs - faultMs - (writeMs - copyMs);
    const double programCopyMs = programMs - nullMs;
    outcome.ratio = median(t.toFloor);
    outcome.ratioToShared = median(t.toSharedFloor);

    std::printf("  %zu files, %.2f MB, %llu cues (each written to both files); the snprintf "
                "reference writes the same bytes: %s\n",
                outputFiles, static_cast<double>(outputBytes) / 1e6,
                static_cast<unsigned long long>(cues), identical ? "yes" : "NO");
    std::printf("  medians of %d turns; each ratio the median of the turns' ratios\n",
                options.pairs);
    std::printf("    datesrt     %8.2f ms   datesrt / floor   %5.2f\n", programMs, *outcome.ratio);
    std::printf("    floor       %8.2f ms   static no-op's spawn %.2f + write limit %.2f\n",
                floorMs, noopMs, writeMs);
    std::printf("    with the C library's start: dynamic no-op's spawn %.2f + write limit, "
                "datesrt / that %.2f\n",
                dynamicNoopMs, *outcome.ratioToShared);
    std::printf("    reference   %8.2f ms   reference / floor %5.2f\n", median(t.reference) * ms,
                median(t.referenceToFloor));
    std::printf("  beyond the floor, %.2f ms:\n", programMs - floorMs);
    std::printf("    C library   %8.2f ms   loading it at run time: the dynamic no-op's spawn "
                "less the static one's\n",
                libraryStartMs);
    std::printf("    start-up    %8.2f ms   a run of no PlayItems %.2f less the dynamic no-op's "
                "spawn\n",
                ownStartMs, zeroMs);
    std::printf("    page faults %8.2f ms   %.0f more than that run's, at %.2f us each\n", faultMs,
                faults, faultSeconds * 1e6);
    const double perCue = 1e6 / static_cast<double>(std::max<std::uint64_t>(cues, 1));
    std::printf("    own work    %8.2f ms   %.1f ns a cue: a run into /dev/null (%.2f) less the "
                "run of no PlayItems, the faults and the write limit's calls\n",
                ownMs, ownMs * perCue, nullMs);
    std::printf("    the kernel  %8.2f ms   copying the bytes: datesrt less its run into /dev/null"
                " %.2f, the write limit less its calls into it %.2f\n",
                programCopyMs - copyMs, programCopyMs, copyMs);
    std::printf("  peak RSS %ld KiB, %ld KiB above a run of no PlayItems\n", peakRss,
                peakRss - emptyRss);
    std::fflush(stdout);
    if (!identical) {
        throw std::runtime_error("the reference build wrote different bytes (kept in " +
                                 root.string() + ")");
    }
    // The outputs take their size again in memory on tmpfs; they are not kept.
    for (const fs::path& dir : dirs) {
        fs::remove_all(dir);
    }
    return outcome;
}

// One recording split into the clips against as many recordings of a clip each: the same cues
// and files, the clocks carried from clip to clip in the first. Prints the time a cue of each,
// beyond a run of no PlayItems, and the ratio of the two.
void splitVsSeparate(const Options& options, const Size& size, const fs::path& root) {
    const fs::path input = root / "input";
    const fs::path splitOut = root / "split";
    const fs::path separateOut = root / "separate";
    const fs::path empty = root / "empty";
    const std::vector<fs::path> dirs{input, splitOut, separateOut, empty};
    for (const fs::path& dir : dirs) {
        emptyDirectory(dir);
    }
    const fs::path splitPlaylist = fs::absolute(input / "split.mpls");
    const fs::path separatePlaylist = fs::absolute(input / "separate.mpls");
    const fs::path emptyPlaylist = fs::absolute(input / "empty.mpls");
    writeFile(splitPlaylist, bench::splitRecordingPlaylist(size.items, size.itemMs).bytes);
    writeFile(separatePlaylist, bench::benchPlaylist(size.items, size.itemMs).bytes);
    writeFile(emptyPlaylist, bench::benchPlaylist(0, 0).bytes);
    const std::vector<std::string> split{options.program, splitPlaylist.string()};
    const std::vector<std::string> separate{options.program, separatePlaylist.string()};
    const std::vector<std::string> zeroItems{options.program, emptyPlaylist.string()};

    std::printf("%u clips of %.3f s, one recording against one recording each, %s\n", size.items,
                size.itemMs / 1000.0, fileSystemName(root));
    const int splitStatus = spawnTimed(split, splitOut).status;
    const int separateStatus = spawnTimed(separate, separateOut).status;
    if (splitStatus != 0 || separateStatus != 0) {
        std::printf("  REFUSED: datesrt ended with status %d on the split recording, %d on the "
                    "separate ones; skipped\n",
                    splitStatus, separateStatus);
        std::fflush(stdout);
        for (const fs::path& dir : dirs) {
            fs::remove_all(dir);
        }
        return;
    }
    const double cues = static_cast<double>(cuesOf(size));
    std::vector<double> splitNs;
    std::vector<double> separateNs;
    std::vector<double> ratio;
    for (int turn = 0; turn < options.pairs; ++turn) {
        emptyDirectory(empty);
        const Run z = mustSucceed(spawnTimed(zeroItems, empty), zeroItems, empty);
        emptyDirectory(splitOut);
        const Run s = mustSucceed(spawnTimed(split, splitOut), split, splitOut);
        emptyDirectory(separateOut);
        const Run e = mustSucceed(spawnTimed(separate, separateOut), separate, separateOut);
        splitNs.push_back((s.seconds - z.seconds) * 1e9 / cues);
        separateNs.push_back((e.seconds - z.seconds) * 1e9 / cues);
        ratio.push_back(s.seconds / e.seconds);
    }
    std::printf("  %.0f cues, %zu files each; medians of %d turns, beyond a run of no "
                "PlayItems:\n",
                cues, filesIn(splitOut).size(), options.pairs);
    std::printf("    one recording    %6.1f ns a cue\n", median(splitNs));
    std::printf("    separate ones    %6.1f ns a cue\n", median(separateNs));
    std::printf("    whole runs, one recording / separate ones: %.3f\n", median(ratio));
    std::fflush(stdout);
    for (const fs::path& dir : dirs) {
        fs::remove_all(dir);
    }
}

void printSummary(const std::vector<Outcome>& outcomes) {
    std::printf("summary: datesrt / floor (spawn of a static no-op + write limit), and in\n"
                "brackets against the floor with the C library's start (a dynamic no-op's)\n");
    for (const Outcome& outcome : outcomes) {
        if (outcome.ratio) {
            std::printf("  %-6s %-10s %5.2f  (%.2f)\n", outcome.size.c_str(),
                        outcome.fileSystem.c_str(), *outcome.ratio, *outcome.ratioToShared);
        } else {
            std::printf("  %-6s %-10s refused by this datesrt, skipped\n", outcome.size.c_str(),
                        outcome.fileSystem.c_str());
        }
    }
}

} // namespace

// The processors this process may run on.
std::vector<int> allowedCpus() {
    std::vector<int> cpus;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                cpus.push_back(cpu);
            }
        }
    }
    return cpus;
}

// The interrupts each processor has served since boot, from /proc/interrupts (a header of
// "CPUn" names, then a line per source with a count per processor); empty if unreadable.
std::vector<unsigned long long> interruptsPerCpu() {
    std::ifstream table("/proc/interrupts");
    std::string header;
    if (!std::getline(table, header)) {
        return {};
    }
    std::vector<int> columns;
    std::istringstream names(header);
    for (std::string name; names >> name;) {
        columns.push_back(name.rfind("CPU", 0) == 0 ? std::stoi(name.substr(3)) : -1);
    }
    std::vector<unsigned long long> counts;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string source;
        fields >> source;
        for (const int cpu : columns) {
            unsigned long long count = 0;
            if (cpu < 0 || !(fields >> count)) {
                break;
            }
            if (counts.size() <= static_cast<std::size_t>(cpu)) {
                counts.resize(static_cast<std::size_t>(cpu) + 1);
            }
            counts[static_cast<std::size_t>(cpu)] += count;
        }
    }
    return counts;
}

// Of the processors allowed, the one that has served the fewest interrupts: on the VM of the
// README's figures one processor takes the disk's, and runs pinned there moved more.
std::optional<int> quietestAllowedCpu() {
    const std::vector<int> cpus = allowedCpus();
    if (cpus.empty()) {
        return std::nullopt;
    }
    const std::vector<unsigned long long> counts = interruptsPerCpu();
    const auto served = [&counts](int cpu) {
        return static_cast<std::size_t>(cpu) < counts.size() ? counts[static_cast<std::size_t>(cpu)]
                                                             : 0;
    };
    return *std::min_element(cpus.begin(), cpus.end(),
                             [&](int a, int b) { return served(a) < served(b); });
}

// Pins this process, and so every program it starts, to the processor of --cpu.
void pinToCpu(Options& options) {
    if (!options.cpuGiven) {
        options.cpu = quietestAllowedCpu();
    }
    if (!options.cpu) {
        std::printf("not pinned: the programs run on any processor\n");
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(*options.cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        throw std::runtime_error("cannot pin to processor " + std::to_string(*options.cpu));
    }
    std::printf("pinned to processor %d, with every program it starts\n", *options.cpu);
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--peak-rss-of") == 0) {
        return reportPeakRss(std::vector<std::string>(argv + 2, argv + argc));
    }
    Options options = parseOptions(argc, argv);
    try {
        if (!options.playlistOut.empty()) {
            writeFile(options.playlistOut, playlistOf(options.sizes.front()).bytes);
            return 0;
        }
        pinToCpu(options);
        if (options.splitVsSeparate) {
            for (const fs::path& root : options.scratch) {
                splitVsSeparate(options, options.sizes.front(), fs::absolute(root));
            }
            return 0;
        }
        const double faultSeconds = pageFaultSeconds();
        std::vector<Outcome> outcomes;
        for (const fs::path& root : options.scratch) {
            for (const Size& size : options.sizes) {
                outcomes.push_back(benchSize(options, size, fs::absolute(root), faultSeconds));
            }
        }
        printSummary(outcomes);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "datesrt_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
