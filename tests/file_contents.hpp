// The bytes of a file the test holds open, from its start.
#pragma once

#include <cstdio>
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

} // namespace datesrt
