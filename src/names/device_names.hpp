// Windows opens a file whose name is one of its devices as that device, in any folder and with
// any extension: "NUL.srt" writes nowhere, "COM1.MTS" waits on a serial port. Both programs
// refuse such names for what they read and what they write, on every system alike, so that a
// run gives the same result on Linux and on Windows.
#pragma once

#include <string_view>

namespace datesrt {

// Whether Windows takes this file name for a device: the bytes before its first '.', trailing
// blanks dropped and case ignored, are CON, PRN, AUX, NUL, COM0..COM9 or LPT0..LPT9, or COM or
// LPT with a superscript digit one to three (COM¹, LPT³) in UTF-8, which Windows also takes.
bool isWindowsDeviceName(std::string_view name);

} // namespace datesrt
