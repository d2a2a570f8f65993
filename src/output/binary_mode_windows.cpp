/*
 * Turns off newline translation on a stream's descriptor.
 */
#include "output/binary_mode.hpp"

#include <fcntl.h>
#include <io.h>

namespace datesrt {

void setBinaryMode(std::FILE* stream) {
    // Set before any output, since text still buffered would go out untranslated.
    _setmode(_fileno(stream), _O_BINARY);
}

} // namespace datesrt
