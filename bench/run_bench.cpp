// The whole-run benchmark: times datesrt on a large playlist against two floors for writing the
// very files that run wrote, taken in turns with it: the write limit, those bytes loaded into
// memory beforehand and written to files of the same names with 1 MiB write calls, where only
// the creates, writes and closes are timed; and a plain cp of the files. The ratios say how much
// the program's own work adds to writing its output. The reference build, whose cue blocks are
// made by snprintf, is timed in the same turns. Prints figures only; nothing here passes or
// fails on time.
//
//   datesrt_bench [--items N] [--item-ms MS] [--pairs P] [--scratch DIR]...
//   datesrt_bench [--items N] [--item-ms MS] --write-playlist FILE
//
// Each --scratch directory is benchmarked in turn (default /dev/shm/datesrt-bench); the
// benchmark works in subdirectories of it and removes them when done. --write-playlist only
// writes the benchmark's playlist, for callgrind or perf.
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
    fs::path playlistOut;
    std::string program = DATESRT_BENCH_PROGRAM;
    std::string reference = DATESRT_BENCH_REFERENCE;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "datesrt_bench: %s\nusage: datesrt_bench [--items N] [--item-ms MS] "
                 "[--pairs P] [--scratch DIR]... [--program PATH] [--reference PATH]\n"
                 "       datesrt_bench [--items N] [--item-ms MS] --write-playlist FILE\n",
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
        } else if (arg == "--write-playlist") {
            options.playlistOut = value;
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

// A child's peak resident memory counts all that it shared with the process that forked it,
// and this one holds whole output files. So the peak is taken by a fresh copy of this program
// (--peak-rss-of), which forks nothing but `args` and prints its peak in KiB.
long peakRssKiB(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> self{"datesrt_bench", "--peak-rss-of"};
    self.insert(self.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : self) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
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

// One value per turn.
struct Timings {
    std::vector<double> program;
    std::vector<double> writeLimit;
    std::vector<double> copy;
    std::vector<double> reference;
    std::vector<double> toWriteLimit; // datesrt / write limit
    std::vector<double> toCopy;       // datesrt / cp
    std::vector<double> referenceToWriteLimit;
    std::vector<double> programUser;
    std::vector<double> programSystem;
};

void benchDirectory(const Options& options, const fs::path& root) {
    const fs::path input = root / "input";
    const fs::path out = root / "datesrt";
    const fs::path refOut = root / "reference";
    const fs::path copy = root / "copy";
    const fs::path limit = root / "write-limit";
    const fs::path empty = root / "empty";
    for (const fs::path& dir : {input, out, refOut, copy, limit, empty}) {
        emptyDirectory(dir);
    }
    const fs::path playlist = fs::absolute(input / "bench.mpls");
    const fs::path emptyPlaylist = fs::absolute(input / "empty.mpls");
    writeFile(playlist, datesrt::bench::benchPlaylist(options.items, options.itemMs).bytes);
    writeFile(emptyPlaylist, datesrt::bench::benchPlaylist(0, 0).bytes);
    const std::vector<std::string> program{options.program, playlist.string()};
    const std::vector<std::string> reference{options.reference, playlist.string()};

    // A first run of each, untimed: it warms the caches and shows that both builds write the
    // same bytes, so the write limit and the copy below, made from datesrt's output, are the
    // floors of the reference build too.
    runTimed(program, out);
    runTimed(reference, refOut);
    const bool identical = sameFiles(out, refOut);
    const std::uintmax_t outputBytes = bytesIn(out);
    const std::size_t outputFiles = filesIn(out).size();

    const std::vector<OutputFile> output = loadOutput(out);
    Timings timings;
    for (int turn = 0; turn < options.pairs; ++turn) {
        emptyDirectory(out);
        const Run a = runTimed(program, out);
        emptyDirectory(limit);
        const double w = timeWriteLimit(output, limit);
        emptyDirectory(copy);
        const Run b = runTimed(copyCommand(out, copy), root);
        emptyDirectory(refOut);
        const Run r = runTimed(reference, refOut);

        timings.program.push_back(a.seconds);
        timings.writeLimit.push_back(w);
        timings.copy.push_back(b.seconds);
        timings.reference.push_back(r.seconds);
        timings.toWriteLimit.push_back(a.seconds / w);
        timings.toCopy.push_back(a.seconds / b.seconds);
        timings.referenceToWriteLimit.push_back(r.seconds / w);
        timings.programUser.push_back(a.userSeconds);
        timings.programSystem.push_back(a.systemSeconds);
    }
    long peakRss = 0;
    long emptyRss = 0;
    for (int run = 0; run < 3; ++run) {
        emptyDirectory(out);
        peakRss = std::max(peakRss, peakRssKiB(program, out));
        emptyDirectory(empty);
        emptyRss = std::max(emptyRss, peakRssKiB({options.program, emptyPlaylist.string()}, empty));
    }

    const std::uint64_t cuesPerItem = options.itemMs / 1000 + (options.itemMs % 1000 != 0);
    const std::uint64_t cues = cuesPerItem * options.items;
    const double programMedian = median(timings.program);
    const double inputBytes = static_cast<double>(fs::file_size(playlist));
    const double budgetKiB = inputBytes / 1024 + 4096;

    std::printf("scratch %s (%s)\n", root.c_str(), fileSystemName(root));
    std::printf("  playlist: %u PlayItems of %.3f s, %.0f bytes\n", options.items,
                options.itemMs / 1000.0, inputBytes);
    std::printf("  output: %zu files, %.1f MB, %llu cues (each written to both files)\n",
                outputFiles, static_cast<double>(outputBytes) / 1e6,
                static_cast<unsigned long long>(cues));
    std::printf("  snprintf reference writes the same bytes: %s\n", identical ? "yes" : "NO");
    std::printf("  %d turns; medians, and the median of each turn's ratio:\n", options.pairs);
    std::printf("    datesrt      %9.2f ms\n", programMedian * 1e3);
    std::printf("    write limit  %9.2f ms   datesrt / write limit   %5.2f\n",
                median(timings.writeLimit) * 1e3, median(timings.toWriteLimit));
    std::printf("    cp           %9.2f ms   datesrt / cp            %5.2f\n",
                median(timings.copy) * 1e3, median(timings.toCopy));
    std::printf("    reference    %9.2f ms   reference / write limit %5.2f\n",
                median(timings.reference) * 1e3, median(timings.referenceToWriteLimit));
    std::printf("  datesrt CPU time, medians: user %.2f ms, system %.2f ms\n",
                median(timings.programUser) * 1e3, median(timings.programSystem) * 1e3);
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
    for (const fs::path& dir : {input, out, refOut, copy, limit, empty}) {
        fs::remove_all(dir);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--peak-rss-of") == 0) {
        try {
            std::printf("%ld\n",
                        runTimed(std::vector<std::string>(argv + 2, argv + argc), ".").maxRssKiB);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "datesrt_bench: %s\n", failure.what());
            return 1;
        }
        return 0;
    }
    const Options options = parseOptions(argc, argv);
    try {
        if (!options.playlistOut.empty()) {
            writeFile(options.playlistOut,
                      datesrt::bench::benchPlaylist(options.items, options.itemMs).bytes);
            return 0;
        }
        for (const fs::path& root : options.scratch) {
            benchDirectory(options, fs::absolute(root));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "datesrt_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
