// Where a clip's subtitle file goes: its name is the clip's name without its folder and its
// extension, plus ".srt"; its folder is the clip's own, where a player looks for it, or the
// one of -o. And the run's record of the files it has written, so that no file is written
// twice in one run: cards all number their clips from 00000, and with -o, or with 00000.MTS and
// 00000.m2ts in one folder, two clips would otherwise share one file, the second replacing the
// first without a word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_system.hpp"
#include "files/paths.hpp"

namespace datesrt {

// The subtitle file's path of `clip`: beside the clip when `outputDir` is nullptr, else in
// `outputDir` and below it in the folders of `below`, the end of the clip's path from where its
// folders below the folder argument it was found in begin ("2011/STREAM/00000.MTS" of
// "card/2011/STREAM/00000.MTS" keeps "2011/STREAM/"; a clip named directly keeps none). A
// leading dot starts the name, not an extension.
enum class Destination {
    Made,
    NoName,  // the clip's name is empty, or too long for a file's name once ".srt" ends it
    TooLong, // the path does not fit (pathFits)
};
Destination destinationOf(const char* clip, const char* below, const char* outputDir,
                          char (&destination)[kPathRoom]);

// Makes the folders of `destination` from byte `from` on, those that are not there yet (-o's
// folder is the part before `from`). False when one of them cannot be made.
bool makeFoldersOf(const char* destination, std::size_t from);

// The folder a destination is in, as a path to hand to the system ("." for the current one).
void folderOf(const char* destination, char (&folder)[kPathRoom]);

// The files written in this run, each by its identity on disk, so that two spellings of one
// path, a link, and on Windows two names that differ in case, are found to be one file.
struct WrittenFile {
    FileId id;
    std::size_t clip; // the index of the clip that wrote it, in the run's list
};

struct WrittenFiles {
    WrittenFile* files = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// Room for one more file; false when out of memory. Asked before a file is put in place, so
// that noting it never fails once it is there.
bool reserveWritten(WrittenFiles& written);

// Notes the file `id` as written by `clip`, in the room reserveWritten made.
void noteWritten(WrittenFiles& written, const FileId& id, std::size_t clip);

// True, with the clip that wrote it, when the file at `destination` (the name itself: a link
// there is not the file it leads to) was written in this run.
bool writtenEarlier(const WrittenFiles& written, const char* destination, std::size_t& clip);

void releaseWritten(WrittenFiles& written);

} // namespace datesrt
