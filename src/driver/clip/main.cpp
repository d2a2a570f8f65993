// datesrt-clip [-o DIR] [--force] CLIP-OR-FOLDER...: writes the recording date and time that
// an AVCHD camcorder stores in every frame of a clip as SRT subtitles, "<clip>.srt" beside the
// clip (or in DIR), for clips whose playlist is gone. One line a clip on standard output; a clip
// that fails is named on standard error, and the others are still done.
#include <cstdio>
#include <cstring>

#include "clip/ts_scan.hpp"
#include "cues/recording_clock.hpp"
#include "dates/camera_zone.hpp"
#include "dates/date_format.hpp"
#include "dates/date_shift.hpp"
#include "driver/clip/args.hpp"
#include "driver/clip/name_text.hpp"
#include "driver/clip/progress.hpp"
#include "driver/clip/srt_output.hpp"
#include "dv/dv_reader.hpp"
#include "files/destinations.hpp"
#include "files/input_file.hpp"
#include "files/safe_write.hpp"
#include "files/scratch_file.hpp"
#include "files/walk.hpp"
#include "names/device_names.hpp"
#include "output/binary_mode.hpp"
#include "output/console_stream.hpp"
#include "output/text_format.hpp"
#include "timeline/timeline.hpp"

#ifndef DATESRT_VERSION
#error "DATESRT_VERSION must give the program's version"
#endif

namespace datesrt {

namespace {

constexpr char kUsage[] =
    "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] [--format FORMAT] CLIP-OR-FOLDER...";
constexpr const char* kHelp[] = {
    kUsage,
    "Writes the recording date and time that an AVCHD camcorder stores in each frame of a clip",
    "(.MTS, .m2ts), or a DV or Digital8 camcorder in each DV frame (.dv, .dif, AVI, QuickTime),",
    "as SRT subtitles: the clip's name without its extension plus .srt, beside the clip (or in",
    "DIR), whatever the current folder. A clip is told by its bytes, not its name. A folder",
    "stands for every clip in it and in its folders (names ending in .mts, .m2ts, .dv, .dif, .avi",
    "or .mov in any case; names beginning with a dot and links to folders passed over, and so",
    "is an AVI or QuickTime file without DV). A damaged clip is read on past the bytes out of",
    "step, which are counted on standard error; clips joined end to end make one timeline.",
    "One line per clip written; a clip that fails is named on standard error with the reason,",
    "its earlier subtitle file stays as it was, the others are still written, and the status",
    "is 1. No file is written twice in one run. An existing file of a subtitle file's name is",
    "replaced only when it holds dates alone (an earlier run's), else kept, and its clip fails.",
    "The manual page lists every message.",
    "",
    "  -o, --output-dir DIR  write the subtitle files into DIR (it must exist), those of a folder",
    "                        given in its tree below DIR: DIR/FOLDER/.../NAME.srt",
    "  --force               replace a file of a subtitle file's name whatever it holds",
    "  --shift +H:MM[:SS]    move every date by that much, - for earlier (+1:00, +8760:00)",
    "  --format FORMAT       the cue text, %Y/%m/%d %H:%M:%S unless given; also %y %I %p, %b %B",
    "                        %a %A (English), %z the camera's zone, %n a second line, %% a %",
    "  --                    the arguments after it are clips, even those beginning with -",
    "  --help                show this help and exit",
    "  --version             show the version and exit",
};

// Bytes of the clip read at a time: fread hands them over without stdio's own buffer. The size
// cat reads in, so that the buffer stays in the processor's L2 cache between the kernel's copy
// into it and the look at each packet's header. The buffer starts on a page, as the page cache's
// pages do, and each read is whole pages, so that the kernel copies between addresses in step.
constexpr std::size_t kReadBufferSize = std::size_t{128} * 1024;
constexpr std::size_t kPage = 4096;
alignas(kPage) std::uint8_t readBuffer[kReadBufferSize];
// The clip's reader hands its frames to the timeline, which hands its cue records to the writer.
ClipScan scan;
ScanBuffers scanBuffers;
Timeline timeline;
TimelineBuffers timelineBuffers;
Progress progress;
DateDisplay display;

void say(OutStream& stream, const char* text) {
    putText(stream, text);
}

// A name as the console shows it (driver/clip/name_text.hpp).
void sayName(OutStream& stream, const char* name) {
    char chunk[256];
    std::size_t used = 0;
    for (const char* p = name; *p != '\0';) {
        const NamePiece piece = nextNamePiece(p);
        if (used + kMaxNameByteText > sizeof chunk) {
            put(stream, chunk, used);
            used = 0;
        }
        used += putNamePiece(chunk + used, p, piece);
        p += piece.bytes;
    }
    put(stream, chunk, used);
}

// Each line goes out as it ends, as a terminal's would: the progress line, written between them
// on standard error, and the other stream's lines keep their places.
void endLine(OutStream& stream) {
    putLineEnd(stream);
    flushOutStream(stream);
}

// Said of a clip or a folder argument whose path, or its subtitle file's, does not fit.
constexpr const char kPathTooLong[] = "path too long (4095 bytes at most)";

void failClip(const char* clip, const char* why) {
    clearProgress(progress);
    sayName(standardError(), clip);
    say(standardError(), ": ");
    say(standardError(), why);
    endLine(standardError());
}

// "CLIP: cannot write NAME.srt", "CLIP: NAME.srt is read-only, not replaced".
void failSrt(const char* clip, const char* before, const char* srtName, const char* after) {
    clearProgress(progress);
    sayName(standardError(), clip);
    say(standardError(), before);
    sayName(standardError(), srtName);
    say(standardError(), after);
    endLine(standardError());
}

// The clip's name without its directories.
const char* baseName(const char* path) {
    return path + folderPartLength(path);
}

// "00010.MTS: 187 bytes skipped to find the next packet": bytes of a damaged or joined clip
// that were no transport packet in step, before its first packet or where packets lost it.
void reportSkipped(const char* clip, std::uint64_t skipped) {
    char count[64];
    std::snprintf(count, sizeof count, ": %llu byte%s skipped to find the next packet",
                  static_cast<unsigned long long>(skipped), skipped == 1 ? "" : "s");
    clearProgress(progress);
    sayName(standardError(), clip);
    say(standardError(), count);
    endLine(standardError());
}

constexpr char kNoScratchFile[] = "cannot write a scratch file beside its subtitle file";

// The timeline's scratch file, in the folder of the clip's subtitle file.
std::FILE* makeScratchFile(void* folder) {
    return createScratchFile(static_cast<const OutputFolder*>(folder));
}

// ---------------------------------------------------------------------------------------------
// DV: raw DV, AVI and QuickTime files, told by their first bytes, read by the DV reader, whose
// frames go into the same runs as a transport stream's.

DvReader dvReader;

// Reads for the DV reader; `progress` false while the file is only looked at.
struct DvInput {
    std::FILE* file = nullptr;
    bool progress = false;
};

bool readDvInput(void* context, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    const DvInput& input = *static_cast<const DvInput*>(context);
    if (!readInputAt(input.file, pos, out, size)) {
        return false;
    }
    if (input.progress) {
        advanceProgress(progress, size);
    }
    return true;
}

// Each DV frame to the frame sink as a frame record, its start as its PTS (and its decode time:
// DV has no reordering), its zone from the date pack's PC1; the last cue ends where the frame
// after the last would start.
void takeDvFrame(void* context, const DvFrame& frame) {
    const FrameSink& sink = *static_cast<const FrameSink*>(context);
    FrameRecord record;
    record.pts = frame.start;
    record.dts = frame.start;
    record.clock = frame.date.clock;
    record.dated = frame.date.dated;
    record.zone = frame.date.dated ? packZone(zoneOfDvDatePack(frame.date.zone)) : 0;
    sink.frame(sink.context, record);
    sink.nextStart(sink.context, frame.end);
}

// The container the clip's first bytes say: DV in one, or Unknown for anything else (a
// transport stream, which its own reader takes).
DvContainer containerOfClip(std::FILE* file) {
    std::uint8_t start[kDvSniff];
    const std::uint64_t size = inputSize(file);
    const std::uint32_t length = size < kDvSniff ? static_cast<std::uint32_t>(size) : kDvSniff;
    const bool read = length > 0 && readInputAt(file, 0, start, length);
    // Windows' read at an offset moves the file's position: a transport stream is read from its
    // start.
    std::rewind(file);
    return read ? dvContainerOf(ByteView{start, length}) : DvContainer::Unknown;
}

// Reads the whole DV file into the timeline; the failure's text, or nullptr.
const char* scanDv(std::FILE* file, const char* clip, std::size_t index) {
    startClipProgress(progress, index, clip, file);
    DvInput input{file, true};
    const DvSource source{&input, readDvInput, inputSize(file)};
    FrameSink frames = timelineSink(timeline);
    const DvResult result = readDv(dvReader, source, DvFrameSink{&frames, takeDvFrame});
    const bool stored = finishTimeline(timeline);
    switch (result.failure) {
    case DvFailure::None:
        return stored ? nullptr : kNoScratchFile;
    case DvFailure::NotDv:
        return "no DV video in it";
    case DvFailure::NoFrame:
        return "no whole DV frame in it";
    case DvFailure::NoDate:
        return "no recording date in it";
    case DvFailure::Read:
        break;
    }
    return "cannot read";
}

// Reads the whole clip through the scan into the timeline; the failure's text, or nullptr.
const char* scanClip(std::FILE* file, const char* clip, std::size_t index) {
    std::setvbuf(file, nullptr, _IONBF, 0);
    startClipProgress(progress, index, clip, file);
    beginClipScan(scan, scanBuffers, timelineSink(timeline));
    std::size_t got = 0;
    // A movie playlist ("MPLS0100", a card's .MPL) given by mistake is named as one.
    bool playlist = false;
    bool first = true;
    // A clip refused on its first bytes is read no further.
    while ((got = std::fread(readBuffer, 1, kReadBufferSize, file)) > 0) {
        if (first) {
            playlist = got >= 4 && std::memcmp(readBuffer, "MPLS", 4) == 0;
            first = false;
        }
        if (!feedClip(scan, readBuffer, got)) {
            break;
        }
        advanceProgress(progress, got);
    }
    const bool readError = std::ferror(file) != 0;
    if (readError) {
        return "cannot read";
    }
    const ClipFailure failure = finishClipScan(scan);
    if (failure != ClipFailure::NotTransportStream && scan.skipped > 0) {
        reportSkipped(clip, scan.skipped);
    }
    switch (failure) {
    case ClipFailure::None:
        return finishTimeline(timeline) ? nullptr : kNoScratchFile;
    case ClipFailure::NotTransportStream:
        return playlist ? "a playlist, not a clip: datesrt reads those" : "not a transport stream";
    case ClipFailure::NoVideo:
        return "no H.264 stream";
    case ClipFailure::NoDate:
        return "no recording date in it";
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
    clearProgress(progress);
    sayName(standardOutput(), clip);
    say(standardOutput(), " -> ");
    sayName(standardOutput(), srtName);
    say(standardOutput(), ": ");
    say(standardOutput(), first);
    say(standardOutput(), " to ");
    say(standardOutput(), lastShown);
    say(standardOutput(), count);
    endLine(standardOutput());
}

// What the run knows between its clips.
struct Run {
    const char* outputDir = nullptr;
    bool force = false; // --force
    ClipList clips;
    WrittenFiles written;
};

// Before the clip is read: its file would be one that this run wrote (naming the clip that
// wrote it), or its folder takes no new files; else the folder is opened, and held until the
// file is in place. False, with the line said, when so.
bool destinationFree(const Run& run, const char* clip, const char* destination,
                     OutputFolder& held) {
    std::size_t earlier = 0;
    if (writtenEarlier(run.written, destination, earlier)) {
        clearProgress(progress);
        sayName(standardError(), clip);
        say(standardError(), ": ");
        sayName(standardError(), destination);
        say(standardError(), " was written for ");
        sayName(standardError(), clipName(run.clips, earlier));
        say(standardError(), " in this run, not again");
        endLine(standardError());
        return false;
    }
    char folder[kPathRoom];
    folderOf(destination, folder);
    // Below -o's folder, the folders of the clip's path below its folder argument, made now.
    const bool made =
        run.outputDir == nullptr || makeFoldersOf(destination, std::strlen(run.outputDir));
    if (!made || !folderTakesFiles(folder) || !openOutputFolder(held, folder)) {
        failClip(clip,
                 run.outputDir != nullptr
                     ? "cannot write in the folder of -o"
                     : "cannot write in its folder; -o DIR writes the subtitle files into DIR");
        return false;
    }
    return true;
}

// The clip's file while it is processed: closed when processClip returns, whichever way.
struct ClipFile {
    std::FILE* file = nullptr;
    explicit ClipFile(std::FILE* opened) : file(opened) {}
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;
    ~ClipFile() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// The subtitle file is made before the clip is read, so that a clip that cannot have one is not
// read in vain; its reasons come before any about the clip's contents.
bool processClip(Run& run, std::size_t index, bool& passedOver) {
    const char* clip = clipName(run.clips, index);
    char srtName[kPathRoom];
    switch (destinationOf(clip, clipBelow(run.clips, index), run.outputDir, srtName)) {
    case Destination::Made:
        break;
    case Destination::NoName:
        failClip(clip, "no subtitle file name can be made of its name");
        return false;
    case Destination::TooLong:
        failClip(clip, kPathTooLong);
        return false;
    }
    // Windows would open the device (a COM port waits for ever); refused on every system alike.
    if (isWindowsDeviceName(baseName(clip))) {
        failClip(clip, "a Windows device name");
        return false;
    }
    const ClipFile opened{std::fopen(clip, "rb")};
    std::FILE* const file = opened.file;
    if (file == nullptr) {
        failClip(clip, "cannot open");
        return false;
    }
    // An AVI or QuickTime file without DV video (a phone's, a camera's MP4) found in a folder
    // is not a clip of this run; named by the arguments, it fails.
    const DvContainer container = containerOfClip(file);
    if (container == DvContainer::Avi || container == DvContainer::QuickTime) {
        DvInput input{file, false};
        const DvSource source{&input, readDvInput, inputSize(file)};
        const DvFailure probe = probeDv(dvReader, source).failure;
        if (probe == DvFailure::NotDv && foundInFolder(run.clips, index)) {
            clearProgress(progress);
            sayName(standardError(), clip);
            say(standardError(), ": no DV video in it, passed over");
            endLine(standardError());
            passedOver = true;
            return true;
        }
        if (probe != DvFailure::None) {
            failClip(clip, probe == DvFailure::NotDv ? "no DV video in it" : "cannot read");
            return false;
        }
    }
    // x.srt would be replaced by its own subtitles (x.SRT too, on Windows).
    if (isOpenFile(file, srtName)) {
        failClip(clip, "it would be its own subtitle file");
        return false;
    }
    // Nor may it replace another clip of the run, by the identities gathered before any file
    // was written (a link there is replaced itself, and is no clip).
    FileId destinationId;
    if (nameIdOf(srtName, destinationId) && isListedClip(run.clips, destinationId)) {
        failSrt(clip, ": ", srtName, " is a clip of this run, not replaced");
        return false;
    }
    OutputFolder folder;
    if (!destinationFree(run, clip, srtName, folder)) {
        return false;
    }
    OutputFile output;
    switch (createOutput(output, folder, srtName, run.force)) {
    case OutputFailure::None:
        break;
    case OutputFailure::ReadOnly:
        failSrt(clip, ": ", srtName, " is read-only, not replaced");
        return false;
    case OutputFailure::NotDatesAlone:
        failSrt(clip, ": ", srtName, " is not a file of dates, not replaced; --force replaces it");
        return false;
    case OutputFailure::DeviceName:
        failSrt(clip, ": ", srtName, " is a Windows device name");
        return false;
    case OutputFailure::CannotCreate:
        failSrt(clip, ": cannot write ", srtName, "");
        return false;
    }
    // A long clip's runs wait in a scratch file beside its subtitle file: a folder this run has
    // found takes files, which the current one need not (a run started in a folder of another
    // user's, or on a card mounted read-only, with -o).
    beginTimeline(timeline, timelineBuffers, ScratchMaker{makeScratchFile, &folder});
    const char* failure = container == DvContainer::Unknown ? scanClip(file, clip, index + 1)
                                                            : scanDv(file, clip, index + 1);
    if (failure != nullptr) {
        releaseTimeline(timeline);
        failClip(clip, failure);
        return false;
    }
    // Whatever can fail the clip is done before its file is put in place.
    FileId id;
    if (!outputFileId(output, id)) {
        releaseTimeline(timeline);
        failSrt(clip, ": cannot write ", srtName, "");
        return false;
    }
    if (!reserveWritten(run.written)) {
        releaseTimeline(timeline);
        failClip(clip, "out of memory");
        return false;
    }
    ClipSrtSummary summary;
    const bool written = writeClipSrt(timeline, output, display, summary);
    releaseTimeline(timeline);
    if (!written && summary.outOfYears) {
        failClip(clip, "--shift takes its dates out of the years 0000 to 9999");
        return false;
    }
    if (!written) {
        failSrt(clip, ": cannot write ", srtName, "");
        return false;
    }
    noteWritten(run.written, id, index);
    reportClip(clip, srtName, summary);
    return true;
}

// Sends on what standard output holds; false when it, or an earlier write, failed. The loss is
// said once, on standard error.
bool flushStandardOutput() {
    static bool said = false;
    OutStream& out = standardOutput();
    flushOutStream(out);
    const bool flushed = !out.failed && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!flushed && !said) {
        clearProgress(progress);
        say(standardError(), "datesrt-clip: cannot write to standard output");
        endLine(standardError());
        said = true;
    }
    return flushed;
}

void printLines(OutStream& stream, const char* const* lines, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        say(stream, lines[i]);
        endLine(stream);
    }
}

void usageFailure(const char* what, const char* arg) {
    say(standardError(), "datesrt-clip: ");
    say(standardError(), what);
    sayName(standardError(), arg);
    endLine(standardError());
    say(standardError(), kUsage);
    endLine(standardError());
}

void valueFailure(const char* option, const char* value, const char* why, const char* more) {
    say(standardError(), "datesrt-clip: ");
    say(standardError(), option);
    say(standardError(), " ");
    sayName(standardError(), value);
    say(standardError(), ": ");
    say(standardError(), why);
    sayName(standardError(), more);
    endLine(standardError());
}

// Why a format was refused.
const char* formatFaultText(FormatFault fault) {
    switch (fault) {
    case FormatFault::None:
    case FormatFault::UnknownField:
        break;
    case FormatFault::ControlByte:
        return "a control character, which would break the cue";
    case FormatFault::EmptyLine:
        return "a line of it could be empty, which would end the cue (%n at an end, %n%n, %z "
               "alone)";
    case FormatFault::TooLong:
        return "it could give more than 200 bytes";
    }
    return "unknown field ";
}

// --shift and --format, read into `display`; false, the fault said, when one is refused.
bool readDisplay(const ClipArgs& args) {
    display = defaultDisplay();
    if (args.shift != nullptr && !parseShift(args.shift, display.shift)) {
        valueFailure("--shift", args.shift,
                     "not a shift; write +H:MM or +H:MM:SS, or -H:MM for earlier", "");
        return false;
    }
    if (args.format == nullptr) {
        return true;
    }
    const FormatRead read = readDateFormat(args.format, display.format);
    if (read.fault == FormatFault::None) {
        return true;
    }
    // The unknown field as it was written: "%q", or "%" alone at the end.
    char field[3] = {'%', args.format[read.at + 1], '\0'};
    valueFailure("--format", args.format, formatFaultText(read.fault),
                 read.fault == FormatFault::UnknownField ? field : "");
    return false;
}

// The options, read before any clip: --help and --version print and end the run. Returns -1 to
// go on with the clips, else the status to end with.
int readOptions(int argc, char** argv, ClipArgs& args) {
    args = readClipArgs(argc, argv);
    switch (args.outcome) {
    case ArgsOutcome::Run:
        break;
    case ArgsOutcome::Help:
        printLines(standardOutput(), kHelp, sizeof kHelp / sizeof kHelp[0]);
        return 0;
    case ArgsOutcome::Version:
        say(standardOutput(), "datesrt-clip " DATESRT_VERSION);
        endLine(standardOutput());
        return 0;
    case ArgsOutcome::NoClip:
        say(standardError(), kUsage);
        endLine(standardError());
        return 1;
    case ArgsOutcome::UnknownOption:
        usageFailure("unknown option ", args.badArg);
        return 1;
    case ArgsOutcome::MissingFolder:
        usageFailure("no folder after ", args.badArg);
        return 1;
    case ArgsOutcome::MissingValue:
        usageFailure("no value after ", args.badArg);
        return 1;
    }
    if (!readDisplay(args)) {
        return 1;
    }
    if (args.outputDir != nullptr && !isFolder(args.outputDir)) {
        say(standardError(), "datesrt-clip: -o ");
        sayName(standardError(), args.outputDir);
        say(standardError(), ": no such folder");
        endLine(standardError());
        return 1;
    }
    return -1;
}

void sayRepeated(const char* clip, const char* earlier) {
    sayName(standardError(), clip);
    say(standardError(), ": the same clip as ");
    sayName(standardError(), earlier);
    say(standardError(), ", read once");
    endLine(standardError());
}

void sayPassedOver(const char* name) {
    sayName(standardError(), name);
    say(standardError(), ": not a regular file, passed over");
    endLine(standardError());
}

// Every clip of the arguments into the run's list; false when one of them failed already (a
// folder without clips, or one that could not be read).
bool gatherClips(Run& run, int first, int argc, char** argv) {
    bool allFound = true;
    for (int i = first; i < argc; ++i) {
        const char* arg = argv[i];
        if (isFolder(arg)) {
            const FolderResult folder = addFolder(run.clips, arg, sayRepeated, sayPassedOver);
            if (folder.noMemory) {
                failClip(arg, "out of memory");
                return false;
            }
            if (folder.tooLong) {
                failClip(arg, kPathTooLong);
                allFound = false;
            } else if (folder.unreadable) {
                failClip(arg, "cannot read all of its folders");
                allFound = false;
            } else if (folder.found == 0) {
                failClip(arg, "no clips in it");
                allFound = false;
            }
            continue;
        }
        std::size_t earlier = 0;
        switch (addClip(run.clips, arg, earlier)) {
        case AddResult::Added:
            break;
        case AddResult::AlreadyListed:
            sayRepeated(arg, clipName(run.clips, earlier));
            break;
        case AddResult::NoMemory:
            failClip(arg, "out of memory");
            return false;
        }
    }
    return allFound;
}

// "50 clips: 47 written, 1 failed, 2 passed over": files passed over are said only when there
// are some.
void reportRun(std::size_t clips, std::size_t written, std::size_t passed) {
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%llu clips: %llu written, %llu failed",
                                     static_cast<unsigned long long>(clips),
                                     static_cast<unsigned long long>(written),
                                     static_cast<unsigned long long>(clips - written - passed));
    if (passed > 0 && length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                      ", %llu passed over", static_cast<unsigned long long>(passed));
    }
    say(standardError(), line);
    endLine(standardError());
}

int runClips(int argc, char** argv) {
    // Before anything is written: the progress line goes to standard error unbuffered too.
    setBinaryMode(stdout);
    setBinaryMode(stderr);
    removeOutputOnSignals(clearProgressOnStop);
    ClipArgs args;
    int status = readOptions(argc, argv, args);
    if (status < 0) {
        Run run;
        run.outputDir = args.outputDir;
        run.force = args.force;
        status = gatherClips(run, args.firstClip, argc, argv) ? 0 : 1;
        indexClips(run.clips);
        beginProgress(progress, run.clips.count);
        std::size_t written = 0;
        std::size_t passed = 0;
        for (std::size_t i = 0; i < run.clips.count; ++i) {
            bool passedOver = false;
            if (processClip(run, i, passedOver)) {
                ++(passedOver ? passed : written);
            } else {
                status = 1;
            }
            // Each clip's line goes out as it is done, in the order of the clips when both streams
            // go to one pipe (Windows' C runtime buffers standard error there).
            std::fflush(stderr);
            if (!flushStandardOutput()) {
                status = 1;
            }
        }
        clearProgress(progress);
        if (run.clips.count > 1) {
            reportRun(run.clips.count, written, passed);
        }
        releaseWritten(run.written);
        releaseClipList(run.clips);
    }
    // A line lost is a failure, on either stream.
    if (!flushStandardOutput() || standardError().failed || std::ferror(stderr) != 0) {
        status = 1;
    }
    return status;
}

} // namespace

} // namespace datesrt

int main(int argc, char** argv) {
    return datesrt::runClips(argc, argv);
}
