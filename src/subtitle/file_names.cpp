#include "subtitle/file_names.hpp"

#include <cstring>

namespace datesrt {

void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[kClipNameLength],
                   const char* extension) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, clipName, sizeof clipName);
    std::memcpy(name + sizeof clipName, extension, std::strlen(extension));
}

} // namespace datesrt
