// What datesrt-clip asks of the system about paths, the same on Linux and Windows: a file's
// identity, whether a path is a folder, whether a folder takes new files, and a folder's
// entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt {

// A file's identity on disk: its device and inode, or on Windows its volume's serial number and
// its file index. Two paths name one file exactly when their identities are equal, however they
// are spelt (`a/x.MTS`, `./a/x.MTS`, a link, on Windows `A.MTS` and `a.mts`).
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

inline bool sameFile(const FileId& a, const FileId& b) {
    return a.volume == b.volume && a.index == b.index;
}

// False when the path names nothing that can be looked at.
bool fileIdOf(const char* path, FileId& id);

// The identity of the name itself: a symbolic link (on Windows a reparse point) is not the file
// it leads to, as a rename over the name replaces the link.
bool nameIdOf(const char* path, FileId& id);

// The path, links followed, is a folder.
bool isFolder(const char* path);

// Makes the folder; true too when a folder of that name is there already.
bool makeFolder(const char* path);

// New files can be made in the folder. On Windows, where a folder's read-only mark does not
// keep files out, it is taken to be true, and a folder that refuses shows when the file is made.
bool folderTakesFiles(const char* folder);

// One folder's entries, read one by one, "." and ".." left out; and what each is.
enum class EntryKind {
    File, // a regular file, a link to one, or a name that cannot be looked at
    Folder,
    LinkToFolder, // a symbolic link to a folder (on Windows any reparse point on a folder)
    Other,        // a FIFO, a socket, a device, or a link to one of these
};

struct FolderReader;

// nullptr when the folder cannot be read.
FolderReader* openFolder(const char* path);
// The next entry's name, valid until the next call; false at the end.
bool nextEntry(FolderReader* reader, const char*& name);
// What the entry just read is; `path` is the folder's path joined with its name.
EntryKind entryKind(const FolderReader* reader, const char* path);
void closeFolder(FolderReader* reader);

} // namespace datesrt
