/*
 * Keeps one temporary directory per process and moves the process into it and back out.
 * makeScratchDirectory has to run first, because it sets the path and the two descriptors that
 * InScratchDirectory hands to fchdir. A failure in any of these steps aborts through require,
 * while a failed removal at exit is ignored.
 */
#include "scratch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace datesrt::fuzz {

namespace {

namespace fs = std::filesystem;

fs::path scratchPath;
int scratchFd = -1;
int callerFd = -1;

void removeScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(scratchPath, ignored);
}

} // namespace

void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "fuzz harness: broken promise: %s\n", promise);
        std::abort();
    }
}

void makeScratchDirectory(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp overwrites the X characters in place, so pattern holds the real directory name only
    // after this call.
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    scratchPath = pattern;
    scratchFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opened while the caller's directory is still the current one; the descriptor leads back
    // there without needing its path.
    callerFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(scratchFd >= 0 && callerFd >= 0, "the scratch and the caller's directory open");
    std::atexit(removeScratchDirectory);
}

const fs::path& scratchDirectory() {
    return scratchPath;
}

InScratchDirectory::InScratchDirectory() {
    require(::fchdir(scratchFd) == 0, "the scratch directory is entered");
}

InScratchDirectory::~InScratchDirectory() {
    require(::fchdir(callerFd) == 0, "the caller's directory is back");
}

} // namespace datesrt::fuzz
