// What the whole-run tests share: the console lines and subtitle files the program makes (its
// texts: console_texts.hpp), and the fixture that runs the built program in a scratch directory
// and compares what it left there.
#pragma once

#include "console_texts.hpp"
#include "file_contents.hpp"
#include "playlist_writer.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef DATESRT_SOURCE_DIR
#error "DATESRT_SOURCE_DIR must name the source tree"
#endif

namespace datesrt::test {

namespace fs = std::filesystem;

inline const fs::path kSourceDir = DATESRT_SOURCE_DIR;
inline const fs::path kSample = kSourceDir / "examples" / "00001.mpls";
inline const fs::path kReference = kSourceDir / "tests" / "reference" / "worked_example";

// The text with its one "%s" or "%d" replaced by value.
inline std::string fill(const char* text, std::string_view value) {
    std::string out(text);
    const std::size_t at = std::min(out.find("%s"), out.find("%d"));
    return out.replace(at, 2, value);
}

// Every line feed as CR LF, the way the program's output must reach a file or a pipe.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

inline std::string echo(std::string_view path) {
    return fill(kMsgFileName, path);
}
inline std::string countLine(unsigned count) {
    return fill(kMsgPlayItemCount, std::to_string(count));
}

// The line naming a PlayItem's stream and subtitle file.
inline std::string itemNames(const std::string& clip) {
    return fill(kMsgItemStreamName, clip + ".m2ts") + fill(kMsgItemSrtName, clip + ".srt");
}

// Both lines a PlayItem prints before its cues: its names, then its scene's recording time.
inline std::string itemLines(const std::string& clip, std::string_view date) {
    return itemNames(clip) + fill(kMsgSceneDate, date);
}

// ---------------------------------------------------------------------------------------------
// Files, byte for byte (the subtitle texts they must hold: srt_text.hpp).

// readFile: file_contents.hpp.

// Runs the program in `dir` through `sh -c shell` (which ends with exec "$@"), under a time
// limit, so that a run that blocks is killed and fails its test instead of holding the suite:
// status 137 then.
inline RunResult runShell(const fs::path& dir, const std::string& shell,
                          const std::vector<std::string>& args) {
    std::vector<std::string> words = {"timeout", "-s", "KILL", "60", "sh", "-c", shell, "sh"};
    for (const std::string& word : programWords("DATESRT_PROGRAM", DATESRT_PROGRAM_PATH)) {
        words.push_back(word);
    }
    words.insert(words.end(), args.begin(), args.end());
    return runCommand(dir, words);
}

// ---------------------------------------------------------------------------------------------
// The scratch directory the program runs in.

class WholeRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "datesrt-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    RunResult run(const std::vector<std::string>& args) {
        RunResult result = runProgram(dir_, args);
        // A runner such as Wine may talk on standard error itself; the program never does.
        if (!runsThroughRunner()) {
            EXPECT_EQ(result.err, "");
        }
        return result;
    }

    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }

    void write(const std::string& name, const std::string& text) {
        write(name, Bytes(text.begin(), text.end()));
    }

    std::string read(const std::string& name) const { return readFile(dir_ / name); }

    // Names in the scratch directory, sorted; symbolic links and directories included.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // A file's bytes against the expected ones. Large files are told apart by their first
    // difference: gtest's line diff of megabytes takes longer than the run.
    static void expectContents(const std::string& name, const std::string& actual,
                               const std::string& expected) {
        constexpr std::size_t kDiffable = 64 * 1024;
        if (actual.size() <= kDiffable && expected.size() <= kDiffable) {
            EXPECT_EQ(actual, expected) << "contents of " << name;
            return;
        }
        if (actual == expected) {
            return;
        }
        const auto [differs, _] =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        const auto at = static_cast<std::size_t>(differs - actual.begin());
        const std::size_t from = at < 40 ? 0 : at - 40;
        ADD_FAILURE() << "contents of " << name << " (" << actual.size() << " bytes, "
                      << expected.size() << " expected) differ from byte " << at << ":\n  "
                      << ::testing::PrintToString(actual.substr(from, 120)) << "\nexpected\n  "
                      << ::testing::PrintToString(expected.substr(from, 120));
    }

    // The directory holds exactly `others` and the files of `outputs`, with those contents.
    void expectFiles(const std::map<std::string, std::string>& outputs,
                     std::vector<std::string> others) const {
        for (const auto& [name, content] : outputs) {
            others.push_back(name);
            expectContents(name, read(name), content);
        }
        std::sort(others.begin(), others.end());
        EXPECT_EQ(names(), others);
    }

    fs::path dir_;
};

} // namespace datesrt::test
