// The end of a test clip tool: the clip it made written to OUTPUT, or why not on standard error.
#pragma once

#include "clip_writer.hpp"

#include <cstdio>
#include <fstream>
#include <optional>

namespace datesrt::test {

// 0 when the clip is written to path; 1, with a message led by tool, when ffmpeg made no clip or
// the file cannot be written.
inline int saveClip(const char* tool, const char* path, const std::optional<ClipBytes>& clip) {
    if (!clip) {
        std::fprintf(stderr, "%s: ffmpeg could not encode the test video or sound\n", tool);
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(clip->data()),
              static_cast<std::streamsize>(clip->size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
        return 1;
    }
    return 0;
}

} // namespace datesrt::test
