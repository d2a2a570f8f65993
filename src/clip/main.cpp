// datesrt-clip CLIP...: writes the recording date and time that an AVCHD camcorder stores in
// every frame of a clip as SRT subtitles, "<clip>.srt" in the current directory, for clips
// whose playlist is gone. One line a clip on standard output; a clip that fails is named on
// standard error, and the others are still done.
#include <cstdio>
#include <cstring>

#include "clip/clip_srt.hpp"
#include "clip/ts_scan.hpp"
#include "subtitle/recording_clock.hpp"
#include "subtitle/text_format.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#ifndef DATESRT_VERSION
#error "DATESRT_VERSION must give the program's version"
#endif

namespace datesrt {

namespace {

constexpr char kUsage[] = "Usage: datesrt-clip CLIP...";
constexpr const char* kHelp[] = {
    kUsage,
    "Writes the recording date and time that an AVCHD camcorder stores in each frame of a clip",
    "(.MTS, .m2ts) as SRT subtitles: the clip's name without its extension plus .srt, in the",
    "current directory. One line per clip; a clip that fails is named on standard error, the",
    "others are still written, and the status is 1.",
    "",
    "  --help     show this help and exit",
    "  --version  show the version and exit",
};

// Bytes of the clip read at a time: fread hands them over without stdio's own buffer. The size
// cat reads in: the buffer stays in the processor's L2 cache between the kernel's copy into it
// and the look at each packet's header (512 KiB was 6 % slower on a 1 GB clip).
constexpr std::size_t kReadBufferSize = std::size_t{128} * 1024;
std::uint8_t readBuffer[kReadBufferSize];
ClipScan scan;

// The longest name of a clip's file: a file name has at most 255 bytes on the usual systems.
constexpr std::size_t kMaxSrtName = 300;

void say(std::FILE* stream, const char* text) {
    std::fputs(text, stream);
}

void endLine(std::FILE* stream) {
    std::fwrite(kLineEnd, 1, kLineEndLength, stream);
}

void failClip(const char* clip, const char* why) {
    say(stderr, clip);
    say(stderr, ": ");
    say(stderr, why);
    endLine(stderr);
}

// The clip's name without its directories.
const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
#ifdef _WIN32
        const bool separator = *p == '/' || *p == '\\' || *p == ':';
#else
        const bool separator = *p == '/';
#endif
        if (separator) {
            base = p + 1;
        }
    }
    return base;
}

// "<base name without its extension>.srt"; false when that is too long or empty. A leading dot
// starts the name, not an extension.
bool srtNameOf(const char* clip, char (&name)[kMaxSrtName]) {
    const char* base = baseName(clip);
    std::size_t length = std::strlen(base);
    const char* dot = std::strrchr(base, '.');
    if (dot != nullptr && dot != base) {
        length = static_cast<std::size_t>(dot - base);
    }
    if (length == 0 || length + 5 > sizeof name) {
        return false;
    }
    std::memcpy(name, base, length);
    std::memcpy(name + length, ".srt", 5);
    return true;
}

// "00010.MTS: 187 bytes skipped to find the next packet": bytes of a damaged or joined clip
// that were no transport packet in step, before its first packet or where packets lost it.
void reportSkipped(const char* clip, std::uint64_t skipped) {
    char count[64];
    std::snprintf(count, sizeof count, ": %llu byte%s skipped to find the next packet",
                  static_cast<unsigned long long>(skipped), skipped == 1 ? "" : "s");
    say(stderr, clip);
    say(stderr, count);
    endLine(stderr);
}

// Reads the whole clip through the scan; the failure's text, or nullptr.
const char* scanClip(const char* clip) {
    std::FILE* file = std::fopen(clip, "rb");
    if (file == nullptr) {
        return "cannot open";
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    beginClipScan(scan);
    std::size_t got = 0;
    // A clip refused on its first bytes is read no further.
    while ((got = std::fread(readBuffer, 1, kReadBufferSize, file)) > 0 &&
           feedClip(scan, readBuffer, got)) {
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        return "cannot read";
    }
    const ClipFailure failure = finishClipScan(scan);
    if (failure != ClipFailure::NotTransportStream && scan.skipped > 0) {
        reportSkipped(clip, scan.skipped);
    }
    switch (failure) {
    case ClipFailure::None:
        return nullptr;
    case ClipFailure::NotTransportStream:
        return "not a transport stream";
    case ClipFailure::NoVideo:
        return "no H.264 stream";
    case ClipFailure::NoDate:
        return "no recording date in it";
    case ClipFailure::ScratchFile:
        return "cannot write a scratch file in the current directory";
    }
    return "cannot read";
}

// "00010.MTS -> 00010.srt: 2021/01/17 17:33:17 to 17:33:19, 3 cues": the last cue's date is
// left out when it is the first one's.
void reportClip(const char* clip, const char* srtName, const ClipSrtSummary& summary) {
    char first[kDateTimeBufferSize + 1];
    first[formatDateTime(summary.first, first)] = '\0';
    char last[kDateTimeBufferSize + 1];
    last[formatDateTime(summary.last, last)] = '\0';
    const char* lastShown = last;
    const char* space = std::strchr(last, ' ');
    if (space != nullptr &&
        std::strncmp(first, last, static_cast<std::size_t>(space - last) + 1) == 0) {
        lastShown = space + 1;
    }
    char count[32];
    std::snprintf(count, sizeof count, ", %llu cue%s",
                  static_cast<unsigned long long>(summary.cues), summary.cues == 1 ? "" : "s");
    say(stdout, clip);
    say(stdout, " -> ");
    say(stdout, srtName);
    say(stdout, ": ");
    say(stdout, first);
    say(stdout, " to ");
    say(stdout, lastShown);
    say(stdout, count);
    endLine(stdout);
}

bool processClip(const char* clip) {
    char srtName[kMaxSrtName];
    if (!srtNameOf(clip, srtName)) {
        failClip(clip, "no subtitle file name can be made of its name");
        return false;
    }
    const char* failure = scanClip(clip);
    if (failure != nullptr) {
        releaseClipScan(scan);
        failClip(clip, failure);
        return false;
    }
    ClipSrtSummary summary;
    const bool written = writeClipSrt(scan.frames, srtName, summary);
    releaseClipScan(scan);
    if (!written) {
        say(stderr, clip);
        say(stderr, ": cannot write ");
        say(stderr, srtName);
        endLine(stderr);
        return false;
    }
    reportClip(clip, srtName, summary);
    return true;
}

void printLines(std::FILE* stream, const char* const* lines, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        say(stream, lines[i]);
        endLine(stream);
    }
}

// The options come before any clip is read: --help and --version print and end the run.
// Returns -1 to go on with the clips, else the status to end with.
int readOptions(int argc, char** argv) {
    if (argc < 2) {
        say(stderr, kUsage);
        endLine(stderr);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' || arg[1] == '\0') {
            continue;
        }
        if (std::strcmp(arg, "--help") == 0) {
            printLines(stdout, kHelp, sizeof kHelp / sizeof kHelp[0]);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            say(stdout, "datesrt-clip " DATESRT_VERSION);
            endLine(stdout);
            return 0;
        }
        say(stderr, "datesrt-clip: unknown option ");
        say(stderr, arg);
        endLine(stderr);
        say(stderr, kUsage);
        endLine(stderr);
        return 1;
    }
    return -1;
}

int runClips(int argc, char** argv) {
#ifdef _WIN32
    // Text-mode streams would turn the CR LF written here into CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const int status = readOptions(argc, argv);
    if (status >= 0) {
        return status;
    }
    bool allWritten = true;
    for (int i = 1; i < argc; ++i) {
        allWritten = processClip(argv[i]) && allWritten;
        // Each clip's line goes out as it is done.
        std::fflush(stdout);
    }
    return allWritten ? 0 : 1;
}

} // namespace

} // namespace datesrt

int main(int argc, char** argv) {
    return datesrt::runClips(argc, argv);
}
