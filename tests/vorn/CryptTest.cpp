/*
 * Checks vorn::decrypt as a self-inverse byte transform whose output has the input's length.
 * Decrypting a run of zero bytes exposes the key that is applied at each position, and this key
 * depends on the text's length. Other cases round-trip sample bytes and multi-byte UTF-8, and
 * check that the byte-array and string overloads agree, including for bytes at or above 0x80.
 */
#include "vorn/Crypt.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vorn::decrypt;

namespace {

// Gives distinct, non-zero sample bytes that run past 0x7F: byte 0 is 3, byte 1 is 10 and byte 40
// is 283 & 0xFF = 27.
std::string bytes(std::size_t n) {
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        text[i] = static_cast<char>(i * 7 + 3);
    }
    return text;
}

unsigned byteAt(const std::string& text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

TEST(CryptTest, TheEmptyTextGivesTheEmptyText) {
    EXPECT_EQ(decrypt(std::string_view()), "");
}

// The key for position i is (length + 1 + i) & 0xFF: for length 300 it starts at 301 & 0xFF = 45,
// and the last position gives (2 * length) & 0xFF.
TEST(CryptTest, TheKeyStartsAtLengthPlusOneAndWrapsAfter255) {
    struct Row {
        std::size_t length;
        unsigned firstKey;
        unsigned secondKey;
    };
    for (const Row& row :
         {Row{1, 2, 0}, Row{31, 32, 33}, Row{254, 255, 0}, Row{255, 0, 1}, Row{300, 45, 46}}) {
        SCOPED_TRACE(row.length);
        const std::string zeros(row.length, '\0');
        const std::string keys = decrypt(zeros);
        ASSERT_EQ(keys.size(), row.length);
        EXPECT_EQ(byteAt(keys, 0), row.firstKey);
        if (row.length > 1) {
            EXPECT_EQ(byteAt(keys, 1), row.secondKey);
        }
        EXPECT_EQ(byteAt(keys, row.length - 1), (2 * row.length) & 0xFF);
    }
}

TEST(CryptTest, ApplyingItTwiceGivesBackTheSameBytes) {
    // The lengths sit on either side of 255 and 256, where the key wraps. At 255 the first key
    // byte is 0 and leaves byte 0 as it is, but later bytes still change, so EXPECT_NE holds.
    for (std::size_t n : {1u, 2u, 30u, 254u, 255u, 256u, 257u, 511u, 600u}) {
        SCOPED_TRACE(n);
        const std::string plain = bytes(n);
        const std::string stored = decrypt(plain);
        EXPECT_NE(stored, plain);
        EXPECT_EQ(decrypt(stored), plain);
    }
}

TEST(CryptTest, ByteArraysAndTextsGiveTheSameResult) {
    // 0xFF and 0x80 are negative as a signed char, so this catches a difference between the
    // overloads in how they widen bytes.
    const std::vector<unsigned char> stored = {0x41, 0x64, 0x77, 0x7d, 0xFF, 0x80};
    const std::string asText(stored.begin(), stored.end());
    EXPECT_EQ(decrypt(stored), decrypt(asText));
}

TEST(CryptTest, Utf8ComesBackAsTheSameUtf8) {
    const std::string plain = "Gr\xC3\xBC\xC3\x9F"
                              "e aus K\xC3\xB6ln \xE2\x82\xAC";
    EXPECT_EQ(decrypt(decrypt(plain)), plain);
}

} // namespace
