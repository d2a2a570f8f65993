// The checked reads of the byte reader, at the edges of the bytes: a field wholly inside is
// read, one that reaches past the end or starts past it (an offset near 2^32 included, whose sum
// with the field's length wraps) gives false and a zero, in this build as in every other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bytes/byte_reader.hpp"
#include "case_name.hpp"

namespace datesrt {
namespace {

// Eight bytes 0x11 0x22 ... 0x88.
constexpr std::uint8_t kBytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
constexpr ByteView kView{kBytes, sizeof kBytes};

struct ReadCase {
    std::string name;
    ByteOffset at = 0;
    bool inside = false;
    std::uint8_t u8 = 0; // the values read when inside
    std::uint16_t be16 = 0;
    std::uint32_t be32 = 0;
};

class CheckedRead : public ::testing::TestWithParam<ReadCase> {};

// Each row reads one field of each width at `at`; `inside` is whether the widest is inside, and
// the narrower fields of a row that is not inside are tested at their own last offsets.
TEST_P(CheckedRead, ReadsInsideAndRefusesPastTheEnd) {
    const ReadCase& row = GetParam();
    std::uint8_t u8 = 0xEE;
    std::uint16_t be16 = 0xEEEE;
    std::uint32_t be32 = 0xEEEEEEEE;
    EXPECT_EQ(readBe32(kView, row.at, be32), row.inside);
    EXPECT_EQ(be32, row.be32);
    if (row.inside) {
        EXPECT_TRUE(readU8(kView, row.at, u8));
        EXPECT_TRUE(readBe16(kView, row.at, be16));
        EXPECT_EQ(u8, row.u8);
        EXPECT_EQ(be16, row.be16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CheckedRead,
    ::testing::Values(ReadCase{"AtTheStart", 0, true, 0x11, 0x1122, 0x11223344},
                      ReadCase{"EndingAtTheLastByte", 4, true, 0x55, 0x5566, 0x55667788},
                      ReadCase{"OneBytePastTheEnd", 5, false}, ReadCase{"AtTheEnd", 8, false},
                      ReadCase{"FarPastTheEnd", 0x80000000u, false},
                      ReadCase{"WrappingToTheStart", 0xFFFFFFFEu, false}),
    test::caseName<ReadCase>);

TEST(CheckedRead, NarrowFieldsEndAtTheLastByte) {
    std::uint8_t u8 = 0xEE;
    std::uint16_t be16 = 0xEEEE;
    EXPECT_TRUE(readU8(kView, 7, u8));
    EXPECT_EQ(u8, 0x88);
    EXPECT_FALSE(readU8(kView, 8, u8));
    EXPECT_EQ(u8, 0);
    EXPECT_TRUE(readBe16(kView, 6, be16));
    EXPECT_EQ(be16, 0x7788);
    EXPECT_FALSE(readBe16(kView, 7, be16));
    EXPECT_EQ(be16, 0);
    EXPECT_FALSE(readBe16(kView, 0xFFFFFFFFu, be16));
}

TEST(CheckedRead, CopiesAndComparesOnlyInside) {
    char copy[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(copyBytes(kView, 4, copy, 4));
    EXPECT_EQ(static_cast<std::uint8_t>(copy[0]), 0x55);
    EXPECT_FALSE(copyBytes(kView, 5, copy, 4));
    EXPECT_EQ(static_cast<std::uint8_t>(copy[0]), 0x55) << "a refused copy copies nothing";
    EXPECT_TRUE(bytesEqual(kView, 6, "\x77\x88", 2));
    EXPECT_FALSE(bytesEqual(kView, 7, "\x88\x00", 2));
    EXPECT_FALSE(bytesEqual(kView, 0xFFFFFFFFu, "\x11\x22", 2));
}

} // namespace
} // namespace datesrt
