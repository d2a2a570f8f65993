// The output files' names and opening on their own: only nothing or a regular file at a name
// may be written. The whole runs (output_names_test.cpp) meet the check made before the first
// file; these rows also reach the open's own, which holds when a name changes after that check:
// a link is not followed, a FIFO is not waited on, even with a reader at its other end, and
// what is not a regular file is left as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "output/out_file.hpp"

namespace datesrt {
namespace {

namespace fs = std::filesystem;

std::string contentsAt(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OutFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // An open that waits on a FIFO kills the test process (SIGALRM) instead of holding it.
        alarm(30);
        std::string pattern = (fs::temp_directory_path() / "datesrt-out-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        name_ = (dir_ / "00002.srt").string();
        std::ofstream(dir_ / "outside.txt", std::ios::binary) << "the user's own";
    }
    void TearDown() override {
        alarm(0);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Neither function takes what `make` put at the name, and it is left as it was.
    void expectRefused(const std::function<void()>& make) {
        make();
        const fs::file_status before = fs::symlink_status(name_);
        EXPECT_FALSE(isReplaceableName(name_.c_str()));
        std::FILE* file = openOutFile(name_.c_str());
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
        EXPECT_EQ(fs::symlink_status(name_).type(), before.type());
        EXPECT_EQ(contentsAt(dir_ / "outside.txt"), "the user's own");
    }

    fs::path dir_;
    std::string name_;
};

TEST_F(OutFile, TakesNothingOrARegularFile) {
    EXPECT_TRUE(isReplaceableName(name_.c_str()));
    std::FILE* created = openOutFile(name_.c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(std::fputs("new", created), 1);
    EXPECT_EQ(std::fclose(created), 0);
    EXPECT_EQ(contentsAt(name_), "new");

    std::ofstream(name_, std::ios::binary) << "an older, longer file";
    EXPECT_TRUE(isReplaceableName(name_.c_str()));
    std::FILE* emptied = openOutFile(name_.c_str());
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(std::fputs("new", emptied), 1);
    EXPECT_EQ(std::fclose(emptied), 0);
    EXPECT_EQ(contentsAt(name_), "new");
}

TEST_F(OutFile, RefusesALinkToAFileOutside) {
    expectRefused([&] { fs::create_symlink(dir_ / "outside.txt", name_); });
}

TEST_F(OutFile, RefusesALinkToNothing) {
    expectRefused([&] { fs::create_symlink(dir_ / "missing.txt", name_); });
    EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(OutFile, RefusesALinkToADevice) {
    expectRefused([&] { fs::create_symlink("/dev/null", name_); });
}

TEST_F(OutFile, RefusesADirectory) {
    expectRefused([&] { fs::create_directory(name_); });
}

// Without a reader the open would wait for one (the test would hang, not fail); with a reader
// it would succeed, and the cues would go down the FIFO: neither happens.
TEST_F(OutFile, RefusesAFifoWithOrWithoutAReader) {
    expectRefused([&] { ASSERT_EQ(mkfifo(name_.c_str(), 0644), 0); });
    const int reader = open(name_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::FILE* file = openOutFile(name_.c_str());
    EXPECT_EQ(file, nullptr);
    if (file != nullptr) {
        std::fclose(file);
    }
    close(reader);
}

} // namespace
} // namespace datesrt
