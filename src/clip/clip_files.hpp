// The files a clip's run makes beside its subtitle file: the subtitle file is written under a
// fresh name and renamed into place only when it is whole, so that a clip that fails leaves no
// file of its own and an existing one stays as it was.
#pragma once

#include <cstddef>

namespace datesrt {

// Room for "<prefix>.<n>.part" with a prefix of up to kMaxTempPrefix characters: a folder's
// path and a name.
inline constexpr std::size_t kMaxTempPrefix = 4096 + 256;
inline constexpr std::size_t kTempNameSize = kMaxTempPrefix + 16;

// Creates a new empty file in the current directory, "<prefix>.<n>.part" for the first n from
// 0 that names no file: created exclusively, so that no existing file is truncated or written
// through a link. Its name goes into `name`; false when none could be created.
bool createFreshFile(const char* prefix, char (&name)[kTempNameSize]);

// Renames `from` to `to`, replacing a file of that name. False when it fails.
bool replaceFile(const char* from, const char* to);

void removeFile(const char* name);

} // namespace datesrt
