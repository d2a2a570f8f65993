// The output stream on its own: the bytes of every put and run arrive in order, the writes fall
// on page boundaries and grow to the whole buffer once the file is large, the room for a run
// covers its last copy's overhang, and a failing close fails the stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cues/cue_block.hpp"
#include "file_contents.hpp"
#include "output/out_stream.hpp"
#include "subtitle/cue_runs.hpp"

namespace datesrt {
namespace {

// Blocks of every length through a stream whose buffer fills up again and again, some longer
// than the whole buffer: exactly the bytes of each arrive, in order, and nothing is written
// past the end of the buffer.
TEST(OutStream, PutWritesExactlyTheBytesThroughAFillingBuffer) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    constexpr std::size_t kCapacity = 40;
    constexpr char kGuard = '!';
    char storage[kCapacity + 32];
    std::fill(std::begin(storage), std::end(storage), kGuard);
    OutStream stream;
    attachOutStream(stream, file, storage, kCapacity);
    char block[kMaxCueBlock];
    std::string expected;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t length = 0; length <= sizeof block; length += 7) {
            for (std::size_t i = 0; i < length; ++i) {
                block[i] = static_cast<char>('a' + (round + i) % 26);
            }
            put(stream, block, length);
            expected.append(block, length);
        }
    }
    ASSERT_TRUE(closeOutStream(stream));
    EXPECT_EQ(std::string(storage + kCapacity, sizeof storage - kCapacity),
              std::string(sizeof storage - kCapacity, kGuard));
    const std::string written = contentsOf(file);
    std::fclose(file);
    EXPECT_EQ(written, expected);
}

// The writes of a stream with the writer's buffer, as the file's size shows them after each
// put or commit, through blocks of many lengths and runs of them stored into reserved room: every
// write but the last is whole pages, so that each ends at a page boundary of the file; while the
// file is below kWholeBufferAfter the stream writes at most kFirstCapacity at a time and
// touches none of its buffer past that; from there on each write ends at the file's next
// multiple of kLargeWrite, so that all but the first are kLargeWrite at aligned offsets. What
// the runs store past the bytes they commit never goes out, and the bytes arrive in order.
TEST(OutStream, StreamWritesWholePagesAndTakesItsWholeBufferOnceTheFileIsLarge) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    constexpr std::size_t kBufferSize = kLargeWrite + kLargeWriteRoom;
    constexpr char kUntouched = '!';
    std::vector<char> storage(kBufferSize, kUntouched);
    OutStream stream;
    attachOutStream(stream, file, storage.data(), kBufferSize);
    std::string expected;
    std::vector<long> writes;
    long fileSize = 0;
    const auto noteWrites = [&] {
        const long size = std::ftell(file);
        if (size != fileSize) {
            writes.push_back(size - fileSize);
            fileSize = size;
        }
    };
    char block[kMaxCueBlock];
    for (unsigned i = 0; expected.size() < 6 * kWholeBufferAfter; ++i) {
        const std::size_t length = 40 + i % 50;
        for (std::size_t k = 0; k < length; ++k) {
            block[k] = static_cast<char>('a' + (i + k) % 26);
        }
        if (i % 3 != 0) {
            put(stream, block, length);
            expected.append(block, length);
        } else {
            // A run of up to kMaxRunSteps blocks, the last one's copy reaching 96 bytes on.
            const std::size_t run = 1 + i % kMaxRunSteps;
            char* out = reserve(stream, run * length + kBlockCopy);
            for (std::size_t k = 0; k < run; ++k) {
                std::memcpy(out + k * length, block, length);
                expected.append(block, length);
            }
            std::memset(out + run * length, kUntouched, kBlockCopy);
            commit(stream, run * length);
        }
        noteWrites();
        if (static_cast<std::size_t>(fileSize) < kWholeBufferAfter) {
            ASSERT_EQ(std::count(storage.begin() + kFirstCapacity, storage.end(), kUntouched),
                      static_cast<std::ptrdiff_t>(kBufferSize - kFirstCapacity))
                << "at " << fileSize;
        }
    }
    ASSERT_TRUE(closeOutStream(stream));
    noteWrites();
    ASSERT_GT(writes.size(), 12u);
    long before = 0;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        const auto size = static_cast<std::size_t>(writes[i]);
        EXPECT_EQ(size % kPageSize, 0u) << "write " << i << " of " << size;
        const auto offset = static_cast<std::size_t>(before);
        if (offset < kWholeBufferAfter) {
            // At most a page short of the room taken, less the largest reservation.
            EXPECT_LE(size, kFirstCapacity) << "write " << i;
            EXPECT_GT(size, kFirstCapacity - kPageSize - kMaxRunSteps * kMaxCueBlock - kBlockCopy)
                << "write " << i;
        } else {
            // Up to the file's next multiple of a large write: the whole of one from an aligned
            // offset on.
            EXPECT_EQ((offset + size) % kLargeWrite, 0u) << "write " << i << " at " << offset;
            if (offset % kLargeWrite == 0) {
                EXPECT_EQ(size, kLargeWrite) << "write " << i;
            }
        }
        before += writes[i];
    }
    const std::string written = contentsOf(file);
    std::fclose(file);
    EXPECT_EQ(written, expected);
}

// The room for copies of blocks covers the last block's whole copy: however full the stream
// is, the copies stay inside its buffer, and the bytes after the buffer stay as they were.
TEST(OutStream, RoomForCopiesCoversTheLastCopysOverhang) {
    constexpr std::size_t kSize = 2048;
    constexpr char kUntouched = '!';
    struct {
        char buffer[kSize];
        char after[kBlockCopy];
    } storage;
    std::FILE* file = std::fopen("/dev/null", "wb");
    ASSERT_NE(file, nullptr);
    for (const std::size_t length : {std::size_t{40}, std::size_t{64}, std::size_t{90}}) {
        for (const std::size_t count :
             {std::size_t{1}, std::size_t{7}, std::size_t{kMaxRunSteps}}) {
            if (count * length + kBlockCopy > kSize) {
                continue;
            }
            for (std::size_t fill = 0; fill < kSize; ++fill) {
                std::memset(storage.after, kUntouched, sizeof storage.after);
                OutStream stream;
                attachOutStream(stream, file, storage.buffer, kSize);
                const std::string before(fill, 'f');
                put(stream, before.data(), before.size());
                char* out = reserveCopies(stream, count, length, kBlockCopy);
                for (std::size_t k = 0; k < count; ++k) {
                    std::memset(out + k * length, 'c', kBlockCopy);
                }
                commit(stream, count * length);
                ASSERT_EQ(
                    std::count(std::begin(storage.after), std::end(storage.after), kUntouched),
                    static_cast<std::ptrdiff_t>(kBlockCopy))
                    << count << " copies of " << length << " bytes after " << fill;
            }
        }
    }
    std::fclose(file);
}

// A write error that only the close reports (network file systems do this) must fail the
// stream: here the descriptor is closed under the stream, so every write went through and only
// fclose fails.
TEST(OutStream, CloseReportsAFailingClose) {
    const std::string name = ::testing::TempDir() + "datesrt-close-test.srt";
    char buffer[64];
    OutStream stream;
    ASSERT_TRUE(openOutStream(stream, name.c_str(), buffer, sizeof buffer));
    put(stream, "1\r\n", 3);
    flushOutStream(stream);
    ASSERT_FALSE(stream.failed);
    ASSERT_EQ(::close(::fileno(stream.file)), 0);
    EXPECT_FALSE(closeOutStream(stream));
    std::remove(name.c_str());
}

} // namespace
} // namespace datesrt
