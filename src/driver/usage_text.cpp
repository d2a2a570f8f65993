/*
 * Holds the two option texts as constant character arrays, complete at compile time; nothing here
 * runs or formats anything.
 */
#include "driver/usage_text.hpp"

#ifndef DATESRT_VERSION
#error "DATESRT_VERSION must give the program's version"
#endif

namespace datesrt {

// No "%s" or "%d" in them: printText copies them as they stand.
const char kHelpText[] =
    "Usage: datesrt PLAYLIST\n"
    "Writes the recording date and time of every second of a camcorder's movie playlist\n"
    "(.MPL, .mpls) as SRT subtitles into the current folder: playlist.srt for the whole\n"
    "playlist and NNNNN.srt for each of its clips. Run it in the folder of the clips\n"
    "(STREAM), so that each subtitle file lands beside its clip. Progress and failures are\n"
    "printed in Japanese (Shift_JIS); the status is 0 when every file was written, else 255.\n"
    "Only the first argument is read. A playlist named --help is given as ./--help.\n"
    "\n"
    "  --         the argument after it is the playlist, even one beginning with -\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// The macro must expand to a quoted string literal, because only adjacent literals are joined into
// one; a bare number or word would not compile here.
const char kVersionText[] = "datesrt " DATESRT_VERSION "\n";

} // namespace datesrt
