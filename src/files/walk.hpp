// The clips of a run, gathered before the first is read so that the progress line can say how
// many there are: each clip given by name as it was given, whatever its name, and for each
// folder given the clips of it and of all its subfolders, in the byte order of their paths. A
// clip is a file whose name ends in ".mts" or ".m2ts" (AVCHD), or ".dv", ".dif", ".avi" or
// ".mov" (DV), in any case. In the walk, names that
// begin with "." (hidden files, a card's system folders) are passed over, and so are symbolic
// links to folders, so that a link back up the tree cannot make the walk endless, and files
// that are not regular files. The same clip
// given twice (however its path is spelt) is kept once.
//
// The names are kept one after the other in one growing block; each clip costs its name, its
// identity and an index.
#pragma once

#include <cstddef>

#include "files/file_system.hpp"
#include "files/paths.hpp"

namespace datesrt {

struct ClipEntry {
    std::size_t name = 0; // offset of its name in ClipList::names
    // Where, in its name, the path below the folder argument it was found in begins: -o keeps
    // the folders from there to the clip. A clip named directly: its name's folder part, so
    // that nothing is kept.
    std::size_t below = 0;
    FileId id;
    bool known = false;      // `id` was read (a clip that cannot be looked at fails when read)
    bool passedOver = false; // while a folder is walked: a clip's name on no regular file
    bool inFolder = false;   // found in a folder's walk, not named by the run's arguments
};

struct ClipList {
    char* names = nullptr;
    std::size_t namesUsed = 0;
    std::size_t namesCapacity = 0;
    ClipEntry* clips = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    FileId* sortedIds = nullptr; // the clips' identities in order (indexClips), or none yet
    std::size_t sortedCount = 0;
};

enum class AddResult {
    Added,
    AlreadyListed, // the same clip as an earlier one of the list: `earlier` is its index
    NoMemory,
};

// Adds a clip given by name.
AddResult addClip(ClipList& list, const char* path, std::size_t& earlier);

struct FolderResult {
    std::size_t found = 0;   // clips of the folder tree, those already listed included
    bool unreadable = false; // the folder or one of its subfolders could not be read
    bool tooLong = false;    // the folder's path, or one below it, does not fit (pathFits)
    bool noMemory = false;
};

// Walks the folder and adds its clips in byte order of their paths, each as the folder's path
// joined with the path below it. Only regular files are clips (and links to them): for each
// other file of a clip's name (a FIFO, a socket, a device, a link to one), which would be
// read without end or not at all, `passedOver` is called instead, in the same order; and
// `repeated` for each clip already listed.
FolderResult addFolder(ClipList& list, const char* folder,
                       void (*repeated)(const char* clip, const char* earlier),
                       void (*passedOver)(const char* name));

// Whether clip `i` was found in a folder's walk.
inline bool foundInFolder(const ClipList& list, std::size_t i) {
    return list.clips[i].inFolder;
}

inline const char* clipName(const ClipList& list, std::size_t i) {
    return list.names + list.clips[i].name;
}

// The clip's path from where its folders below its folder argument begin.
inline const char* clipBelow(const ClipList& list, std::size_t i) {
    return list.names + list.clips[i].name + list.clips[i].below;
}

// Once every clip is in the list: their identities in order, so that isListedClip takes a
// search, not a look at every clip. Without the memory for it, isListedClip looks at each.
void indexClips(ClipList& list);

// Whether the file `id` is one of the list's clips.
bool isListedClip(const ClipList& list, const FileId& id);

void releaseClipList(ClipList& list);

} // namespace datesrt
