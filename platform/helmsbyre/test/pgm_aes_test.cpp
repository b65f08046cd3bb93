#include "pgm_aes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> hex(const std::string& s)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// The programmer keeps a typed key with its first digits in the last byte.
std::vector<unsigned char> stored_key(const std::string& typed)
{
    std::vector<unsigned char> k = hex(typed);
    std::reverse(k.begin(), k.end());
    return k;
}

TEST(HelmsbyrePgmAes, KnownAnswers)
{
    struct ROW
    {
        const char* source;
        unsigned mode;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const std::string zero_iv(32, '0');
    const ROW rows[] = {
        // FIPS-197 appendix C (one block, CBC with a zero IV is the plain cipher).
        {"FIPS-197 C.1", PGM_AES_MODE_CBC, "000102030405060708090a0b0c0d0e0f", zero_iv.c_str(),
         "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"FIPS-197 C.3", PGM_AES_MODE_CBC, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         zero_iv.c_str(), "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        // SP 800-38A F.2.1, F.3.13, F.4.1, F.5.1 (first block).
        {"CBC", PGM_AES_MODE_CBC, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172a", "7649abac8119b246cee98e9b12e9197d"},
        {"CFB128", PGM_AES_MODE_CFB, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172a", "3b3fd92eb72dad20333449f8e83cfb4a"},
        {"OFB", PGM_AES_MODE_OFB, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172a", "3b3fd92eb72dad20333449f8e83cfb4a"},
        {"CTR", PGM_AES_MODE_CTR, "2b7e151628aed2a6abf7158809cf4f3c", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         "6bc1bee22e409f96e93d7e117393172a", "874d6191b620e3261bef6864990db6ce"},
    };
    for (const ROW& r : rows) {
        const auto key = stored_key(r.key);
        const auto iv = hex(r.iv);
        const auto plain = hex(r.plain);
        std::vector<unsigned char> out(16 + 256, 0xEE);
        unsigned out_len = 0;
        PGM_AES aes;
        ASSERT_EQ(aes.do_something(plain.data(), out.data(), 128, &out_len, key.data(),
                                   static_cast<unsigned>(8 * key.size()), iv.data(), 128, r.mode),
                  PGM_AES_SUCCESS)
            << r.source;
        EXPECT_EQ(out_len, 128u) << r.source;
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 16), hex(r.cipher)) << r.source;
    }
}

TEST(HelmsbyrePgmAes, LengthsAndRefusals)
{
    const auto key = stored_key("000102030405060708090a0b0c0d0e0f");
    const std::vector<unsigned char> iv(8, 0x11);  // a 64-bit IV is zero-extended
    std::vector<unsigned char> src(17, 0xFF), out(17 + 32 + 256, 0);
    unsigned out_len = 0;
    PGM_AES aes;
    // 136 bits: the stream modes keep the length, CBC pads to 256.
    ASSERT_EQ(aes.do_something(src.data(), out.data(), 136, &out_len, key.data(), 128, iv.data(), 64, 7), 0);
    EXPECT_EQ(out_len, 136u);
    ASSERT_EQ(aes.do_something(src.data(), out.data(), 136, &out_len, key.data(), 128, iv.data(), 64, 5), 0);
    EXPECT_EQ(out_len, 256u);
    // A partial last byte: the unused bits of the output stay clear.
    ASSERT_EQ(aes.do_something(src.data(), out.data(), 12, &out_len, key.data(), 128, iv.data(), 64, 7), 0);
    EXPECT_EQ(out_len, 12u);
    EXPECT_EQ(out[1] & 0xF0, 0);

    EXPECT_EQ(aes.do_something(src.data(), out.data(), 128, &out_len, key.data(), 192, iv.data(), 64, 7),
              PGM_AES_INVALID_KEY_LENGTH);
    EXPECT_EQ(aes.do_something(src.data(), out.data(), 128, &out_len, key.data(), 128, iv.data(), 60, 7),
              PGM_AES_INVALID_IV_LENGTH);
    EXPECT_EQ(aes.do_something(src.data(), out.data(), 128, &out_len, key.data(), 128, iv.data(), 64, 6),
              PGM_AES_UNSUPPORTED_MODE);
    EXPECT_EQ(aes.do_something(nullptr, out.data(), 128, &out_len, key.data(), 128, iv.data(), 64, 7),
              PGM_AES_INVALID_ARGUMENT);
    // CBC would pad this to 2^32 bits, which the reported length cannot hold: refused before
    // the (short) source is read.
    EXPECT_EQ(aes.do_something(src.data(), out.data(), 0xFFFFFF81u, &out_len, key.data(), 128, iv.data(), 64, 5),
              PGM_AES_INVALID_ARGUMENT);
    EXPECT_EQ(out_len, 0u);
}

}  // namespace
