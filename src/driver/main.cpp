// datesrt PLAYLIST: writes the recording date and time of every second of a camcorder playlist
// as SRT subtitles, "playlist.srt" and one "<clip>.srt" per PlayItem, in the current directory.
#include "datesrt/messages.hpp"
#include "driver/run.hpp"

int main(int argc, char** argv) {
    const int status = datesrt::runDatesrt(argc, argv);
    datesrt::flushConsole();
    return status;
}
