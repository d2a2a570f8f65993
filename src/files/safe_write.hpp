// The files a clip's run makes: its subtitle file and the scratch file of its runs.
//
// A subtitle file is written into a file of no name, or of a fresh name, in the folder it goes
// to, and takes its name only once it is whole, so that a clip that fails leaves no file of its
// own and an existing one stays as it was. Every file is created exclusively and written through
// the descriptor that the create returned: nothing is opened by name twice, so whoever can write
// in the folder cannot swap a link in between and have the cues written over another file.
//
//   openOutputFolder(folder, "STREAM/")       as the clip is opened
//   createOutput(output, folder, "STREAM/00010.srt")   before the clip is read
//   ... write through output.file ...
//   commitOutput(output)                      the file takes its name, or
//   discardOutput(output)                     nothing is left of it
//
// The folder is opened once, before the clip is read, and held until its file is in place. On
// Linux every file is then made, linked, looked at and renamed relative to that descriptor,
// never by the folder's path: a folder renamed and replaced by a link to another while the clip
// is read (by anyone who may write in the folder above) leaves the file in the folder that was
// opened, and the other folder untouched. On Windows, where files are made by their paths, the
// folder is held open without the sharing that lets it be renamed or removed, so that its path
// leads to the same folder until the file is in place.
//
// On Linux the file is an unnamed temporary file (O_TMPFILE) in the destination's folder, given
// a name only when it is committed; where the folder's file system has none (FAT on a card), it
// is a fresh ".datesrt-clip.<n>.part", created exclusively. On Windows always the latter.
// A run stopped by SIGINT, SIGTERM or SIGHUP (Ctrl-C, Ctrl-Break on Windows) removes the named
// file it was writing before it ends. SIGPIPE is ignored: a closed pipe is a write that fails;
// and so is a write past the file-size limit (ulimit -f), which ends nothing either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/file_system.hpp"
#include "files/paths.hpp"

namespace datesrt {

// A destination's folder, held open. On Linux a descriptor of it (O_PATH); on Windows a handle
// that shares reading and writing but not deletion, and the path its files are made by.
struct OutputFolder {
    std::intptr_t handle = -1;
    char path[kPathRoom] = {};

    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();
};

// Opens the folder at `path` ("." for the current one), closing the one held before; false
// when it is no folder that can be opened.
bool openOutputFolder(OutputFolder& folder, const char* path);

void closeOutputFolder(OutputFolder& folder);

struct OutputFile {
    std::FILE* file = nullptr; // written through; binary, stdio unbuffered
    bool unnamed = false;      // no name until commitOutput links one
    const OutputFolder* folder = nullptr;
    char destination[kPathRoom] = {}; // the path, as the console shows it
    const char* name = destination;   // its last part: the name in the folder
    // The fresh name while it has one, else empty: on Linux in the folder, on Windows its path.
    char partName[kPathRoom] = {};

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

enum class OutputFailure {
    None,
    ReadOnly,      // the destination exists and may not be written: it is kept
    NotDatesAlone, // the destination is a file of more than dates, the user's: it is kept
    DeviceName,    // the destination's name is a Windows device's (NUL.srt, com1.srt)
    CannotCreate,  // no file could be made in the destination's folder
};

// Makes the empty file that commitOutput turns into `destination`, a path whose folder is the
// one `folder` holds (the new file goes there, whatever the path leads to by then). Refuses a
// destination that is a Windows device name, on every system, and one that exists but may not
// be written: a file with no write bit at all, whoever runs the program, or one this user may
// not write; and, unless `replaceAny`, a file there that holds more than dates
// (files/dates_only.hpp): a FIFO, a device, or a file of subtitles the user made. A link there is
// replaced, not followed. Nothing is made on failure.
OutputFailure createOutput(OutputFile& output, const OutputFolder& folder, const char* destination,
                           bool replaceAny = false);

// The identity on disk of the file being written, which its destination has once it is in
// place; false when it cannot be looked at.
bool outputFileId(const OutputFile& output, FileId& id);

// Closes the file and puts it in place as its destination, replacing a file of that name (the
// name itself, never a link's target) and keeping that file's permission bits and, where the
// system lets this user, its owner and group; a new file has the bits of the user's umask.
// False when a write, the close, the permission bits or the renaming failed: then nothing is
// left of it and an existing destination is untouched.
bool commitOutput(OutputFile& output);

// Closes and removes the file, if one is open.
void discardOutput(OutputFile& output);

// Whether `path` names the file that is open as `file` (the same file, not one of the same
// name: a hard link or, on Windows, another case of the name is the same file). A symbolic link
// at `path` is not the file it leads to: a rename replaces the link.
bool isOpenFile(std::FILE* file, const char* path);

// Has SIGINT, SIGTERM and SIGHUP remove the named file being written, if any, before they end
// the run as they would have, after `beforeStop` (async-signal-safe) if given; and SIGPIPE and
// SIGXFSZ ignored, so that a write to a closed pipe, or past the file-size limit, fails rather
// than end the run.
void removeOutputOnSignals(void (*beforeStop)() = nullptr);

} // namespace datesrt
