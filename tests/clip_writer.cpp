/*
 * Builds synthetic camcorder clips for the tests, from encoded pictures and sound down to
 * transport stream bytes. ffmpeg supplies H.264 access units, their timestamps and AC-3 frames,
 * which are cached on disk under names made from the request. Dates are worked out per frame,
 * packed as BCD into a user data SEI message, and attached to the access units by datedFrames.
 * muxClip then interleaves video, sound and subtitle display sets in decode order, wrapping each
 * in PES headers and handing them to one Muxer, whose continuity counters and output run through
 * the whole clip. Vectors of frames, timestamps and dates are matched by index, in decode order,
 * so none of them may be reordered alone.
 */
#include "clip_writer.hpp"

#include "file_contents.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "run_program.hpp"

namespace datesrt::test {

namespace fs = std::filesystem;

namespace {

// An unregistered user data SEI payload starts with a 16-byte UUID that tells readers whose data
// follows. mdpmPayload writes these bytes first, ahead of the letters MDPM.
constexpr std::uint8_t kUuid[16] = {0x17, 0xee, 0x8c, 0x60, 0xf8, 0x4d, 0x11, 0xd9,
                                    0x8c, 0xd6, 0x08, 0x00, 0x20, 0x0c, 0x9a, 0x66};
// What is left of a 188-byte packet after its 4-byte header. The 4 bytes that a BDAV packet has in
// front come on top of the 188, so the figure holds for both packet sizes.
constexpr std::size_t kPayload = 184;

ClipBytes readAll(const fs::path& path) {
    const std::string bytes = readFile(path);
    return ClipBytes(bytes.begin(), bytes.end());
}

// Runs ffmpeg into a fresh name and renames its output into place, so that test processes
// running side by side never see half a file.
bool runFfmpeg(const fs::path& dir, std::vector<std::string> args, const fs::path& output) {
    // The process id keeps parallel test processes apart, and the temporary file lies in the same
    // folder as the output, so that the rename replaces the name in one step.
    const std::string temp = output.filename().string() + ".tmp" + std::to_string(::getpid());
    for (std::string& arg : args) {
        // Callers write @OUT@ because they can't know the temporary name. That name ends in .tmp
        // and a number, from which ffmpeg can't tell a format, so each argument list must also
        // name its format with -f.
        if (arg == "@OUT@") {
            arg = temp;
        }
    }
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"});
    const RunResult result = runCommand(dir, args);
    // A failed run leaves nothing under the final name, so a later call finds no cache entry and
    // encodes again.
    if (result.status != 0) {
        return false;
    }
    fs::rename(dir / temp, output);
    return true;
}

// Splits Annex B bytes at each access unit delimiter (NAL type 9).
std::vector<ClipBytes> splitAccessUnits(const ClipBytes& bytes) {
    std::vector<std::size_t> starts;
    // The bound leaves room for the byte after the four-byte start code, whose low five bits are
    // the NAL type. Bytes before the first delimiter belong to no unit, and a stream without
    // delimiters gives an empty list, which encodeTestVideo rejects.
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 1 &&
            (bytes[i + 4] & 0x1F) == 9) {
            starts.push_back(i);
        }
    }
    std::vector<ClipBytes> units;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // A unit ends where the next delimiter starts; the last one takes the rest of the bytes.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
        units.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

// The position of the first slice NAL's start code (00 00 00 01 or 00 00 01).
std::size_t firstSlice(const ClipBytes& unit) {
    // Types 1 and 5 are the slices of non-IDR and IDR pictures. An SEI message has to stand before
    // the first slice of its picture, so this is where muxClip inserts it.
    for (std::size_t i = 0; i + 3 < unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            const unsigned type = unit[i + 3] & 0x1F;
            if (type == 1 || type == 5) {
                // A match at i is the three-byte form; a zero just before it belongs to the
                // four-byte form. With 00 00 00 01 65 at 40 the match is at 41 and the result 40,
                // so an insertion doesn't cut the start code in two.
                return i > 0 && unit[i - 1] == 0 ? i - 1 : i;
            }
        }
    }
    throw std::runtime_error("access unit without a slice");
}

// High byte first. Bits above the low 16 are dropped without notice, so callers must keep lengths
// and numbers in range.
void appendBe16(ClipBytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A PTS or DTS field: a 4-bit prefix, 33 bits in three pieces, each with a marker bit.
void appendTimestamp(ClipBytes& out, unsigned prefix, std::uint64_t value) {
    // Timestamps wrap at 33 bits. A negative time that a caller cast to unsigned wraps correctly
    // too: -1 becomes 2^33 - 1.
    value &= (std::uint64_t{1} << 33) - 1;
    // The pieces are 3, 15 and 15 bits. For example, prefix 2 with 900000 gives 21 00 37 77 41.
    out.push_back(static_cast<std::uint8_t>(prefix << 4 | ((value >> 30) & 7) << 1 | 1));
    out.push_back(static_cast<std::uint8_t>(value >> 22));
    out.push_back(static_cast<std::uint8_t>(((value >> 15) & 0x7F) << 1 | 1));
    out.push_back(static_cast<std::uint8_t>(value >> 7));
    out.push_back(static_cast<std::uint8_t>((value & 0x7F) << 1 | 1));
}

// The CRC of MPEG sections: highest bit first, started at all ones, with no final inversion. A
// reader can therefore run it over a section including its CRC and expect 0.
std::uint32_t crc32Mpeg(const ClipBytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000) != 0 ? crc << 1 ^ 0x04C11DB7 : crc << 1;
        }
    }
    return crc;
}

// A PSI section with its CRC: table id, length, the 5 bytes of id/version/section numbers,
// the body.
ClipBytes section(std::uint8_t tableId, std::uint16_t id, const ClipBytes& body) {
    ClipBytes out{tableId};
    // The length counts everything after itself: the 5 fixed bytes, the body and the 4 CRC bytes.
    // A PAT body with one program has 4 bytes, so 13 is stored, written as B0 0D with the flag
    // bits.
    appendBe16(out, 0xB000 | static_cast<unsigned>(5 + body.size() + 4));
    appendBe16(out, id);
    // Version 0, in force now, and section 0 of a table whose last section is 0: each table here
    // fits one section.
    out.insert(out.end(), {0xC1, 0x00, 0x00});
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the section from its table id on, so it has to be taken after the body and
    // before its own bytes are appended.
    const std::uint32_t crc = crc32Mpeg(out);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    return out;
}

// Cuts data into transport packets and collects them in one buffer. Continuity is counted per PID
// over the object's lifetime, so a clip has to go through a single Muxer for its streams to read
// as unbroken.
class Muxer {
  public:
    explicit Muxer(bool bdav) : bdav_(bdav) {}

    // The bytes as packets of `pid`, the first with the unit start bit; the first packet
    // carries at most `firstPayload` bytes, stuffing fills every short packet.
    void put(std::uint16_t pid, const ClipBytes& data, std::size_t firstPayload = kPayload) {
        std::size_t pos = 0;
        bool first = true;
        // The test on first makes empty data still yield one packet. By default 400 bytes become
        // payloads of 184, 184 and 32; with firstPayload 50 they become 50, 184 and 166.
        while (first || pos < data.size()) {
            const std::size_t limit = first ? std::min(firstPayload, kPayload) : kPayload;
            const std::size_t take = std::min(limit, data.size() - pos);
            packet(pid, first, data.data() + pos, take);
            pos += take;
            first = false;
        }
    }

    // Moves the buffer out, so it comes last, after any use of size().
    ClipBytes finish() { return std::move(out_); }
    // The offset at which the next packet will start, which muxClip records as a frame's limits.
    std::size_t size() const { return out_.size(); }

  private:
    // Needs n to be at most kPayload, which put ensures; a larger n would make the packet too
    // long.
    void packet(std::uint16_t pid, bool unitStart, const std::uint8_t* payload, std::size_t n) {
        if (bdav_) {
            // Copy permission and a 30-bit arrival time stamp, rising.
            const std::uint32_t ats = (count_ * 1000) & 0x3FFFFFFF;
            for (int shift = 24; shift >= 0; shift -= 8) {
                out_.push_back(static_cast<std::uint8_t>(ats >> shift));
            }
        }
        ++count_;
        // A reference, so that the step at the end of this method is kept for the PID's next
        // packet.
        std::uint8_t& cc = continuity_[pid];
        out_.push_back(0x47);
        // The PID has 13 bits, its upper five in this byte. A value of 0x2000 or more would spill
        // into the flags and index past continuity_.
        out_.push_back(static_cast<std::uint8_t>((unitStart ? 0x40 : 0) | pid >> 8));
        out_.push_back(static_cast<std::uint8_t>(pid));
        if (n < kPayload) {
            out_.push_back(static_cast<std::uint8_t>(0x30 | cc));
            // The adaptation field fills the gap. For 32 payload bytes it is 151 long, one flags
            // byte and 150 of stuffing: 4 + 1 + 151 + 32 = 188. For 183 bytes it is 0 long, and
            // the length byte alone fills the packet.
            const std::size_t adaptation = kPayload - n - 1; // bytes after its length byte
            out_.push_back(static_cast<std::uint8_t>(adaptation));
            if (adaptation > 0) {
                out_.push_back(0x00); // no flags
                out_.insert(out_.end(), adaptation - 1, 0xFF);
            }
        } else {
            out_.push_back(static_cast<std::uint8_t>(0x10 | cc));
        }
        out_.insert(out_.end(), payload, payload + n);
        // The counter has four bits and goes from 15 back to 0. Readers take a jump in it as lost
        // packets.
        cc = static_cast<std::uint8_t>((cc + 1) & 0x0F);
    }

    bool bdav_;
    // Packets of all PIDs so far; the BDAV arrival time is derived from it.
    std::uint32_t count_ = 0;
    // One counter for each possible 13-bit PID, all starting at 0.
    std::uint8_t continuity_[8192] = {};
    ClipBytes out_;
};

// Returns the header alone. The caller appends the data itself and must pass its exact size, since
// the length field is written here.
ClipBytes pesHeader(std::uint8_t streamId, std::uint64_t pts, std::optional<std::uint64_t> dts,
                    std::size_t dataSize) {
    ClipBytes out{0x00, 0x00, 0x01, streamId};
    // Each timestamp takes 5 bytes.
    const std::size_t headerData = dts ? 10 : 5;
    // Video PES packets leave their length at 0: unbounded, as camcorders write them.
    const std::size_t length = streamId == 0xE0 ? 0 : 3 + headerData + dataSize;
    // Counted from after this field: 3 bytes of flags and header length, the timestamps, the data.
    // A 768-byte sound frame with a PTS only gives 3 + 5 + 768 = 776.
    appendBe16(out, static_cast<unsigned>(length));
    out.push_back(0x80);
    out.push_back(dts ? 0xC0 : 0x80);
    out.push_back(static_cast<std::uint8_t>(headerData));
    // The prefix repeats which timestamps are there: 2 for a PTS alone, 3 for a PTS that a DTS
    // follows, 1 for that DTS.
    appendTimestamp(out, dts ? 3 : 2, pts);
    if (dts) {
        appendTimestamp(out, 1, *dts);
    }
    return out;
}

// A PGS segment: its type, its body's length, its body.
ClipBytes pgsSegment(std::uint8_t type, const ClipBytes& body) {
    ClipBytes out{type};
    appendBe16(out, static_cast<unsigned>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The bitmap of a shown display set: kPgsWidth x kPgsHeight, the left half in palette entry 1,
// the right half in entry 0 (transparent), run-length coded line by line.
constexpr unsigned kPgsWidth = 16;
constexpr unsigned kPgsHeight = 8;

// Each line codes as 00 88 01 00 08 00 00: eight pixels of entry 1, eight of entry 0, end of line.
// Eight lines make 56 bytes.
ClipBytes pgsBitmap() {
    ClipBytes rle;
    for (unsigned line = 0; line < kPgsHeight; ++line) {
        // 00 10LLLLLL CC: L pixels of colour CC; 00 00LLLLLL: L pixels of colour 0; 00 00: end
        // of the line.
        rle.insert(rle.end(), {0x00, 0x80 | kPgsWidth / 2, 0x01, 0x00, kPgsWidth / 2, 0x00, 0x00});
    }
    return rle;
}

} // namespace

// Returns the segments in the order a decoder needs them, the composition first and the end
// segment last. Without show the composition lists no object and no palette or bitmap follows,
// which clears what the set before it displayed.
std::vector<ClipBytes> pgsDisplaySet(unsigned number, bool show) {
    // The composition: the picture's size, its frame rate code, the composition's number and
    // state (0x80 an epoch start, 0x00 a normal case), no palette update, palette 0, then each
    // object: its id, its window, no cropping, its place.
    ClipBytes composition;
    appendBe16(composition, 1920);
    appendBe16(composition, 1080);
    composition.push_back(0x10);
    appendBe16(composition, number);
    composition.insert(composition.end(), {static_cast<std::uint8_t>(show ? 0x80 : 0x00), 0x00,
                                           0x00, static_cast<std::uint8_t>(show ? 1 : 0)});
    constexpr unsigned kX = 1800;
    constexpr unsigned kY = 1000;
    if (show) {
        composition.insert(composition.end(), {0x00, 0x00, 0x00, 0x00});
        appendBe16(composition, kX);
        appendBe16(composition, kY);
    }
    // One window around the object.
    ClipBytes window{0x01, 0x00};
    appendBe16(window, kX);
    appendBe16(window, kY);
    appendBe16(window, kPgsWidth);
    appendBe16(window, kPgsHeight);
    std::vector<ClipBytes> set = {pgsSegment(kPgsComposition, composition),
                                  pgsSegment(kPgsWindow, window)};
    if (show) {
        // Palette 0, version 0, entry 1: white (Y, Cr, Cb, alpha).
        set.push_back(pgsSegment(kPgsPalette, {0x00, 0x00, 0x01, 235, 128, 128, 255}));
        // Object 0, version 0, first and last in sequence, the data's length (3 bytes: the
        // size and the bitmap), the size, the bitmap.
        const ClipBytes bitmap = pgsBitmap();
        // The 4 is the width and the height at two bytes each; with the 56-byte bitmap the length
        // is 60, stored in three bytes as 00 00 3C.
        const std::size_t length = 4 + bitmap.size();
        ClipBytes object{0x00,
                         0x00,
                         0x00,
                         0xC0,
                         static_cast<std::uint8_t>(length >> 16),
                         static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length)};
        appendBe16(object, kPgsWidth);
        appendBe16(object, kPgsHeight);
        object.insert(object.end(), bitmap.begin(), bitmap.end());
        set.push_back(pgsSegment(kPgsObject, object));
    }
    // The end segment has no body; it tells the decoder that the set is complete.
    set.push_back(pgsSegment(kPgsEnd, {}));
    return set;
}

// Goes through a count of seconds, so that minutes, days, months and leap years carry by
// themselves: 2024-02-29 23:59:58 and 2 seconds give 2024-03-01 00:00:00. No time zone takes part.
// The month must be a real one, 1 to 12.
ClipDate secondsAfter(const ClipDate& date, std::int64_t count) {
    using namespace std::chrono;
    const sys_days start{year{static_cast<int>(date.year)} / month{date.month} /
                         std::chrono::day{date.day}};
    const sys_seconds next =
        start + hours{date.hour} + minutes{date.minute} + seconds{date.second} + seconds{count};
    // Rounds down and not towards zero, so that the time of day left over is not negative even for
    // moments before 1970.
    const sys_days nextDay = floor<days>(next);
    const year_month_day ymd{nextDay};
    const hh_mm_ss time{next - nextDay};
    return ClipDate{static_cast<unsigned>(static_cast<int>(ymd.year())),
                    static_cast<unsigned>(ymd.month()),
                    static_cast<unsigned>(ymd.day()),
                    static_cast<unsigned>(time.hours().count()),
                    static_cast<unsigned>(time.minutes().count()),
                    static_cast<unsigned>(time.seconds().count())};
}

ClipDate nextSecond(const ClipDate& date) {
    return secondsAfter(date, 1);
}

// Gives one date for each frame, in decode order like video.pts. The shift, in 90 kHz ticks, moves
// the places where the second changes: with 32400 the first change comes at PTS 57600, as 57600 +
// 32400 = 90000.
std::vector<std::optional<ClipDate>> datesByPts(const EncodedVideo& video, const ClipDate& start,
                                                std::int64_t shift) {
    std::vector<std::optional<ClipDate>> dates;
    for (const std::int64_t pts : video.pts) {
        const std::int64_t seconds = (pts + shift) / 90000;
        // A negative shift can put early frames before zero; they keep the start date.
        dates.emplace_back(secondsAfter(start, seconds > 0 ? seconds : 0));
    }
    return dates;
}

// Two decimal digits, one per half byte: 59 becomes 0x59. Hundreds are dropped, so a year is
// passed in two halves.
std::uint8_t bcd(unsigned value) {
    return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10);
}

// Tag 0x18 ends in century, year and month, and 0x19 holds day, hour, minute and second, so a full
// date needs both. For 2024-02-29 23:59:58 they are 12 20 24 02 and 29 23 59 58. Tag 0x13 repeats
// the time with the seconds first.
std::vector<MdpmEntry> cameraEntries(const ClipDate& date) {
    return {
        {0x13, {0x00, bcd(date.second), bcd(date.minute), bcd(date.hour)}},
        {0x18, {0x12, bcd(date.year / 100), bcd(date.year % 100), bcd(date.month)}},
        {0x19, {bcd(date.day), bcd(date.hour), bcd(date.minute), bcd(date.second)}},
        {0x70, {0xC4, 0xFF, 0xFF, 0xFF}},
        {0xE0, {0x01, 0x08, 0x03, 0x31}},
    };
}

ClipBytes mdpmPayload(const std::vector<MdpmEntry>& entries, std::optional<std::uint8_t> count) {
    ClipBytes out(std::begin(kUuid), std::end(kUuid));
    out.insert(out.end(), {'M', 'D', 'P', 'M'});
    // A given count is written as it is, even when it disagrees with the entries that follow, so a
    // test can build such a message. Otherwise it is the number of entries, in one byte.
    out.push_back(count.value_or(static_cast<std::uint8_t>(entries.size())));
    for (const MdpmEntry& entry : entries) {
        out.push_back(entry.tag);
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    return out;
}

// Inside a NAL unit two zeros followed by a byte of 0 to 3 could pass for a start code, so a 03 is
// put between them: 00 00 00 01 becomes 00 00 03 00 01.
ClipBytes withEmulationPrevention(const ClipBytes& rbsp) {
    ClipBytes out;
    unsigned zeros = 0;
    for (const std::uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(0x03);
            // The inserted 03 breaks the run of zeros, so counting starts again with the byte
            // pushed next.
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

ClipBytes seiNal(const std::vector<SeiMessage>& messages) {
    ClipBytes rbsp;
    // SEI types and sizes are written as a run of FF bytes, each worth 255, and a last byte below
    // 255: 300 is FF 2D, and 255 is FF 00.
    const auto number = [&](std::size_t value) {
        for (; value >= 255; value -= 255) {
            rbsp.push_back(0xFF);
        }
        rbsp.push_back(static_cast<std::uint8_t>(value));
    };
    for (const SeiMessage& message : messages) {
        number(message.type);
        number(message.payload.size());
        rbsp.insert(rbsp.end(), message.payload.begin(), message.payload.end());
    }
    // The stop bit that ends the NAL's content. It also keeps the unit from ending in a zero byte.
    rbsp.push_back(0x80);
    ClipBytes out{0x00, 0x00, 0x00, 0x01, 0x06};
    // Escaping comes after all messages are joined, since a run of zeros may cross from one into
    // the next. The sizes written above therefore count unescaped bytes. The start code stays
    // outside, or it would be escaped too.
    const ClipBytes escaped = withEmulationPrevention(rbsp);
    out.insert(out.end(), escaped.begin(), escaped.end());
    return out;
}

// One message of type 5, unregistered user data. Its payload is 16 + 4 + 1 + 5 * 5 = 46 bytes
// before escaping.
ClipBytes dateSei(const ClipDate& date) {
    return seiNal({{5, mdpmPayload(cameraEntries(date))}});
}

std::optional<EncodedVideo> encodeTestVideo(const fs::path& cacheDir, const VideoRequest& request) {
    fs::create_directories(cacheDir);
    // The cache key. It has to hold each request field that shapes the ffmpeg command. After a
    // change to the fixed arguments below, files cached under the same names would still be used
    // until they are deleted.
    const std::string stem =
        "video-" + std::to_string(request.frames) + "-" + std::to_string(request.rateNumerator) +
        "-" + std::to_string(request.rateDenominator) + (request.bFrames ? "-b-" : "-p-") +
        request.size + "-" + std::to_string(request.kilobitsPerSecond) +
        (request.noise ? "-noise" : "");
    const fs::path h264 = cacheDir / (stem + ".h264");
    const fs::path crc = cacheDir / (stem + ".crc");
    // Both files are needed, so if just one is there, both are made again.
    if (!fs::exists(h264) || !fs::exists(crc)) {
        const std::string rate =
            std::to_string(request.rateNumerator) + "/" + std::to_string(request.rateDenominator);
        // The access unit delimiters from aud=1 are what splitAccessUnits cuts at. The fixed
        // B-frame pattern and the single thread keep the encoding repeatable, which matters
        // because two runs have to agree.
        std::vector<std::string> common = {"-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc=size=" + request.size + ":rate=" + rate +
                                               (request.noise ? ",noise=alls=40:allf=t" : ""),
                                           "-frames:v",
                                           std::to_string(request.frames),
                                           "-c:v",
                                           "libx264",
                                           "-threads",
                                           "1",
                                           "-g",
                                           "25",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-bf",
                                           request.bFrames ? "2" : "0",
                                           "-x264-params",
                                           "aud=1:b-adapt=0:b-pyramid=none"};
        if (request.kilobitsPerSecond > 0) {
            const std::string bitrate = std::to_string(request.kilobitsPerSecond) + "k";
            common.insert(common.end(), {"-b:v", bitrate, "-maxrate", bitrate, "-bufsize", bitrate,
                                         "-preset", "ultrafast"});
        }
        std::vector<std::string> toH264 = common;
        toH264.insert(toH264.end(), {"-f", "h264", "@OUT@"});
        // A raw H.264 file carries no timestamps, so a second run with the same encoder settings
        // lists them.
        std::vector<std::string> toCrc = common;
        toCrc.insert(toCrc.end(), {"-f", "framecrc", "@OUT@"});
        if (!runFfmpeg(cacheDir, toH264, h264) || !runFfmpeg(cacheDir, toCrc, crc)) {
            return std::nullopt;
        }
    }
    EncodedVideo video;
    video.frames = splitAccessUnits(readAll(h264));
    // framecrc: "#tb 0: N/D", then per packet "stream, dts, pts, duration, size, crc".
    std::ifstream in(crc);
    std::int64_t tbNum = 1;
    std::int64_t tbDen = 1;
    for (std::string line; std::getline(in, line);) {
        char* end = nullptr;
        if (line.rfind("#tb 0: ", 0) == 0) {
            // In "#tb 0: 1/25" the number starts at the eighth character, and end stops at the
            // slash, so end + 1 is the denominator.
            tbNum = std::strtoll(line.c_str() + 7, &end, 10);
            tbDen = std::strtoll(end + 1, nullptr, 10);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Each call leaves end at the comma after its number, and the next starts one past it;
        // strtoll skips the blanks.
        std::strtoll(line.c_str(), &end, 10); // the stream
        const std::int64_t dts = std::strtoll(end + 1, &end, 10);
        const std::int64_t pts = std::strtoll(end + 1, &end, 10);
        // To 90 kHz ticks, multiplying before dividing. A time base of 1/25 gives 3600 a frame.
        // With 1001/24000 frame 2 gives 7507, cut from 7507.5; each value is computed from its own
        // PTS, so the loss doesn't add up.
        video.pts.push_back(pts * 90000 * tbNum / tbDen);
        video.dts.push_back(dts * 90000 * tbNum / tbDen);
    }
    // Frames and timestamps come from two files and are paired by position alone, so unequal
    // counts would put times on other pictures.
    if (video.frames.size() != video.pts.size() || video.frames.empty()) {
        throw std::runtime_error("the encoded frames and their timestamps do not match");
    }
    // The first picture shown gets PTS 0. Both lists move by the same amount, which keeps their
    // distances, so with B-frames the first DTS can be negative.
    const std::int64_t first = *std::min_element(video.pts.begin(), video.pts.end());
    for (std::size_t i = 0; i < video.pts.size(); ++i) {
        video.pts[i] -= first;
        video.dts[i] -= first;
    }
    return video;
}

// Each frame holds 1536 samples, 32 ms at 48 kHz, which at 192 kbit/s is 768 bytes. In 90 kHz
// ticks that is 2880, the step that muxClip uses between sound frames.
std::optional<std::vector<ClipBytes>> encodeTestAudio(const fs::path& cacheDir, int frames) {
    fs::create_directories(cacheDir);
    const fs::path ac3 = cacheDir / ("audio-" + std::to_string(frames) + ".ac3");
    if (!fs::exists(ac3) &&
        !runFfmpeg(cacheDir,
                   {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:a", "ac3",
                    "-b:a", "192k", "-frames:a", std::to_string(frames), "-f", "ac3", "@OUT@"},
                   ac3)) {
        return std::nullopt;
    }
    const ClipBytes bytes = readAll(ac3);
    std::vector<ClipBytes> out;
    for (std::size_t pos = 0; pos + 768 <= bytes.size(); pos += 768) {
        // Each AC-3 frame starts with the sync word 0B 77, so finding it at every step confirms
        // the fixed size. An incomplete frame at the end is left out.
        if (bytes[pos] != 0x0B || bytes[pos + 1] != 0x77) {
            throw std::runtime_error("AC-3 frames are not 768 bytes each");
        }
        out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                         bytes.begin() + static_cast<std::ptrdiff_t>(pos + 768));
    }
    return out;
}

// Frames must come in decode order with times relative to the first picture; firstPts is added to
// them here. The optional layout receives the byte range of each frame's video packets.
ClipBytes muxClip(const std::vector<ClipFrame>& frames, const MuxOptions& options,
                  MuxLayout* layout) {
    Muxer mux(options.bdav);
    if (layout != nullptr) {
        *layout = MuxLayout{};
        layout->packetSize = options.bdav ? 192 : 188;
    }
    const bool audio = !options.audioFrames.empty();
    ClipBytes pmtBody;
    appendBe16(pmtBody, 0xE000 | options.videoPid); // PCR PID
    ClipBytes programDescriptors;
    if (options.pgs) {
        // A Blu-ray (HDMV) registration descriptor, as camcorders write: with it readers take
        // stream type 0x90 for presentation graphics.
        programDescriptors = {0x05, 0x04, 'H', 'D', 'M', 'V'};
    }
    programDescriptors.insert(programDescriptors.end(), options.programDescriptors.begin(),
                              options.programDescriptors.end());
    // The upper four bits are reserved and set, the rest is the length: the registration
    // descriptor alone gives F0 06.
    appendBe16(pmtBody, 0xF000 | static_cast<unsigned>(programDescriptors.size()));
    pmtBody.insert(pmtBody.end(), programDescriptors.begin(), programDescriptors.end());
    ClipBytes videoEntry{options.videoType};
    appendBe16(videoEntry, 0xE000 | options.videoPid);
    appendBe16(videoEntry, 0xF000);
    // Stays empty without sound, so the loop below then adds nothing for it.
    ClipBytes audioEntry;
    if (audio) {
        audioEntry.push_back(0x81); // AC-3
        appendBe16(audioEntry, 0xE000 | options.audioPid);
        appendBe16(audioEntry, 0xF000 | static_cast<unsigned>(options.audioDescriptors.size()));
        audioEntry.insert(audioEntry.end(), options.audioDescriptors.begin(),
                          options.audioDescriptors.end());
    }
    for (const ClipBytes* entry : options.audioFirstInPmt
                                      ? std::vector<const ClipBytes*>{&audioEntry, &videoEntry}
                                      : std::vector<const ClipBytes*>{&videoEntry, &audioEntry}) {
        pmtBody.insert(pmtBody.end(), entry->begin(), entry->end());
    }
    if (options.pgs) {
        pmtBody.push_back(0x90); // presentation graphics
        appendBe16(pmtBody, 0xE000 | options.pgsPid);
        appendBe16(pmtBody, 0xF000);
    }
    ClipBytes patBody;
    if (options.nitInPat) {
        // Program number 0 in a PAT names the PID of the network table and no program, so readers
        // have to pass over it to find program 1.
        appendBe16(patBody, 0);
        appendBe16(patBody, 0xE010);
    }
    appendBe16(patBody, 1);
    appendBe16(patBody, 0xE000 | options.pmtPid);
    // The pointer field: 0 says that the section starts right after it. It belongs to the packet
    // payload and not to the section, so the CRC leaves it out.
    ClipBytes pat{0x00};
    const ClipBytes patSection = section(0x00, 1, patBody);
    pat.insert(pat.end(), patSection.begin(), patSection.end());
    ClipBytes pmt{0x00};
    ClipBytes pmtSection = section(0x02, 1, pmtBody);
    if (options.pmtCrcWrong) {
        // Changed after the section is complete, so the contents stay right and only the check
        // fails.
        pmtSection.back() ^= 1;
    }
    pmt.insert(pmt.end(), pmtSection.begin(), pmtSection.end());

    const std::int64_t first = static_cast<std::int64_t>(options.firstPts);
    // The lead puts the first sound frame before the first picture: 7200 ticks are 80 ms.
    std::int64_t audioPts = first - options.audioLead;
    std::size_t nextAudio = 0;
    // A display set at each whole second from the first (pgsLead before the first picture) to the
    // last picture.
    std::int64_t lastPts = 0;
    for (const ClipFrame& frame : frames) {
        lastPts = std::max(lastPts, frame.pts);
    }
    // Sets stop at the last picture's PTS: with no lead and a last PTS of 266400 they stand at 0,
    // 90000 and 180000.
    unsigned nextSet = 0;
    // Sound and subtitles are written only ahead of a frame, so sound that lies beyond the last
    // frame's time is left out of the clip.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The tables are repeated every 25 frames, the first time before anything else, so a
        // reader that starts or recovers midway finds them again.
        if (i % 25 == 0) {
            mux.put(0, pat);
            mux.put(options.pmtPid, pmt);
        }
        const ClipFrame& frame = frames[i];
        // The sound is muxed a little ahead of the picture decoded at the same time.
        for (; audio && nextAudio < options.audioFrames.size() &&
               audioPts <= first + frame.dts + 9000;
             ++nextAudio, audioPts += 2880) {
            const ClipBytes& data = options.audioFrames[nextAudio];
            // The shift changes only the PTS written in the header. Where the frame stands among
            // the packets still follows audioPts.
            ClipBytes pes =
                pesHeader(0xBD, static_cast<std::uint64_t>(audioPts + options.audioPtsShift),
                          std::nullopt, data.size());
            pes.insert(pes.end(), data.begin(), data.end());
            mux.put(options.audioPid, pes);
        }
        // Like the sound, the subtitles go a little ahead of the picture.
        for (; options.pgs && nextSet * std::int64_t{90000} - options.pgsLead <=
                                  std::min(lastPts, frame.dts + 9000);
             ++nextSet) {
            const std::uint64_t pts =
                static_cast<std::uint64_t>(first - options.pgsLead + nextSet * std::int64_t{90000});
            // Even sets show the bitmap and odd ones clear it. Each segment gets its own PES
            // packet, all with the set's PTS.
            for (const ClipBytes& segment : pgsDisplaySet(nextSet, nextSet % 2 == 0)) {
                ClipBytes pgs = pesHeader(0xBD, pts, std::nullopt, segment.size());
                pgs.insert(pgs.end(), segment.begin(), segment.end());
                mux.put(options.pgsPid, pgs);
            }
        }
        ClipBytes pes = pesHeader(
            0xE0, static_cast<std::uint64_t>(first + frame.pts),
            frame.pts != frame.dts ? std::optional<std::uint64_t>(first + frame.dts) : std::nullopt,
            0);
        // Taken while pes holds just the header, whose size turns the slice's place in the access
        // unit into its place in the packet. The SEI goes in there, after the delimiter and any
        // parameter sets; an empty one changes nothing.
        const std::size_t seiAt = pes.size() + firstSlice(frame.accessUnit);
        pes.insert(pes.end(), frame.accessUnit.begin(), frame.accessUnit.end());
        pes.insert(pes.begin() + static_cast<std::ptrdiff_t>(seiAt), frame.sei.begin(),
                   frame.sei.end());
        const std::size_t frameStart = mux.size();
        // A split ends the first packet that many bytes into the SEI. With the SEI at 60 and a
        // split of 10, it carries 70 bytes and the rest is stuffing. The cut falls there only if
        // the sum is below 184, as put caps the first payload.
        mux.put(options.videoPid, pes,
                frame.splitInsideSei ? seiAt + *frame.splitInsideSei : kPayload);
        if (layout != nullptr) {
            layout->frameStart.push_back(frameStart);
            // One past the frame's last packet. Nothing else is muxed between the two offsets, so
            // the range holds this frame's video packets alone.
            layout->frameEnd.push_back(mux.size());
        }
    }
    return mux.finish();
}

std::vector<ClipFrame> datedFrames(const EncodedVideo& video,
                                   const std::vector<std::optional<ClipDate>>& dates) {
    std::vector<ClipFrame> frames;
    for (std::size_t i = 0; i < video.frames.size(); ++i) {
        ClipFrame frame;
        frame.accessUnit = video.frames[i];
        frame.pts = video.pts[i];
        frame.dts = video.dts[i];
        // Dates go by index. A missing or empty entry leaves the frame without a message, so an
        // empty list gives the same clip undated.
        if (i < dates.size() && dates[i]) {
            frame.sei = dateSei(*dates[i]);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace datesrt::test
