// Console output. Everything goes to standard output (never standard error), through one
// buffered stream in binary mode, and every line feed, whether in a message text or in a value
// such as the path, becomes CR LF here.
#include <cstdio>
#include <cstring>

#include "datesrt/messages.hpp"
#include "driver/messages_table.hpp"
#include "output/console_stream.hpp"
#include "output/out_stream.hpp"
#include "output/text_format.hpp"

namespace datesrt {

namespace {

// Copies the bytes from `begin` to `end`, each line feed as CR LF. memchr finds the line feeds,
// faster than a test of every byte.
void putTranslated(OutStream& out, const char* begin, const char* end) {
    while (const void* found = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin))) {
        const char* lineFeed = static_cast<const char*>(found);
        put(out, begin, static_cast<std::size_t>(lineFeed - begin));
        putLineEnd(out);
        begin = lineFeed + 1;
    }
    put(out, begin, static_cast<std::size_t>(end - begin));
}

const char* endOf(const char* text) {
    return text + std::strlen(text);
}

// Formats a message: its "%s" takes `text`, its "%d" takes `number`. A text holds at most one
// placeholder.
void printFormatted(MessageKey key, const char* text, std::int32_t number) {
    OutStream& out = standardOutput();
    const char* format = kMessageTexts[key];
    const char* formatEnd = endOf(format);
    const char* placeholder = std::strchr(format, '%');
    while (placeholder != nullptr && placeholder[1] != 's' && placeholder[1] != 'd') {
        placeholder = std::strchr(placeholder + 1, '%');
    }
    if (placeholder == nullptr) {
        placeholder = formatEnd;
    }
    putTranslated(out, format, placeholder);
    if (placeholder == formatEnd) {
        return;
    }
    if (placeholder[1] == 's') {
        putTranslated(out, text, endOf(text));
    } else {
        char digits[16];
        const char* digitsEnd = appendSigned(digits, number);
        putTranslated(out, digits, digitsEnd);
    }
    putTranslated(out, placeholder + 2, formatEnd);
}

} // namespace

void printMessage(MessageKey key) {
    printFormatted(key, "", 0);
}

void printMessage(MessageKey key, const char* text) {
    printFormatted(key, text, 0);
}

void printMessage(MessageKey key, std::int32_t number) {
    printFormatted(key, "", number);
}

void printText(const char* text) {
    putTranslated(standardOutput(), text, endOf(text));
}

void flushConsole() {
    flushOutStream(standardOutput());
}

} // namespace datesrt
