// AES encryption of configuration data on libcrypto.
#include "pgm_aes.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string.h>
#include <vector>

namespace {

// Wipes a buffer of secret or plain data when it goes out of scope.
class WIPED_BUFFER
{
public:
    // Zero filling is relied on below: it extends a short IV to 16 bytes and supplies the CBC
    // padding.
    explicit WIPED_BUFFER(std::size_t n) : m_data(n, 0) {}
    // explicit_bzero is used because a plain memset just before the memory is freed may be
    // optimised away. The vector keeps its first size, so no earlier allocation with old contents
    // is left behind.
    ~WIPED_BUFFER() { explicit_bzero(m_data.data(), m_data.size()); }
    WIPED_BUFFER(const WIPED_BUFFER&) = delete;
    WIPED_BUFFER& operator=(const WIPED_BUFFER&) = delete;
    unsigned char* data() { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }

private:
    std::vector<unsigned char> m_data;
};

// Lets unique_ptr release the context on every return path, including failed cipher calls.
struct CTX_FREE
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }  // cleanses the key schedule
};

// Any key_bits other than 256 selects the 128-bit cipher, so the caller must check the key length
// first. An unknown mode gives null.
const EVP_CIPHER* cipher_for(unsigned mode, unsigned key_bits)
{
    const bool k256 = key_bits == 256;
    switch (mode) {
    case PGM_AES_MODE_CBC: return k256 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    case PGM_AES_MODE_CTR: return k256 ? EVP_aes_256_ctr() : EVP_aes_128_ctr();
    case PGM_AES_MODE_OFB: return k256 ? EVP_aes_256_ofb() : EVP_aes_128_ofb();
    case PGM_AES_MODE_CFB: return k256 ? EVP_aes_256_cfb128() : EVP_aes_128_cfb128();
    default: return nullptr;
    }
}

}  // namespace

PGM_AES::PGM_AES() = default;

PGM_AES::~PGM_AES() = default;

PGM_AES_ERROR_CODE PGM_AES::do_something(const unsigned char* src, unsigned char* dst, unsigned src_bits,
                                         unsigned* out_len, const unsigned char* key, unsigned key_bits,
                                         const unsigned char* iv, unsigned iv_bits, unsigned mode)
{
    // Cleared before the checks, so every refusal or cipher failure leaves a count of 0.
    if (out_len != nullptr)
        *out_len = 0;
    if (src == nullptr || dst == nullptr || out_len == nullptr || key == nullptr || iv == nullptr || src_bits == 0)
        return PGM_AES_INVALID_ARGUMENT;
    if (key_bits != 128 && key_bits != 256)
        return PGM_AES_INVALID_KEY_LENGTH;
    if (iv_bits == 0 || iv_bits > 128 || iv_bits % 8 != 0)
        return PGM_AES_INVALID_IV_LENGTH;
    const EVP_CIPHER* cipher = cipher_for(mode, key_bits);
    if (cipher == nullptr)
        return PGM_AES_UNSUPPORTED_MODE;

    // CBC pads to whole blocks; a padded length that no longer fits the bit count reported
    // in *out_len is refused before any data is read.
    const bool block_mode = mode == PGM_AES_MODE_CBC;
    // Widened before the addition so that it cannot wrap in 32 bits. For CBC, 136 bits give 263 /
    // 128 = 2 blocks, or 256 bits, while 0xFFFFFF81 bits give exactly 2^32 and are refused next.
    const std::size_t out_bits = block_mode ? (static_cast<std::size_t>(src_bits) + 127) / 128 * 128 : src_bits;
    if (out_bits > 0xFFFFFFFFu)
        return PGM_AES_INVALID_ARGUMENT;

    const std::size_t key_bytes = key_bits / 8;
    WIPED_BUFFER fips_key(key_bytes);
    // Byte order is reversed, but the bits within each byte stay as they are.
    for (std::size_t i = 0; i < key_bytes; ++i)
        fips_key.data()[i] = key[key_bytes - 1 - i];
    WIPED_BUFFER counter(16);
    std::memcpy(counter.data(), iv, iv_bits / 8);

    const std::size_t in_bytes = (static_cast<std::size_t>(src_bits) + 7) / 8;
    const std::size_t out_bytes = (out_bits + 7) / 8;
    // Sized for the output, so in CBC the bytes after the source stay zero as padding. Copying the
    // source first also means that dst may overlap it.
    WIPED_BUFFER plain(out_bytes);
    std::memcpy(plain.data(), src, in_bytes);
    // The valid bits of a partial byte are its low ones: 12 bits take 2 bytes, and the mask 0x0F
    // keeps the low four bits of the second.
    if (src_bits % 8 != 0)
        plain.data()[in_bytes - 1] &= static_cast<unsigned char>((1u << (src_bits % 8)) - 1);

    std::unique_ptr<EVP_CIPHER_CTX, CTX_FREE> ctx(EVP_CIPHER_CTX_new());
    int n = 0, tail = 0;
    // Library padding is turned off because the data is already padded; otherwise CBC would add
    // another block beyond the promised output size. The cast to int fits, since out_bytes is at
    // most 2^29.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, fips_key.data(), counter.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &n, plain.data(), static_cast<int>(out_bytes)) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + n, &tail) != 1 || static_cast<std::size_t>(n + tail) != out_bytes)
        return PGM_AES_CIPHER_ERROR;
    // The stream ciphers work on whole bytes, so keystream bits fill the unused part of the last
    // byte until they are masked.
    if (out_bits % 8 != 0)
        dst[out_bytes - 1] &= static_cast<unsigned char>((1u << (out_bits % 8)) - 1);
    *out_len = static_cast<unsigned>(out_bits);
    return PGM_AES_SUCCESS;
}
