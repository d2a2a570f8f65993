// The test clip writer: H.264 frames from ffmpeg, SEI messages with the camcorder's MDPM dates
// built here, and our own transport stream muxer, 192-byte BDAV or plain 188-byte packets.
// Every field can be set: the MDPM entries and their count, frames without a message, a
// message split over two packets, a video stream type, a PTS base near the 33-bit wrap, an
// AC-3 stream that starts before the picture, the presentation-graphics (PGS) subtitle stream
// every camcorder writes beside them. Its offsets are its own, kept apart from the
// program's, so one wrong offset cannot hide behind the same mistake.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace datesrt::test {

using ClipBytes = std::vector<std::uint8_t>;

struct ClipDate {
    unsigned year = 2021;
    unsigned month = 1;
    unsigned day = 17;
    unsigned hour = 17;
    unsigned minute = 33;
    unsigned second = 17;
};

// `count` seconds after `date`, and one second after it, with the standard library's calendar.
ClipDate secondsAfter(const ClipDate& date, std::int64_t count);
ClipDate nextSecond(const ClipDate& date);

std::uint8_t bcd(unsigned value);

struct MdpmEntry {
    std::uint8_t tag = 0;
    std::array<std::uint8_t, 4> data = {};
};

// A camcorder's entries: a time code (0x13), the date (0x18: time zone, year's BCD high and
// low digits, month), the time (0x19: day, hour, minute, second), camera settings (0x70) and the
// maker and model (0xE0).
std::vector<MdpmEntry> cameraEntries(const ClipDate& date);

// The user data: UUID, "MDPM", the count (the number of entries unless given), the entries.
// Where its fields stand, for tests that change one:
struct MdpmPayloadLayout {
    static constexpr std::size_t kUuid = 0;   // 16 bytes
    static constexpr std::size_t kMagic = 16; // "MDPM"
    static constexpr std::size_t kCount = 20;
    static constexpr std::size_t kFirstEntry = 21;
};
ClipBytes mdpmPayload(const std::vector<MdpmEntry>& entries,
                      std::optional<std::uint8_t> count = std::nullopt);

struct SeiMessage {
    unsigned type = 5;
    ClipBytes payload;
};

// An SEI NAL with its 4-byte start code, its messages, the stop bit, emulation prevention.
// Where its first message's fields stand when its type and size are below 255 (one byte each):
struct SeiNalLayout {
    static constexpr std::size_t kNalHeader = 4; // after the start code
    static constexpr std::size_t kFirstType = 5;
    static constexpr std::size_t kFirstSize = 6;
    static constexpr std::size_t kFirstPayload = 7;
};
ClipBytes seiNal(const std::vector<SeiMessage>& messages);
ClipBytes withEmulationPrevention(const ClipBytes& rbsp);

// One SEI NAL holding one MDPM message of the camera's entries for `date`.
ClipBytes dateSei(const ClipDate& date);

// x264's frames, in decode order, with their PTS and DTS in 90 kHz ticks from the first
// frame's PTS.
struct EncodedVideo {
    std::vector<ClipBytes> frames; // Annex B access units, each led by an access unit delimiter
    std::vector<std::int64_t> pts;
    std::vector<std::int64_t> dts;
};

struct VideoRequest {
    int frames = 75;
    int rateNumerator = 25; // frames a second: rateNumerator / rateDenominator
    int rateDenominator = 1;
    bool bFrames = false;
    // The picture: the benchmark's clip is a camcorder's 1920x1080 at some 24 Mb/s, with noise
    // that keeps the encoder from making its frames small.
    std::string size = "160x90";
    int kilobitsPerSecond = 0; // 0: the encoder's choice
    bool noise = false;
};

// Encodes ffmpeg's test pattern with libx264, once per request into `cacheDir`.
// nullopt when ffmpeg cannot be run.
std::optional<EncodedVideo> encodeTestVideo(const std::filesystem::path& cacheDir,
                                            const VideoRequest& request);

// ffmpeg's AC-3 of a sine tone, 192 kb/s at 48 kHz: frames of 768 bytes and 32 ms (2880 ticks).
std::optional<std::vector<ClipBytes>> encodeTestAudio(const std::filesystem::path& cacheDir,
                                                      int frames);

struct ClipFrame {
    ClipBytes accessUnit;
    std::int64_t pts = 0; // from the clip's first video PTS
    std::int64_t dts = 0;
    ClipBytes sei; // inserted before the first slice; none when empty
    // The frame's first packet ends this many bytes into the SEI (stuffing fills it).
    std::optional<std::size_t> splitInsideSei;
};

struct MuxOptions {
    bool bdav = true;
    std::uint64_t firstPts = 900000; // the first video PTS; taken modulo 2^33
    std::uint16_t pmtPid = 0x0100;
    std::uint16_t videoPid = 0x1011;
    std::uint8_t videoType = 0x1B;
    std::uint16_t audioPid = 0x1100;
    std::vector<ClipBytes> audioFrames; // AC-3, one PES each; none: no audio stream
    std::int64_t audioLead = 7200;      // the audio's first PTS this far before the video's
    // Added to the audio's PTS as written, not to where its packets are muxed: a stream far from
    // the video in PTS, muxed beside it.
    std::int64_t audioPtsShift = 0;
    // The PMT's CRC with one bit flipped, as in a damaged copy.
    bool pmtCrcWrong = false;
    // The PAT lists program 0 (the network information table, PID 0x0010) before the program.
    bool nitInPat = false;
    // Descriptors of the program and of the audio stream in the PMT, and the audio stream
    // listed before the video.
    ClipBytes programDescriptors;
    ClipBytes audioDescriptors;
    bool audioFirstInPmt = false;
    // A camcorder's PGS stream (type 0x90, with the PMT's HDMV registration), a display set at
    // every whole second from the first picture: a small bitmap shown, then cleared, and so on
    // (pgsDisplaySet).
    bool pgs = true;
    std::uint16_t pgsPid = 0x1200;
    // The first display set this many ticks before the first picture (then one a second).
    std::int64_t pgsLead = 0;
};

// PGS segment types: presentation composition, window definition, palette, object, end.
enum PgsSegment : std::uint8_t {
    kPgsPalette = 0x14,
    kPgsObject = 0x15,
    kPgsComposition = 0x16,
    kPgsWindow = 0x17,
    kPgsEnd = 0x80,
};

// One PGS display set as its segments, each a type byte, a 16-bit length and the body, as
// each goes into a PES packet of its own: the `number`th composition of the stream, an epoch
// start showing a 16x8 bitmap of a 1920x1080 picture when `show`, else one clearing the screen.
std::vector<ClipBytes> pgsDisplaySet(unsigned number, bool show);

// Where the muxer put each frame's packets, for tests that damage a clip at a chosen place.
struct MuxLayout {
    std::size_t packetSize = 0;          // 192 or 188
    std::vector<std::size_t> frameStart; // the offset of each frame's first packet
    std::vector<std::size_t> frameEnd;   // the offset after its last packet
};

ClipBytes muxClip(const std::vector<ClipFrame>& frames, const MuxOptions& options,
                  MuxLayout* layout = nullptr);

// The frames of `video`, each with the SEI of dates[i] (an undated frame where dates[i] is
// nullopt); dates shorter than the video leave the rest undated.
std::vector<ClipFrame> datedFrames(const EncodedVideo& video,
                                   const std::vector<std::optional<ClipDate>>& dates);

// Each frame of `video` dated `start` plus the whole seconds of its PTS (from the first frame's)
// and `shift`, as a camcorder stamps the frames it shows.
std::vector<std::optional<ClipDate>> datesByPts(const EncodedVideo& video, const ClipDate& start,
                                                std::int64_t shift = 0);

} // namespace datesrt::test
