/*
 * Builds DV test data in memory, from single DIF frames up to whole AVI and QuickTime files
 * returned as byte vectors. Two slot functions give the byte offset of a pack within a frame; the
 * public slot lists are made from them, and the dated frame writes its packs at those offsets. The
 * container half works from the inside out: a body is built first, then wrapped by a helper that
 * puts its size in front, so nested sizes come out right without patching. The exceptions are
 * positions that depend on a file's layout, which the AVI and QuickTime builders work out
 * themselves.
 */
#include "dv_writer.hpp"

#include <chrono>

namespace datesrt::test {

namespace {

constexpr std::size_t kBlockBytes = 80;
// A sequence is 12000 bytes, so a frame is 144000 bytes for PAL (12 sequences) and 120000
// otherwise (10).
constexpr std::size_t kSequenceBytes = 150 * kBlockBytes;

std::size_t sequencesOf(bool pal) {
    return pal ? 12 : 10;
}

// Tens digit in the high nibble, units in the low: 58 gives 0x58. The value must be below 100,
// since a larger tens part does not fit the nibble.
std::uint8_t bcdOf(unsigned value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// Skips the header block, the 3 ID bytes of the subcode block, k packets of 8 bytes and the 3
// bytes that lead each packet, leaving its last 5 bytes for the pack. Sequence 0, block 1, packet
// 4 gives 160 + 3 + 32 + 3 = 198.
std::size_t subcodePack(std::size_t sequence, std::size_t block, std::size_t k) {
    return sequence * kSequenceBytes + (1 + block) * kBlockBytes + 3 + 8 * k + 3;
}

// The VAUX blocks follow the header and the two subcode blocks, hence 3 + block. Packs lie back to
// back after the 3 ID bytes: fifteen take 75 bytes, so the last ends at byte 78 of the block's 80.
// Sequence 0, block 0, pack 0 gives 243.
std::size_t vauxPack(std::size_t sequence, std::size_t block, std::size_t j) {
    return sequence * kSequenceBytes + (3 + block) * kBlockBytes + 3 + 5 * j;
}

void le16(DvBytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void le32(DvBytes& out, std::uint32_t value) {
    le16(out, value & 0xFFFF);
    le16(out, value >> 16);
}

// Takes 64 bits so that container sizes and the halves of a 64-bit value can be passed directly;
// only the low 32 bits are written.
void be32(DvBytes& out, std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void be64(DvBytes& out, std::uint64_t value) {
    be32(out, value >> 32);
    be32(out, value & 0xFFFFFFFF);
}

void text(DvBytes& out, const std::string& code) {
    out.insert(out.end(), code.begin(), code.end());
}

void append(DvBytes& out, const DvBytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A RIFF chunk: id, little-endian size, bytes, a pad byte to an even size.
DvBytes chunk(const std::string& id, const DvBytes& body) {
    DvBytes out;
    text(out, id);
    // The size leaves out both the 8 header bytes and the pad byte: a body of 101 bytes is stored
    // as size 101 but takes 110 bytes in all.
    le32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

DvBytes list(const std::string& kind, const std::string& form, const DvBytes& body,
             bool sizeZero = false) {
    DvBytes inner;
    text(inner, form);
    append(inner, body);
    DvBytes out = chunk(kind, inner);
    // Bytes 4 to 7 are the size field only because the id before them is four characters. The
    // contents stay in place; just the size is lost.
    if (sizeZero) {
        out[4] = out[5] = out[6] = out[7] = 0;
    }
    return out;
}

// The fields add up to 56 bytes provided that type and handler are four characters each; a shorter
// code would shift every field after it. The frame rate is rate / scale, so 30000 over 1001 is
// about 29.97 per second.
DvBytes streamHeader(const std::string& type, const std::string& handler, std::uint32_t scale,
                     std::uint32_t rate, std::uint32_t length) {
    DvBytes out;
    text(out, type);
    text(out, handler);
    le32(out, 0); // flags
    le32(out, 0); // priority, language
    le32(out, 0); // initial frames
    le32(out, scale);
    le32(out, rate);
    le32(out, 0); // start
    le32(out, length);
    le32(out, 144000); // suggested buffer size
    le32(out, 10000);  // quality
    le32(out, 0);      // sample size
    le32(out, 0);      // frame rectangle
    le32(out, 0);
    return out;
}

DvBytes bitmapInfo(const std::string& compression) {
    DvBytes out;
    // The structure's own length: three 4-byte fields, two 2-byte ones, the compression code, the
    // image size and four zero fields make 40.
    le32(out, 40);
    le32(out, 720);
    le32(out, 480);
    le16(out, 1);
    le16(out, 24);
    text(out, compression);
    le32(out, 120000);
    for (int i = 0; i < 4; ++i) {
        le32(out, 0);
    }
    return out;
}

DvBytes audioStreamList() {
    DvBytes format;
    le16(format, 1); // PCM
    le16(format, 2);
    le32(format, 48000);
    // Bytes per second, which must agree with the fields around it: 2 channels of 16 bits make 4
    // bytes a sample frame, and 48000 of those make 192000.
    le32(format, 192000);
    le16(format, 4);
    le16(format, 16);
    le16(format, 0);
    // The handler is four NUL characters built by count, because a literal of NULs would convert
    // to an empty string and leave the header four bytes short.
    DvBytes body = chunk("strh", streamHeader("auds", std::string(4, '\0'), 1, 48000, 0));
    append(body, chunk("strf", format));
    return list("LIST", "strl", body);
}

// A QuickTime atom: big-endian size of the whole, type, body.
DvBytes atom(const std::string& type, const DvBytes& body) {
    DvBytes out;
    // Unlike a RIFF chunk, the size counts the 8 header bytes too, and no pad byte is added.
    be32(out, 8 + body.size());
    text(out, type);
    append(out, body);
    return out;
}

DvBytes fullAtom(const std::string& type, const DvBytes& body) {
    // Four zero bytes for version and flags go ahead of the body, and the atom's size counts them.
    DvBytes inner(4, 0);
    append(inner, body);
    return atom(type, inner);
}

DvBytes zeros(std::size_t count) {
    return DvBytes(count, 0);
}

DvBytes handlerAtom(const std::string& subtype) {
    DvBytes body;
    text(body, "mhlr");
    text(body, subtype);
    append(body, zeros(12));
    body.push_back(0); // empty name
    return fullAtom("hdlr", body);
}

DvBytes mediaHeader(std::uint32_t timescale, std::uint32_t duration) {
    DvBytes body;
    be32(body, 0); // creation
    be32(body, 0); // modification
    be32(body, timescale);
    be32(body, duration);
    be32(body, 0); // language, quality
    return fullAtom("mdhd", body);
}

DvBytes sampleDescription(const std::string& format) {
    DvBytes entry;
    text(entry, format);
    append(entry, zeros(6));
    entry.push_back(0);
    entry.push_back(1); // data reference
    append(entry, zeros(70));
    DvBytes body;
    be32(body, 1);
    be32(body, 8 + entry.size());
    append(body, entry);
    return fullAtom("stsd", body);
}

// What a track's sample tables are written from. Sizes and deltas hold one entry per sample; chunk
// offsets are positions from the start of the file. Left empty, the tables describe a track
// without samples.
struct TrackTables {
    std::string handler;
    std::string format;
    std::uint32_t timescale = 0;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> deltas;
    std::vector<std::uint64_t> chunkOffsets;
    // Must not be zero, as the sample count is divided by it.
    std::size_t samplesPerChunk = 1;
    bool evenSizes = true;
    bool largeOffsets = false;
};

DvBytes track(const TrackTables& t) {
    DvBytes stts;
    // Equal neighbouring durations are folded into (count, delta) pairs: 1001, 1001, 2002 becomes
    // (2, 1001), (1, 2002). Equal values that are not adjacent stay in separate runs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::uint32_t delta : t.deltas) {
        if (!runs.empty() && runs.back().second == delta) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, delta);
        }
    }
    be32(stts, runs.size());
    for (const auto& [count, delta] : runs) {
        be32(stts, count);
        be32(stts, delta);
    }
    DvBytes stsc;
    be32(stsc, t.chunkOffsets.empty() ? 0 : 1);
    if (!t.chunkOffsets.empty()) {
        be32(stsc, 1);
        be32(stsc, t.samplesPerChunk);
        be32(stsc, 1);
    }
    // The last chunk may hold fewer samples: a second run says so.
    const std::size_t lastChunk = t.sizes.size() % t.samplesPerChunk;
    if (lastChunk != 0 && t.chunkOffsets.size() > 1) {
        // Raises the entry count already written from 1 to 2 by changing the low byte of the
        // big-endian number. With 5 samples at 2 a chunk, the second entry says that from chunk 3
        // on there is 1 sample.
        stsc[3] = 2;
        be32(stsc, t.chunkOffsets.size());
        be32(stsc, lastChunk);
        be32(stsc, 1);
    }
    DvBytes stsz;
    // A nonzero size here stands for all samples and no table follows, so the sizes must really be
    // equal. An empty track takes the other branch, which never reads a first element.
    if (t.evenSizes && !t.sizes.empty()) {
        be32(stsz, t.sizes.front());
        be32(stsz, t.sizes.size());
    } else {
        be32(stsz, 0);
        be32(stsz, t.sizes.size());
        for (std::uint32_t size : t.sizes) {
            be32(stsz, size);
        }
    }
    DvBytes offsets;
    be32(offsets, t.chunkOffsets.size());
    for (std::uint64_t offset : t.chunkOffsets) {
        if (t.largeOffsets) {
            be64(offsets, offset);
        } else {
            be32(offsets, offset);
        }
    }
    DvBytes stbl = sampleDescription(t.format);
    append(stbl, fullAtom("stts", stts));
    append(stbl, fullAtom("stsc", stsc));
    append(stbl, fullAtom("stsz", stsz));
    // The atom's type and the width of the entries written above hang on the same flag and must
    // change together.
    append(stbl, fullAtom(t.largeOffsets ? "co64" : "stco", offsets));
    DvBytes minf = fullAtom("vmhd", zeros(8));
    append(minf, atom("stbl", stbl));
    DvBytes mdia = mediaHeader(t.timescale, 0);
    append(mdia, handlerAtom(t.handler));
    append(mdia, atom("minf", minf));
    DvBytes trak = fullAtom("tkhd", zeros(80));
    append(trak, atom("mdia", mdia));
    return atom("trak", trak);
}

DvBytes movie(const std::vector<TrackTables>& tracks) {
    DvBytes moov = fullAtom("mvhd", zeros(96));
    for (const TrackTables& t : tracks) {
        append(moov, track(t));
    }
    return atom("moov", moov);
}

} // namespace

bool operator==(const DvDate& a, const DvDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

DvDate dvSecondsAfter(const DvDate& date, long long count) {
    using namespace std::chrono;
    // The variable hides the calendar type of the same name from its own declaration on, which is
    // why the type is written with its full namespace in the initializer.
    const sys_days day = year_month_day{year{static_cast<int>(date.year)}, month{date.month},
                                        std::chrono::day{date.day}};
    const sys_seconds moment =
        day + hours{date.hour} + minutes{date.minute} + seconds{date.second} + seconds{count};
    // Rounds towards the past, so the time of day is never negative, even for a negative count:
    // 19:55:58 less 20 hours gives 23:55:58 on the day before.
    const sys_days newDay = floor<days>(moment);
    const year_month_day ymd{newDay};
    const hh_mm_ss<seconds> time{moment - newDay};
    return DvDate{static_cast<unsigned>(static_cast<int>(ymd.year())),
                  static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(time.hours().count()),
                  static_cast<unsigned>(time.minutes().count()),
                  static_cast<unsigned>(time.seconds().count())};
}

// The flag bits sit above the highest bit a valid tens digit needs, so they never mix with the
// date. 8 July 2024 gives 0x62, the zone, 0xC8, 0xE7, 0x24; the century is dropped.
DvPackBytes datePack(const DvDate& date, std::uint8_t zone) {
    return {0x62, zone, static_cast<std::uint8_t>(0xC0 | bcdOf(date.day)),
            static_cast<std::uint8_t>(0xE0 | bcdOf(date.month)), bcdOf(date.year % 100)};
}

// Built like the date pack, smallest unit first: 19:55:58 gives 0x63, 0xFF, 0xD8, 0xD5, 0xD9.
DvPackBytes timePack(const DvDate& date) {
    return {0x63, 0xFF, static_cast<std::uint8_t>(0x80 | bcdOf(date.second)),
            static_cast<std::uint8_t>(0x80 | bcdOf(date.minute)),
            static_cast<std::uint8_t>(0xC0 | bcdOf(date.hour))};
}

// Each sequence gives 12 subcode and 45 VAUX slots, so a frame has 684 for PAL and 570 otherwise,
// in rising offset order.
std::vector<std::size_t> packSlots(bool pal) {
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < sequencesOf(pal); ++s) {
        for (std::size_t b = 0; b < 2; ++b) {
            for (std::size_t k = 0; k < 6; ++k) {
                slots.push_back(subcodePack(s, b, k));
            }
        }
        for (std::size_t b = 0; b < 3; ++b) {
            for (std::size_t j = 0; j < 15; ++j) {
                slots.push_back(vauxPack(s, b, j));
            }
        }
    }
    return slots;
}

DvBytes blankDvFrame(bool pal) {
    // Filling with 0xFF first is what leaves the pack slots without information; the steps below
    // write around them.
    DvBytes frame(sequencesOf(pal) * kSequenceBytes, 0xFF);
    for (std::size_t s = 0; s < sequencesOf(pal); ++s) {
        const std::size_t base = s * kSequenceBytes;
        // Writes a block's 3 ID bytes. The second holds the sequence number in its high nibble, so
        // sequence 9 gives 0x97.
        const auto id = [&](std::size_t block, std::uint8_t id0, std::size_t number) {
            frame[base + block * kBlockBytes] = id0;
            frame[base + block * kBlockBytes + 1] = static_cast<std::uint8_t>(s << 4 | 0x07);
            frame[base + block * kBlockBytes + 2] = static_cast<std::uint8_t>(number);
        };
        id(0, 0x1F, 0);
        // The top bit of the header block's first data byte marks the system: set for PAL, clear
        // otherwise.
        frame[base + 3] = pal ? 0xBF : 0x3F;
        for (std::size_t b = 0; b < 2; ++b) {
            id(1 + b, 0x3F, b);
            for (std::size_t k = 0; k < 6; ++k) {
                // Start of the 8-byte packet whose pack offset is 3 bytes further on; these three
                // bytes must not reach into the pack.
                const std::size_t sync = base + (1 + b) * kBlockBytes + 3 + 8 * k;
                frame[sync] = static_cast<std::uint8_t>(k == 0 ? 0x80 : 0x00);
                // Packets are numbered through both subcode blocks, 0 to 5 in the first and 6 to
                // 11 in the second.
                frame[sync + 1] = static_cast<std::uint8_t>(b * 6 + k);
                frame[sync + 2] = 0xFF;
            }
        }
        for (std::size_t b = 0; b < 3; ++b) {
            id(3 + b, 0x56, b);
        }
        std::size_t video = 0;
        for (std::size_t i = 0; i < 135; ++i) {
            const std::size_t block = 6 + i;
            if (i % 16 == 0) {
                id(block, 0x76, i / 16);
            } else {
                id(block, 0x96, video++);
            }
            std::fill(frame.begin() + static_cast<long>(base + block * kBlockBytes + 3),
                      frame.begin() + static_cast<long>(base + (block + 1) * kBlockBytes),
                      static_cast<std::uint8_t>(i));
        }
    }
    return frame;
}

// Overwrites in place without a bounds check: the slot plus the pack's length must lie within the
// frame.
void putPack(DvBytes& frame, std::size_t slot, const DvPackBytes& pack) {
    std::copy(pack.begin(), pack.end(), frame.begin() + static_cast<long>(slot));
}

// Two slots per sequence, one subcode and one VAUX; the first sequence gives 198 and 243. The time
// slots are the ones directly after, 206 and 248, so the two lists never overlap.
std::vector<std::size_t> dateSlots(bool pal) {
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < sequencesOf(pal); ++s) {
        slots.push_back(subcodePack(s, 1, 4));
        slots.push_back(vauxPack(s, 0, 0));
    }
    return slots;
}

std::vector<std::size_t> timeSlots(bool pal) {
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < sequencesOf(pal); ++s) {
        slots.push_back(subcodePack(s, 1, 5));
        slots.push_back(vauxPack(s, 0, 1));
    }
    return slots;
}

DvBytes datedDvFrame(bool pal, const DvDate& date, std::uint8_t zone) {
    DvBytes frame = blankDvFrame(pal);
    for (std::size_t slot : dateSlots(pal)) {
        putPack(frame, slot, datePack(date, zone));
    }
    for (std::size_t slot : timeSlots(pal)) {
        putPack(frame, slot, timePack(date));
    }
    return frame;
}

DvBytes makeAvi(const std::vector<DvBytes>& frames, const AviOptions& options) {
    // The stream number in a chunk id is the place of the stream's list in the header, so this
    // choice must match the order in which the lists are appended below.
    const std::string number = options.audioFirst ? "01" : "00";
    const std::string audioNumber = options.audioFirst ? "00" : "01";
    const std::string frameId = number + (options.type1 ? "__" : "dc");
    DvBytes videoList =
        chunk("strh", streamHeader(options.type1 ? "iavs" : "vids", options.handler, options.scale,
                                   options.rate, static_cast<std::uint32_t>(frames.size())));
    append(videoList, chunk("strf", options.type1 ? zeros(32) : bitmapInfo(options.handler)));
    DvBytes hdrl = chunk("avih", zeros(56));
    // Type 2 files with "rec " lists get sound as well; a type 1 file gets it only when audio is
    // asked for first. The same flag governs the stream list and the chunks, so neither appears
    // without the other.
    const bool audio = options.audioFirst || (!options.type1 && options.recLists);
    if (options.audioFirst) {
        append(hdrl, audioStreamList());
    }
    append(hdrl, list("LIST", "strl", videoList));
    if (audio && !options.audioFirst) {
        append(hdrl, audioStreamList());
    }
    // The odd length makes a pad byte necessary, so what follows is found only by a reader that
    // allows for padding.
    const DvBytes audioChunk = chunk(audioNumber + "wb", DvBytes(101, 0x11));

    DvBytes file;
    std::size_t next = 0;
    bool first = true;
    // The first pass runs even without frames, so an empty list still gives a file with headers
    // and an empty "movi".
    while (first || next < frames.size()) {
        // Five frames at 2 a part are split 2, 2, 1. The count is at least 1 while frames remain,
        // so the loop ends.
        const std::size_t count = options.framesPerPart == 0
                                      ? frames.size() - next
                                      : std::min(options.framesPerPart, frames.size() - next);
        DvBytes movi;
        DvBytes index;
        for (std::size_t i = next; i < next + count; ++i) {
            DvBytes one = chunk(frameId, frames[i]);
            if (audio) {
                append(one, audioChunk);
            }
            if (options.recLists) {
                one = list("LIST", "rec ", one);
            }
            // idx1: id, flags, offset from "movi", size.
            text(index, frameId);
            le32(index, 0x10);
            // Must be taken before the frame is appended, while the length of "movi" is still the
            // frame's start. The 4 is the form code itself, so the first entry is 4.
            le32(index, static_cast<std::uint32_t>(4 + movi.size()));
            le32(index, static_cast<std::uint32_t>(frames[i].size()));
            append(movi, one);
        }
        DvBytes body;
        if (first) {
            append(body, list("LIST", "hdrl", hdrl));
        }
        // A stopped capture leaves the part it was writing unfinished; those before are whole.
        const bool last = next + count == frames.size();
        // Only the last part can lose its sizes. If it is also the first, the index is left out
        // too.
        const bool unfinished = options.unfinished && last;
        append(body, list("LIST", "movi", movi, unfinished));
        if (first && options.withIndex && !unfinished) {
            append(body, chunk("idx1", index));
        }
        append(file, list("RIFF", first ? "AVI " : "AVIX", body, unfinished));
        next += count;
        first = false;
    }
    return file;
}

DvBytes makeMov(const std::vector<DvBytes>& frames, const MovOptions& options) {
    TrackTables video;
    video.handler = options.handler;
    video.format = options.format;
    video.timescale = options.timescale;
    video.samplesPerChunk = options.samplesPerChunk;
    video.evenSizes = options.evenSizes;
    video.largeOffsets = options.largeOffsets;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        video.sizes.push_back(static_cast<std::uint32_t>(frames[i].size()));
        // Durations run out into the last one: 1001, 2002 over four frames gives 1001, 2002, 2002,
        // 2002. With frames to write, the list therefore needs at least one entry.
        video.deltas.push_back(i < options.deltas.size() ? options.deltas[i]
                                                         : options.deltas.back());
    }
    std::vector<TrackTables> tracks;
    // This track has no samples or chunks; it only takes the place ahead of the video track.
    if (options.audioTrackFirst) {
        TrackTables sound;
        sound.handler = "soun";
        sound.format = "twos";
        sound.timescale = 48000;
        tracks.push_back(sound);
    }
    DvBytes ftyp;
    text(ftyp, "qt  ");
    be32(ftyp, 0);
    text(ftyp, "qt  ");
    const DvBytes typeAtom = atom("ftyp", ftyp);
    // The samples in "mdat", a chunk every samplesPerChunk; its header is 8 bytes.
    DvBytes samples;
    // Chunk starts counted from the first byte after the "mdat" header, since the atom's place in
    // the file is not known yet.
    std::vector<std::uint64_t> relative;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i % options.samplesPerChunk == 0) {
            relative.push_back(samples.size());
            // Something between chunks, as sound would be.
            if (i > 0) {
                // The filler moves the chunk's start by its own length. Three frames of 120000
                // bytes at 2 a chunk give starts 0 and 240007, so chunks cannot be found by adding
                // up sample sizes.
                append(samples, DvBytes(7, 0x22));
                relative.back() += 7;
            }
        }
        append(samples, frames[i]);
    }
    const DvBytes mdat = atom("mdat", samples);
    // Builds the whole movie atom for an "mdat" that starts at the given file position. The
    // offsets are cleared first because it may run twice on the same track.
    const auto movieAt = [&](std::uint64_t mdatPos) {
        video.chunkOffsets.clear();
        for (std::uint64_t offset : relative) {
            video.chunkOffsets.push_back(mdatPos + 8 + offset);
        }
        std::vector<TrackTables> all = tracks;
        all.push_back(video);
        return movie(all);
    };
    DvBytes file = typeAtom;
    if (options.moovFirst) {
        // The offsets depend on the movie atom's size, so it is built once just to measure it.
        // That works because offsets have a fixed width: other values leave the size unchanged.
        const std::size_t moovSize = movieAt(0).size();
        append(file, movieAt(typeAtom.size() + moovSize));
        append(file, mdat);
    } else {
        append(file, mdat);
        append(file, movieAt(typeAtom.size()));
    }
    return file;
}

DvBytes makePhoneMov() {
    TrackTables video;
    video.handler = "vide";
    video.format = "avc1";
    video.timescale = 600;
    video.sizes = {5000, 5000};
    video.deltas = {20, 20};
    DvBytes ftyp;
    text(ftyp, "isom");
    be32(ftyp, 0);
    text(ftyp, "isom");
    DvBytes file = atom("ftyp", ftyp);
    // Read before "mdat" is appended, while the file's length is still that atom's position. The
    // type atom takes 20 bytes, so the two one-sample chunks start at 28 and 5028.
    video.chunkOffsets = {file.size() + 8, file.size() + 8 + 5000};
    append(file, atom("mdat", DvBytes(10000, 0x33)));
    append(file, movie({video}));
    return file;
}

} // namespace datesrt::test
