// The tests' one way to read a file: by its path, or one the test holds open, from its start.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace datesrt {

inline std::string contentsOf(std::FILE* file) {
    std::string bytes;
    std::rewind(file);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) != 0;) {
        bytes.append(chunk, n);
    }
    return bytes;
}

namespace test {

// Every byte of the file at `path`; one that cannot be opened fails the test and reads as none.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace test

} // namespace datesrt
