/*
 * Tells a file's container from its first bytes and runs the reader for it, which passes frames to
 * the caller's sink as it goes. The raw and AVI readers share one window on the source, date each
 * frame with readFrame and count it with handFrame. Those counts and the window's failed flag then
 * decide the outcome in readDv, so a caller may already have received frames when a failure comes
 * back.
 */
#include "dv/dv_reader.hpp"

#include "dv/dv_frames.hpp"

namespace datesrt {

namespace {

std::uint8_t lowerAscii(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

// The first six blocks of a DIF frame in their places: the header, two subcode blocks and
// three VAUX blocks, all of sequence 0, numbered from 0 within their sections.
bool isDifStart(ByteView start) {
    if (!contains(start, 0, kDvSniff)) {
        return false;
    }
    constexpr std::uint8_t kSections[6] = {DifSection::kHeader,  DifSection::kSubcode,
                                           DifSection::kSubcode, DifSection::kVaux,
                                           DifSection::kVaux,    DifSection::kVaux};
    constexpr std::uint8_t kNumbers[6] = {0, 0, 1, 0, 1, 2};
    for (std::uint32_t b = 0; b < 6; ++b) {
        const ByteOffset block = b * DifLayout::kBlock;
        std::uint8_t id0 = 0;
        std::uint8_t id1 = 0;
        std::uint8_t id2 = 0;
        // Of the second ID byte only the top four bits, the sequence number, must be 0: 0x07
        // passes and 0x17 does not.
        if (!readU8(start, block + DifLayout::kId0, id0) ||
            !readU8(start, block + DifLayout::kId1, id1) ||
            !readU8(start, block + DifLayout::kId2, id2) || difSection(id0) != kSections[b] ||
            (id1 >> 4) != 0 || id2 != kNumbers[b]) {
            return false;
        }
    }
    return true;
}

// A QuickTime file begins with one of the atoms that stand at a movie file's top.
bool isQuickTimeStart(ByteView start) {
    if (!contains(start, 0, 8)) {
        return false;
    }
    // An atom begins with a 32-bit size, so its type is compared at bytes 4 to 7.
    constexpr const char* kTopAtoms[] = {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"};
    for (const char* atom : kTopAtoms) {
        if (bytesEqual(start, 4, atom, 4)) {
            return true;
        }
    }
    return false;
}

} // namespace

DvContainer dvContainerOf(ByteView start) {
    // The RIFF size at bytes 4 to 7 is not tested, since an unfinished capture can leave it 0.
    if (contains(start, 0, 12) && bytesEqual(start, 0, "RIFF", 4) &&
        bytesEqual(start, 8, "AVI ", 4)) {
        return DvContainer::Avi;
    }
    if (isDifStart(start)) {
        return DvContainer::Dif;
    }
    if (isQuickTimeStart(start)) {
        return DvContainer::QuickTime;
    }
    return DvContainer::Unknown;
}

bool isDvCodec(const std::uint8_t (&code)[4]) {
    // DV25 of both systems under the names capture cards, Microsoft's, Apple's and Panasonic's
    // codecs give it.
    constexpr const char* kCodecs[] = {"dvsd", "dvsl", "dv25", "dvc ", "dvcp", "dvpp", "cdvc",
                                       "dvcs", "dvis", "pdvc", "dvhd", "dv50", "dv5n", "dv5p"};
    for (const char* codec : kCodecs) {
        // Only the file's code is lowered, so a table entry must be in lower case to match: "DVSD"
        // finds "dvsd". The space in "dvc " counts as a character.
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i) {
            same = same && lowerAscii(code[i]) == static_cast<std::uint8_t>(codec[i]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

DvTicks systemFrameTicks(std::uint32_t sequences, DvTicks before) {
    if (sequences == DifLayout::kSequences625) {
        return kFrameTicks625;
    }
    if (sequences == DifLayout::kSequences525) {
        return kFrameTicks525;
    }
    // A dropped frame amid 625/50 frames thus keeps their length and later frames stay in time;
    // `before` is 0 when no frame has been timed yet.
    return before > 0 ? before : kFrameTicks525;
}

bool readFrame(DvRun& run, std::uint64_t pos, std::uint64_t size, DvFrameDate& date,
               std::uint32_t& sequences) {
    date = DvFrameDate{};
    sequences = 0;
    DvWindow& window = run.reader.window;
    ByteView view;
    ByteOffset at = 0;
    if (size >= DifLayout::kBlock && windowBytes(window, pos, DifLayout::kBlock, view, at)) {
        sequences = difFrameSequences(view, at);
        // The sequences whose pack areas the frame's bytes hold.
        std::uint32_t present = 0;
        if (size >= DifLayout::kPackArea) {
            // A sequence counts once its first 480 bytes are there: 12,480 bytes give 2, 12,479
            // give 1. The size test above keeps the subtraction from wrapping, and a bad header's
            // 0 sequences cap the result at 0.
            const std::uint64_t whole = (size - DifLayout::kPackArea) / DifLayout::kSequence + 1;
            present = whole < sequences ? static_cast<std::uint32_t>(whole) : sequences;
        }
        // Asks for no more than the last pack area's end, 108,480 of a 525/60 frame's 120,000
        // bytes. With `present` at 0 the product would wrap, hence the test before it.
        if (present > 0 &&
            windowBytes(window, pos, (present - 1) * DifLayout::kSequence + DifLayout::kPackArea,
                        view, at)) {
            date = readFrameDate(view, at, present, run.reader.tallies);
        }
    }
    // A dropped or damaged frame still returns true, undated, so that the caller hands it on and
    // its time is not lost.
    return !window.failed;
}

void handFrame(DvRun& run, const DvFrame& frame) {
    ++run.result.frames;
    if (frame.date.dated) {
        ++run.result.datedFrames;
    }
    run.sink.take(run.sink.context, frame);
}

void readDifFrames(DvRun& run) {
    DvWindow& window = run.reader.window;
    const std::uint64_t fileSize = window.source->size;
    std::uint64_t pos = 0;
    DvTicks time = 0;
    std::uint32_t sequences = DifLayout::kSequences525;
    for (;;) {
        ByteView view;
        ByteOffset at = 0;
        // Both the end of the file and a failed source end the loop here; readDv tells them apart
        // by the window's flag.
        if (!windowBytes(window, pos, DifLayout::kBlock, view, at)) {
            return;
        }
        // A frame whose header block is damaged is taken to be of the system before it.
        const std::uint32_t own = difFrameSequences(view, at);
        if (own != 0) {
            sequences = own;
        }
        const std::uint64_t frameSize = std::uint64_t{sequences} * DifLayout::kSequence;
        // `pos` advances only by frames that fit, so it never passes the file size and the
        // subtraction cannot wrap.
        if (fileSize - pos < frameSize) {
            return; // a frame cut by the end of the file is not a frame
        }
        DvFrame frame;
        // This count is 0 for a damaged header, so the step and the timing use the carried-over
        // `sequences` instead.
        std::uint32_t ignored = 0;
        if (!readFrame(run, pos, frameSize, frame.date, ignored)) {
            return;
        }
        frame.start = time;
        frame.end = time + systemFrameTicks(sequences, 0);
        handFrame(run, frame);
        time = frame.end;
        pos += frameSize;
    }
}

DvResult readDv(DvReader& reader, const DvSource& source, const DvFrameSink& sink) {
    DvResult result;
    beginWindow(reader.window, source);
    ByteView start;
    ByteOffset at = 0;
    const std::uint64_t sniff = source.size < kDvSniff ? source.size : kDvSniff;
    if (!windowBytes(reader.window, 0, static_cast<std::size_t>(sniff), start, at)) {
        result.failure = DvFailure::Read;
        return result;
    }
    // The size tests in dvContainerOf go by this length, so a file shorter than kDvSniff is judged
    // by its own size.
    start.size = static_cast<std::uint32_t>(sniff);
    result.container = dvContainerOf(start);
    DvRun run{reader, sink, result};
    switch (result.container) {
    case DvContainer::Unknown:
        result.failure = DvFailure::NotDv;
        return result;
    case DvContainer::Dif:
        readDifFrames(run);
        break;
    case DvContainer::Avi:
        readAviFrames(run);
        break;
    case DvContainer::QuickTime:
        readQuickTimeFrames(run);
        break;
    }
    // A read failure comes first because it may have cut the counts short; no frames is tested
    // before no date, since it implies it.
    if (reader.window.failed) {
        result.failure = DvFailure::Read;
    } else if (result.failure != DvFailure::None) {
        // The container's reader has said why.
    } else if (result.frames == 0) {
        result.failure = DvFailure::NoFrame;
    } else if (result.datedFrames == 0) {
        result.failure = DvFailure::NoDate;
    }
    return result;
}

} // namespace datesrt
