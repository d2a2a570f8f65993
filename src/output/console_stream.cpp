#include "output/console_stream.hpp"

#include <cstdio>
#include <cstring>

#include "output/binary_mode.hpp"
#include "output/text_format.hpp"

namespace datesrt {

namespace {

// A console line is some tens of bytes; a longer one goes out past the buffer, whole.
constexpr std::size_t kConsoleBufferSize = 4096;

struct ConsoleStream {
    char buffer[kConsoleBufferSize];
    OutStream stream;
};

ConsoleStream output;
ConsoleStream error;

OutStream& attached(ConsoleStream& console, std::FILE* file) {
    if (!isOpen(console.stream)) {
        setBinaryMode(file);
        attachOutStream(console.stream, file, console.buffer, kConsoleBufferSize);
    }
    return console.stream;
}

} // namespace

OutStream& standardOutput() {
    return attached(output, stdout);
}

OutStream& standardError() {
    return attached(error, stderr);
}

void putText(OutStream& out, const char* text) {
    put(out, text, std::strlen(text));
}

void putLineEnd(OutStream& out) {
    put(out, kLineEnd, kLineEndLength);
}

} // namespace datesrt
