#include "files/walk.hpp"

#include <cstdlib>
#include <cstring>

#include "files/room.hpp"
#include "names/name_bytes.hpp"

namespace datesrt {

namespace {

bool endsWithInAnyCase(const char* name, std::size_t length, const char* ending) {
    const std::size_t endingLength = std::strlen(ending);
    if (length < endingLength) {
        return false;
    }
    const char* tail = name + length - endingLength;
    for (std::size_t i = 0; i < endingLength; ++i) {
        if (asciiLower(tail[i]) != ending[i]) {
            return false;
        }
    }
    return true;
}

bool isClipName(const char* name) {
    const std::size_t length = std::strlen(name);
    constexpr const char* kEndings[] = {".mts", ".m2ts", ".dv", ".dif", ".avi", ".mov"};
    for (const char* ending : kEndings) {
        if (endsWithInAnyCase(name, length, ending)) {
            return true;
        }
    }
    return false;
}

// The name at the end of the list, its identity not read yet.
bool appendName(ClipList& list, const char* path, std::size_t length, std::size_t below,
                bool inFolder) {
    if (!makeRoom(list.names, list.namesCapacity, list.namesUsed, length + 1) ||
        !makeRoom(list.clips, list.capacity, list.count, 1)) {
        return false;
    }
    std::memcpy(list.names + list.namesUsed, path, length + 1);
    list.clips[list.count++] = {list.namesUsed, below, {}, false, false, inFolder};
    list.namesUsed += length + 1;
    return true;
}

// The index of an earlier clip that is the same file as clip `i`, or `i`.
std::size_t earlierCopy(const ClipList& list, std::size_t i) {
    const ClipEntry& clip = list.clips[i];
    if (!clip.known) {
        return i;
    }
    for (std::size_t j = 0; j < i; ++j) {
        if (list.clips[j].known && sameFile(list.clips[j].id, clip.id)) {
            return j;
        }
    }
    return i;
}

// Reads the identity of the last clip; true when it is new to the list.
bool keepLast(ClipList& list, std::size_t& earlier) {
    const std::size_t last = list.count - 1;
    ClipEntry& clip = list.clips[last];
    clip.known = fileIdOf(list.names + clip.name, clip.id);
    earlier = earlierCopy(list, last);
    return earlier == last;
}

// Where the folders that -o keeps begin in the paths walked from a folder argument: at the
// folder's own name, "card1" of "/media/card1/", so that two cards given as folders are two
// folders below -o. A name "." or "..", and a folder of no name ("/", "D:\\"), keep nothing of
// themselves, only the folders below them.
std::size_t keptFrom(const char* folder, std::size_t length) {
    std::size_t end = length;
    while (end > 0 && isPathSeparator(folder[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && !isPathSeparator(folder[start - 1])) {
        --start;
    }
    const std::size_t nameLength = end - start;
    const bool dots = (nameLength == 1 && folder[start] == '.') ||
                      (nameLength == 2 && folder[start] == '.' && folder[start + 1] == '.');
    if (nameLength > 0 && !dots) {
        return start;
    }
    // Past the folder and the separator the walk puts after it.
    return length > 0 && !isPathSeparator(folder[length - 1]) ? length + 1 : length;
}

const char* sortedNames = nullptr; // qsort's comparison has no context of its own

int byPathBytes(const void* a, const void* b) {
    const char* left = sortedNames + static_cast<const ClipEntry*>(a)->name;
    const char* right = sortedNames + static_cast<const ClipEntry*>(b)->name;
    return std::strcmp(left, right); // compares as unsigned char: the bytes' order
}

// The walk's folders still to be read, their paths one after the other, each ended by a NUL,
// the last found on top. A folder is read whole and closed before the next is opened, so that
// the walk holds one folder open whatever the depth of the tree (one open a level ran out of
// descriptors past the limit's depth), and no recursion: the order does not matter, since the
// clips are sorted afterwards.
struct Walk {
    ClipList& list;
    std::size_t below; // where the folders that -o keeps begin in `path` (ClipEntry::below)
    char path[kPathRoom];
    char* pending = nullptr;
    std::size_t pendingUsed = 0;
    std::size_t pendingCapacity = 0;
    bool unreadable = false;
    bool tooLong = false;
    bool noMemory = false;
};

// The folder path[0, length) to be read later.
void pushFolder(Walk& walk, std::size_t length) {
    if (!makeRoom(walk.pending, walk.pendingCapacity, walk.pendingUsed, length + 1)) {
        walk.noMemory = true;
        return;
    }
    std::memcpy(walk.pending + walk.pendingUsed, walk.path, length);
    walk.pending[walk.pendingUsed + length] = '\0';
    walk.pendingUsed += length + 1;
}

// The last folder pushed, into the walk's path; its length.
std::size_t popFolder(Walk& walk) {
    std::size_t start = walk.pendingUsed - 1;
    while (start > 0 && walk.pending[start - 1] != '\0') {
        --start;
    }
    const std::size_t length = walk.pendingUsed - 1 - start;
    std::memcpy(walk.path, walk.pending + start, length + 1);
    walk.pendingUsed = start;
    return length;
}

// A name of the walk's path that is no clip to read (a FIFO, a socket, a device, a link to
// one): kept in the list to be said, and dropped, when the list is sorted.
void appendPassedOver(Walk& walk, std::size_t length) {
    walk.noMemory = !appendName(walk.list, walk.path, length, walk.below, true);
    if (!walk.noMemory) {
        walk.list.clips[walk.list.count - 1].passedOver = true;
    }
}

// Reads the folder path[0, length) whole: its clips into the list, its folders to be read.
void readFolder(Walk& walk, std::size_t length) {
    FolderReader* reader = openFolder(walk.path);
    if (reader == nullptr) {
        walk.unreadable = true;
        return;
    }
    if (length > 0 && !isPathSeparator(walk.path[length - 1])) {
        walk.path[length++] = kPathSeparator;
    }
    const char* name = nullptr;
    while (!walk.noMemory && nextEntry(reader, name)) {
        const std::size_t nameLength = std::strlen(name);
        if (name[0] == '.') {
            continue;
        }
        if (!pathFits(length + nameLength)) {
            walk.tooLong = true;
            continue;
        }
        std::memcpy(walk.path + length, name, nameLength + 1);
        const EntryKind kind = entryKind(reader, walk.path);
        if (kind == EntryKind::Folder) {
            pushFolder(walk, length + nameLength);
        } else if (isClipName(walk.path + length)) {
            if (kind == EntryKind::File) {
                walk.noMemory =
                    !appendName(walk.list, walk.path, length + nameLength, walk.below, true);
            } else if (kind == EntryKind::Other) {
                appendPassedOver(walk, length + nameLength);
            }
        }
    }
    closeFolder(reader);
}

// Adds the clips below the folder path[0, length) to the list, unsorted.
void walkTree(Walk& walk, std::size_t length) {
    pushFolder(walk, length);
    while (!walk.noMemory && walk.pendingUsed > 0) {
        readFolder(walk, popFolder(walk));
    }
    std::free(walk.pending);
}

} // namespace

AddResult addClip(ClipList& list, const char* path, std::size_t& earlier) {
    if (!appendName(list, path, std::strlen(path), folderPartLength(path), false)) {
        return AddResult::NoMemory;
    }
    if (keepLast(list, earlier)) {
        return AddResult::Added;
    }
    --list.count;
    list.namesUsed = list.clips[list.count].name;
    return AddResult::AlreadyListed;
}

FolderResult addFolder(ClipList& list, const char* folder,
                       void (*repeated)(const char* clip, const char* earlier),
                       void (*passedOver)(const char* name)) {
    FolderResult result;
    const std::size_t length = std::strlen(folder);
    Walk walk{list, keptFrom(folder, length), {}};
    if (!pathFits(length)) {
        result.tooLong = true;
        return result;
    }
    std::memcpy(walk.path, folder, length + 1);
    const std::size_t first = list.count;
    walkTree(walk, length);
    result.unreadable = walk.unreadable;
    result.tooLong = walk.tooLong;
    result.noMemory = walk.noMemory;
    const std::size_t walked = list.count - first;
    if (walked > 1) {
        sortedNames = list.names;
        std::qsort(list.clips + first, walked, sizeof(ClipEntry), byPathBytes);
    }
    // Each in turn: one passed over is said and dropped, and so is one already listed, each
    // name left in the block.
    const std::size_t end = list.count;
    list.count = first;
    for (std::size_t i = first; i < end; ++i) {
        if (list.clips[i].passedOver) {
            passedOver(list.names + list.clips[i].name);
            continue;
        }
        ++result.found;
        list.clips[list.count++] = list.clips[i];
        std::size_t earlier = 0;
        if (!keepLast(list, earlier)) {
            --list.count;
            repeated(list.names + list.clips[i].name, clipName(list, earlier));
        }
    }
    return result;
}

namespace {

bool idBefore(const FileId& a, const FileId& b) {
    return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

int byId(const void* a, const void* b) {
    const FileId& left = *static_cast<const FileId*>(a);
    const FileId& right = *static_cast<const FileId*>(b);
    return idBefore(left, right) ? -1 : idBefore(right, left) ? 1 : 0;
}

} // namespace

void indexClips(ClipList& list) {
    std::free(list.sortedIds);
    list.sortedIds = nullptr;
    list.sortedCount = 0;
    if (list.count == 0) {
        return;
    }
    auto* ids = static_cast<FileId*>(std::malloc(list.count * sizeof(FileId)));
    if (ids == nullptr) {
        return;
    }
    std::size_t known = 0;
    for (std::size_t i = 0; i < list.count; ++i) {
        if (list.clips[i].known) {
            ids[known++] = list.clips[i].id;
        }
    }
    std::qsort(ids, known, sizeof(FileId), byId);
    list.sortedIds = ids;
    list.sortedCount = known;
}

bool isListedClip(const ClipList& list, const FileId& id) {
    if (list.sortedIds == nullptr) {
        for (std::size_t i = 0; i < list.count; ++i) {
            if (list.clips[i].known && sameFile(list.clips[i].id, id)) {
                return true;
            }
        }
        return false;
    }
    return std::bsearch(&id, list.sortedIds, list.sortedCount, sizeof(FileId), byId) != nullptr;
}

void releaseClipList(ClipList& list) {
    std::free(list.names);
    std::free(list.clips);
    std::free(list.sortedIds);
    list = ClipList{};
}

} // namespace datesrt
