// What the benchmarks' floors share: a run's output held in memory and written back from there,
// the way the fastest program that makes those files would write them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace datesrt::bench {

// A file of datesrt's output, held in memory.
struct OutputFile {
    std::string name;
    std::string bytes;
};

// The files of `dir`, playlist.srt first and then the item files in name order, as datesrt
// creates them.
std::vector<OutputFile> loadOutput(const std::filesystem::path& dir);

// Creates each file in `dir`, writes its bytes from memory with calls of at most 1 MiB and
// closes it; with `intoNull`, opens /dev/null for each file in place of creating it, as
// datesrt_into_null does. Throws on any failure.
void writeOutput(const std::vector<OutputFile>& files, const std::filesystem::path& dir,
                 bool intoNull = false);

// Removes everything inside `dir` and keeps `dir` itself (creating it if missing): a program
// that runs there may hold it as its working directory.
void emptyDirectory(const std::filesystem::path& dir);

} // namespace datesrt::bench
