// What both fuzz harnesses need around the code they run: a promise that aborts when broken, and
// a scratch directory of their own. The writers create their files in the current directory, so
// each input runs inside the scratch directory; between inputs libFuzzer is back in the caller's,
// where its relative corpus and artifact paths point.
#pragma once

#include <filesystem>

namespace datesrt::fuzz {

// Aborts, naming the promise, when it does not hold: libFuzzer keeps the input that did it.
void require(bool holds, const char* promise);

// Once per process: makes the scratch directory, named after `prefix` in the temporary
// directory, and removes it with all it holds at exit.
void makeScratchDirectory(const char* prefix);
const std::filesystem::path& scratchDirectory();

// The scratch directory is the current one while this lives.
class InScratchDirectory {
  public:
    InScratchDirectory();
    ~InScratchDirectory();
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;
};

} // namespace datesrt::fuzz
