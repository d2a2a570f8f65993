// The archive benchmark: a folder of many cards, each run by its own datesrt process, the way a
// user works through years of them, against the floor of the same work. Each card is a folder
// CARD/PLAYLIST/00000.MPL (the typical card: 50 clips of 3 min) whose run writes into
// CARD/STREAM, started there as `datesrt ../PLAYLIST/00000.MPL`. --jobs runs go at a time, each
// from a thread of this process that starts the next card's run as soon as its last ends; this
// process starts them itself (posix_spawn), since a shell around each run would cost more than
// the run. The floor goes the same way, card for card: the static no-op started in the card's
// folder, then the card's files written from memory with 1 MiB write calls. Each turn times
// every program given and the floor, in an order that turns round from turn to turn, each
// from empty STREAM folders (emptied, and with --sync the file system synced, untimed), or with
// --over into the folders as the phase before left them: a second run over an archive replaces
// every file, and on ext4 a file truncated and written again is written out at its close.
// Prints each turn and then, for each program, the median playlists per second and the median
// of the turns' ratios to the floor, with their quartiles.
//
//   datesrt_archive_bench --root DIR --program [LABEL=]PATH... --noop PATH
//                         [--cards N] [--jobs P] [--turns T] [--sync] [--over]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_playlist.hpp"
#include "floor_io.hpp"
#include "quantile.hpp"

extern char** environ;

namespace fs = std::filesystem;
namespace bench = datesrt::bench;
using bench::quantile;

namespace {

struct Options {
    fs::path root;
    std::vector<std::string> programs;
    std::vector<std::string> labels; // what the figures call each program
    std::string noop;
    unsigned cards = 200;
    unsigned jobs = 1;
    unsigned turns = 5;
    bool sync = false;
    bool over = false; // each phase writes over the files of the one before, as a second run does
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "datesrt_archive_bench: %s\n"
                 "usage: datesrt_archive_bench --root DIR --program [LABEL=]PATH... "
                 "--noop PATH [--cards N] [--jobs P] [--turns T] [--sync] [--over]\n",
                 why);
    std::exit(2);
}

unsigned parseCount(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 100000) {
        usage("a count from 1 to 100000");
    }
    return static_cast<unsigned>(value);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sync" || arg == "--over") {
            (arg == "--sync" ? options.sync : options.over) = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("an option lacks its value");
        }
        const char* value = argv[++i];
        if (arg == "--root") {
            options.root = fs::absolute(value);
        } else if (arg == "--program") {
            // LABEL=PATH, or PATH alone, labelled by itself
            const char* path = std::strchr(value, '=');
            options.labels.emplace_back(value, path ? path : value + std::strlen(value));
            options.programs.push_back(fs::absolute(path ? path + 1 : value).string());
            if (!path) {
                options.labels.back() = value;
            }
        } else if (arg == "--noop") {
            options.noop = fs::absolute(value).string();
        } else if (arg == "--cards") {
            options.cards = parseCount(value);
        } else if (arg == "--jobs") {
            options.jobs = parseCount(value);
        } else if (arg == "--turns") {
            options.turns = parseCount(value);
        } else {
            usage("unknown option");
        }
    }
    if (options.root.empty() || options.programs.empty() || options.noop.empty()) {
        usage("--root, --program and --noop are needed");
    }
    return options;
}

// Starts `argv` in `cwd` with standard output to /dev/null and returns its exit status, or -1
// when it did not start or a signal ended it.
int runIn(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct Archive {
    std::vector<fs::path> streams;         // each card's STREAM folder
    std::vector<bench::OutputFile> output; // a card's run's files, the floor writes them
};

// The card's work of one phase: a program's run, or the floor's (no-op, then the files).
using CardWork = bool (*)(const Options&, const Archive&, const std::string&, const fs::path&);

bool programWork(const Options&, const Archive&, const std::string& program,
                 const fs::path& stream) {
    return runIn({program, "../PLAYLIST/00000.MPL"}, stream) == 0;
}

bool floorWork(const Options& options, const Archive& archive, const std::string&,
               const fs::path& stream) {
    if (runIn({options.noop}, stream) != 0) {
        return false;
    }
    bench::writeOutput(archive.output, stream);
    return true;
}

void emptyStreams(const Options& options, const Archive& archive) {
    for (const fs::path& stream : archive.streams) {
        if (!options.over) {
            bench::emptyDirectory(stream);
        }
    }
    if (options.sync) {
        ::sync();
    }
}

// What a phase took: its wall time, and the processor time and context switches of all it ran
// (the programs, and this process's threads, which write the floor's files).
struct Phase {
    double seconds = 0;
    double cpuSeconds = 0;
    long waits = 0;     // voluntary switches: a process slept (on a lock, the disk, its child)
    long preempted = 0; // involuntary switches: a process gave way to another
};

// The sum of this process's and its reaped children's usage so far, as a Phase.
Phase usageSoFar() {
    Phase sum;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage used{};
        getrusage(who, &used);
        sum.cpuSeconds += static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                          static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        sum.waits += used.ru_nvcsw;
        sum.preempted += used.ru_nivcsw;
    }
    return sum;
}

// Runs every card, --jobs at a time; the wall time is from the first start to the last end.
Phase timePhase(const Options& options, const Archive& archive, CardWork work,
                const std::string& program) {
    emptyStreams(options, archive);
    const Phase before = usageSoFar();
    std::atomic<unsigned> next{0};
    std::atomic<unsigned> failures{0};
    const auto worker = [&]() {
        for (unsigned card; (card = next++) < archive.streams.size();) {
            if (!work(options, archive, program, archive.streams[card])) {
                ++failures;
            }
        }
    };
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned job = 0; job < options.jobs; ++job) {
        threads.emplace_back(worker);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const auto end = std::chrono::steady_clock::now();
    const Phase after = usageSoFar();
    if (failures != 0) {
        throw std::runtime_error((work == floorWork ? options.noop : program) + " failed on " +
                                 std::to_string(failures.load()) + " cards");
    }
    return Phase{std::chrono::duration<double>(end - begin).count(),
                 after.cpuSeconds - before.cpuSeconds, after.waits - before.waits,
                 after.preempted - before.preempted};
}

Archive layOut(const Options& options) {
    const datesrt::test::BuiltPlaylist card = bench::benchPlaylist(50, 180000);
    Archive archive;
    for (unsigned i = 0; i < options.cards; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "card%03u", i);
        const fs::path folder = options.root / name;
        fs::create_directories(folder / "PLAYLIST");
        fs::create_directories(folder / "STREAM");
        std::ofstream out(folder / "PLAYLIST" / "00000.MPL", std::ios::binary);
        out.write(reinterpret_cast<const char*>(card.bytes.data()),
                  static_cast<std::streamsize>(card.bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + folder.string());
        }
        archive.streams.push_back(folder / "STREAM");
    }
    return archive;
}

bool sameOutput(const std::vector<bench::OutputFile>& a, const std::vector<bench::OutputFile>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const bench::OutputFile& x, const bench::OutputFile& y) {
                          return x.name == y.name && x.bytes == y.bytes;
                      });
}

void run(const Options& options) {
    Archive archive = layOut(options);
    // A first run of each program, untimed: it warms the caches, and every card of every program
    // must hold the same files, which the floor then writes.
    for (const std::string& program : options.programs) {
        timePhase(options, archive, programWork, program);
        for (const fs::path& stream : archive.streams) {
            std::vector<bench::OutputFile> files = bench::loadOutput(stream);
            if (archive.output.empty()) {
                archive.output = std::move(files);
            } else if (!sameOutput(files, archive.output)) {
                throw std::runtime_error(program + " wrote other files in " + stream.string());
            }
        }
    }
    timePhase(options, archive, floorWork, "");

    const std::size_t phases = options.programs.size() + 1; // the floor last
    std::vector<std::vector<double>> seconds(phases);
    std::vector<std::vector<double>> ratios(options.programs.size());
    std::vector<std::vector<double>> toFirst(options.programs.size()); // each against the first
    std::vector<std::vector<double>> cpu(phases);
    std::vector<std::vector<double>> waits(phases);
    std::vector<std::vector<double>> preempted(phases);
    std::printf("  %u cards of 51 files, %u at a time%s%s; seconds of each turn:", options.cards,
                options.jobs, options.sync ? ", synced before each" : "",
                options.over ? ", over the files of the phase before" : "");
    for (const std::string& label : options.labels) {
        std::printf(" %s", label.c_str());
    }
    std::printf(" floor\n");
    for (unsigned turn = 0; turn < options.turns; ++turn) {
        std::vector<double> now(phases);
        for (std::size_t k = 0; k < phases; ++k) {
            const std::size_t phase = (k + turn) % phases;
            const Phase took = phase + 1 == phases ? timePhase(options, archive, floorWork, "")
                                                   : timePhase(options, archive, programWork,
                                                               options.programs[phase]);
            now[phase] = took.seconds;
            cpu[phase].push_back(took.cpuSeconds);
            waits[phase].push_back(static_cast<double>(took.waits));
            preempted[phase].push_back(static_cast<double>(took.preempted));
        }
        std::printf("    turn %2u:", turn + 1);
        for (std::size_t phase = 0; phase < phases; ++phase) {
            seconds[phase].push_back(now[phase]);
            std::printf(" %.4f", now[phase]);
            if (phase + 1 < phases) {
                ratios[phase].push_back(now[phase] / now.back());
                toFirst[phase].push_back(now[phase] / now.front());
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const double cards = options.cards;
    std::printf("  medians of %u turns, playlists a second (quartiles):\n", options.turns);
    for (std::size_t phase = 0; phase < phases; ++phase) {
        const std::vector<double>& s = seconds[phase];
        std::printf("    %-28s %7.0f (%.0f-%.0f)",
                    phase + 1 == phases ? "floor" : options.labels[phase].c_str(),
                    cards / quantile(s, 0.5), cards / quantile(s, 0.75), cards / quantile(s, 0.25));
        if (phase + 1 < phases) {
            const std::vector<double>& r = ratios[phase];
            std::printf("   / floor %.2f (%.2f-%.2f)", quantile(r, 0.5), quantile(r, 0.25),
                        quantile(r, 0.75));
            if (phase > 0) {
                const std::vector<double>& f = toFirst[phase];
                std::printf("   / %s %.3f (%.3f-%.3f)", options.labels.front().c_str(),
                            quantile(f, 0.5), quantile(f, 0.25), quantile(f, 0.75));
            }
        }
        std::printf("\n");
    }
    std::printf("  a card, medians: processor time (programs and this process), and context "
                "switches: voluntary (sleeps), involuntary (preempted)\n");
    for (std::size_t phase = 0; phase < phases; ++phase) {
        std::printf("    %-28s %.3f ms   %.1f   %.1f\n",
                    phase + 1 == phases ? "floor" : options.labels[phase].c_str(),
                    quantile(cpu[phase], 0.5) * 1e3 / cards, quantile(waits[phase], 0.5) / cards,
                    quantile(preempted[phase], 0.5) / cards);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        run(options);
        fs::remove_all(options.root);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "datesrt_archive_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
