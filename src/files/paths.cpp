/*
 * Finds a path's folder part in one forward pass that remembers the last separator.
 */
#include "files/paths.hpp"

namespace datesrt {

std::size_t folderPartLength(const char* path) {
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (isPathSeparator(path[i])) {
            length = i + 1;
        }
    }
    return length;
}

} // namespace datesrt
