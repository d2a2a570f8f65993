// The names of the files a PlayItem is shown under: its stream file "<clip>.m2ts" on the console
// and its item subtitle file "<clip>.srt" in the current directory.
#pragma once

#include <cstddef>

#include "datesrt/records.hpp"

namespace datesrt {

// Five clip-name bytes and ".m2ts" or ".srt", zero-filled.
inline constexpr std::size_t kFileNameBufferSize = 20;

// The clip name followed by `extension` (".m2ts" or ".srt"), the rest of `name` zero.
void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[kClipNameLength],
                   const char* extension);

} // namespace datesrt
