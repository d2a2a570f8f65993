// The one check on a PlayItem's clip name: the name is a file name too, of the subtitle file the
// PlayItem's cues go to.
#pragma once

#include "datesrt/records.hpp"

namespace datesrt {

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

} // namespace datesrt
