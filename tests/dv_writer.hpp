// The test DV writer: DIF frames of either system with the recording date and time packs put
// where a test says, and the containers around them: raw DV, AVI (type 1 and type 2, one RIFF
// part or OpenDML parts, "rec " lists, a stream before the DV one, chunks of no bytes, the
// sizes an unfinished capture leaves) and QuickTime (the movie atom before or after the
// samples, 32- or 64-bit chunk offsets, any samples a chunk, any durations). Its offsets are
// its own, kept apart from the reader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datesrt::test {

using DvBytes = std::vector<std::uint8_t>;

struct DvDate {
    unsigned year = 2024;
    unsigned month = 7;
    unsigned day = 8;
    unsigned hour = 19;
    unsigned minute = 55;
    unsigned second = 58;
};

bool operator==(const DvDate& a, const DvDate& b);

// `count` seconds after `date`, by the standard library's calendar.
DvDate dvSecondsAfter(const DvDate& date, long long count);

// The 5-byte packs: 0x62 (PC1 the zone byte, day, month, year in BCD, the flag bits of a
// camera set) and 0x63 (PC1 the frame byte, seconds, minutes, hours).
using DvPackBytes = std::vector<std::uint8_t>;
DvPackBytes datePack(const DvDate& date, std::uint8_t zone = 0xFF);
DvPackBytes timePack(const DvDate& date);

// Where a frame's packs stand, in file order (sequence by sequence: its two subcode blocks'
// six packs each, then its three VAUX blocks' fifteen each).
std::vector<std::size_t> packSlots(bool pal);

// A frame with every pack "no information" (0xFF...): header, subcode, VAUX, audio and video
// blocks with their IDs.
DvBytes blankDvFrame(bool pal);

void putPack(DvBytes& frame, std::size_t slot, const DvPackBytes& pack);

// The copies a camera writes: in each sequence the date and time in its first VAUX block's
// slots 0 and 1 and its second subcode block's slots 4 and 5.
std::vector<std::size_t> dateSlots(bool pal);
std::vector<std::size_t> timeSlots(bool pal);
DvBytes datedDvFrame(bool pal, const DvDate& date, std::uint8_t zone = 0xFF);

struct AviOptions {
    bool type1 = false;      // "iavs" with chunks "##__"; else "vids" "dvsd" with "##dc"
    bool audioFirst = false; // an audio stream before the DV one (the DV stream is then 01)
    std::uint32_t scale = 1001;
    std::uint32_t rate = 30000;
    // Frames per RIFF part: past the first, OpenDML "AVIX" parts; 0 for one part.
    std::size_t framesPerPart = 0;
    bool recLists = false;   // each frame in a "LIST rec " with an audio chunk
    bool unfinished = false; // the last part's RIFF and "movi" sizes 0, as a stopped capture leaves
    bool withIndex = true;   // idx1 after the first part's "movi"
    std::string handler = "dvsd";
};
DvBytes makeAvi(const std::vector<DvBytes>& frames, const AviOptions& options);

struct MovOptions {
    bool moovFirst = false;
    bool largeOffsets = false; // co64
    std::uint32_t timescale = 30000;
    std::vector<std::uint32_t> deltas = {1001}; // per sample; the last repeats
    std::size_t samplesPerChunk = 1;
    bool evenSizes = true; // one size in stsz (all frames must be that size)
    std::string format = "dvc ";
    std::string handler = "vide";
    bool audioTrackFirst = false; // a sound track before the video one
};
DvBytes makeMov(const std::vector<DvBytes>& frames, const MovOptions& options);

// A QuickTime file of one H.264-like video track, as a phone writes: no DV in it.
DvBytes makePhoneMov();

} // namespace datesrt::test
