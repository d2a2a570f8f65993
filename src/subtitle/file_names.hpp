// The names of the files a PlayItem is shown under: its stream file "<clip>.m2ts" on the console
// and its item subtitle file "<clip>.srt" in the current directory.
#pragma once

#include <cstddef>
#include <string_view>

#include "datesrt/records.hpp"

namespace datesrt {

// Five clip-name bytes and ".m2ts" or ".srt", zero-filled.
inline constexpr std::size_t kFileNameBufferSize = 20;

// The clip name followed by `extension` (".m2ts" or ".srt"), the rest of `name` zero.
void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[kClipNameLength],
                   const char* extension);

// Whether a clip name makes a subtitle file of its own name, in the current directory, on Linux
// and on Windows alike. It does not when it holds
// - a zero byte, which would cut the name short;
// - '/', '\\' or ':', which lead into another directory or drive;
// - a control byte (0x01..0x1F, 0x7F) or one of * ? " < > |, which Windows refuses in a file
//   name and which would reach the terminal through the console line naming the file;
// - a Windows device name before its first '.', trailing blanks dropped and case ignored (CON,
//   PRN, AUX, NUL, COM0..COM9, LPT0..LPT9): Windows opens "NUL.x.srt" as the device, so the
//   cues would go nowhere while the run reported success.
// Every other byte, Shift_JIS lead bytes included, is used as it stands. The rule is the same on
// every platform, so both builds write the same files for the same playlist.
bool isPortableFileName(const char (&clipName)[kClipNameLength]);

// Whether Windows opens a file of this name as a device: the bytes before the first '.',
// trailing blanks dropped and case ignored, are CON, PRN, AUX, NUL, COM0..COM9 or LPT0..LPT9.
// datesrt-clip refuses such clip and subtitle names by the same rule.
bool isWindowsDeviceName(std::string_view name);

} // namespace datesrt
