#include "driver/clip/progress.hpp"
#include "driver/clip/name_text.hpp"
#include "output/console_stream.hpp"

#include <csignal>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace datesrt {

namespace {

constexpr std::uint64_t kIntervalMs = 250;
constexpr std::size_t kDefaultWidth = 80; // when the terminal does not say
constexpr std::size_t kMaxLine = 512;

#ifdef _WIN32

bool stderrIsTerminal(std::size_t& width) {
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        return false;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console, &info) != 0) {
        width = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
    return true;
}

std::uint64_t nowMs() {
    return GetTickCount64();
}

std::uint64_t sizeOf(std::FILE* file) {
    const long long size = _filelengthi64(_fileno(file));
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// Past stdio, for a signal's handler.
void writeStandardError(const char* bytes, std::size_t length) {
    _write(2, bytes, static_cast<unsigned>(length));
}

#else

bool stderrIsTerminal(std::size_t& width) {
    if (::isatty(STDERR_FILENO) == 0) {
        return false;
    }
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        width = size.ws_col;
    }
    return true;
}

std::uint64_t nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// Past stdio, for a signal's handler: write is async-signal-safe.
void writeStandardError(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, bytes, length);
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

std::uint64_t sizeOf(std::FILE* file) {
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

#endif

// The columns a signal that stops the run blanks: never fewer than the line on the terminal
// has, set before a longer line is written and cleared after the line is.
volatile std::sig_atomic_t columnsToClear = 0;

void append(char* to, std::size_t& used, const char* text, std::size_t length) {
    std::memcpy(to + used, text, length);
    used += length;
}

// The line, or the spaces that clear it, onto the terminal at once, through standard error's
// stream as every other line of the run.
void writeLine(const char* bytes, std::size_t length) {
    OutStream& error = standardError();
    put(error, bytes, length);
    flushOutStream(error);
    std::fflush(stderr);
}

// "[index/total] clip percent %", no longer than the terminal is wide less one column, so that
// neither it nor the spaces that clear it wrap onto a second line. Each byte is taken for at
// least one column, which holds for UTF-8 and Shift_JIS alike. A name too long keeps its end,
// where the clip's own name is; the bytes escaped on every other line show as there, \x1b, and
// are counted at their 4 columns. A terminal too narrow for the name and its "..." gets
// "[index/total] percent %", then "percent %" alone, then nothing.
std::size_t formatLine(const Progress& progress, char (&line)[kMaxLine]) {
    unsigned percent = 0;
    if (progress.size > 0) {
        const std::uint64_t read = progress.read < progress.size ? progress.read : progress.size;
        percent = static_cast<unsigned>(read * 100 / progress.size);
    }
    char head[48];
    const auto headLength = static_cast<std::size_t>(std::snprintf(
        head, sizeof head, "[%llu/%llu] ", static_cast<unsigned long long>(progress.index),
        static_cast<unsigned long long>(progress.total)));
    char tail[16];
    const auto tailLength =
        static_cast<std::size_t>(std::snprintf(tail, sizeof tail, " %u %%", percent));
    const std::size_t fixed = headLength + tailLength;
    const std::size_t width = progress.width == 0         ? kDefaultWidth
                              : progress.width > kMaxLine ? kMaxLine
                                                          : progress.width;
    const std::size_t limit = width - 1;
    std::size_t used = 0;
    if (limit < fixed + 4) {
        // No room for a name: the tail without its blank, after the head if that fits.
        if (limit >= fixed - 1) {
            append(line, used, head, headLength);
        }
        if (limit >= tailLength - 1) {
            append(line, used, tail + 1, tailLength - 1);
        }
        return used;
    }
    const std::size_t room = limit - fixed;
    const char* name = progress.clip;
    std::size_t nameLength = 0; // as shown
    for (const char* p = name; *p != '\0';) {
        const NamePiece piece = nextNamePiece(p);
        nameLength += shownLength(piece);
        p += piece.bytes;
    }
    bool cut = false;
    if (nameLength > room) {
        while (nameLength > room - 3) {
            const NamePiece piece = nextNamePiece(name);
            nameLength -= shownLength(piece);
            name += piece.bytes;
        }
        // Not from the middle of a UTF-8 character, where a name's pieces are its bytes.
        while (!kNamesAreUtf8 && *name != '\0' &&
               (static_cast<unsigned char>(*name) & 0xC0) == 0x80) {
            ++name;
        }
        cut = true;
    }
    append(line, used, head, headLength);
    if (cut) {
        append(line, used, "...", 3);
    }
    for (const char* p = name; *p != '\0';) {
        const NamePiece piece = nextNamePiece(p);
        used += putNamePiece(line + used, p, piece);
        p += piece.bytes;
    }
    append(line, used, tail, tailLength);
    return used;
}

void show(Progress& progress, std::uint64_t now) {
    char line[kMaxLine];
    const std::size_t length = formatLine(progress, line);
    char out[2 * kMaxLine + 2];
    std::size_t used = 0;
    out[used++] = '\r';
    append(out, used, line, length);
    // Spaces over what is left of a longer line before, then back to its end.
    for (std::size_t i = length; i < progress.shownLength; ++i) {
        out[used++] = ' ';
    }
    const std::size_t shown = length > progress.shownLength ? length : progress.shownLength;
    columnsToClear = static_cast<std::sig_atomic_t>(shown);
    writeLine(out, used);
    progress.shownLength = shown;
    progress.shownAtMs = now;
    progress.everShown = true;
}

} // namespace

void beginProgress(Progress& progress, std::size_t total) {
    progress = Progress{};
    progress.total = total;
    std::size_t width = 0;
    progress.on = stderrIsTerminal(width);
    progress.width = width;
}

void startClipProgress(Progress& progress, std::size_t index, const char* clip, std::FILE* file) {
    if (!progress.on) {
        return;
    }
    progress.index = index;
    progress.clip = clip;
    progress.size = sizeOf(file);
    progress.read = 0;
    showProgressIfDue(progress);
}

void showProgressIfDue(Progress& progress) {
    const std::uint64_t now = nowMs();
    if (!progress.everShown || now - progress.shownAtMs >= kIntervalMs) {
        show(progress, now);
    }
}

void clearProgress(Progress& progress) {
    if (!progress.on || progress.shownLength == 0) {
        return;
    }
    char out[kMaxLine + 2];
    std::size_t used = 0;
    out[used++] = '\r';
    for (std::size_t i = 0; i < progress.shownLength; ++i) {
        out[used++] = ' ';
    }
    out[used++] = '\r';
    writeLine(out, used);
    progress.shownLength = 0;
    columnsToClear = 0;
}

void clearProgressOnStop() {
    static const char kSpaces[] =
        "                                                                ";
    const auto columns = static_cast<std::size_t>(columnsToClear);
    if (columns == 0) {
        return;
    }
    writeStandardError("\r", 1);
    for (std::size_t left = columns; left > 0;) {
        const std::size_t piece = left < sizeof kSpaces - 1 ? left : sizeof kSpaces - 1;
        writeStandardError(kSpaces, piece);
        left -= piece;
    }
    writeStandardError("\r", 1);
}

} // namespace datesrt
