// MD5 digests on OpenSSL's libcrypto.
#include "qtl.h"

#include <openssl/evp.h>

#include <cstring>

struct QTL_MD5::IMPL
{
    EVP_MD_CTX* ctx = nullptr;
    // Once true, digest holds the final result and ctx takes no more data until reset().
    bool finished = false;
    unsigned char digest[16] = {};
};

QTL_MD5::QTL_MD5() : m_impl(new IMPL)
{
    m_impl->ctx = EVP_MD_CTX_new();
    reset();
}

QTL_MD5::~QTL_MD5()
{
    EVP_MD_CTX_free(m_impl->ctx);
}

void QTL_MD5::reset()
{
    m_impl->finished = false;
    std::memset(m_impl->digest, 0, sizeof(m_impl->digest));
    if (m_impl->ctx != nullptr) {
        EVP_DigestInit_ex(m_impl->ctx, EVP_md5(), nullptr);
    }
}

void QTL_MD5::update(const void* data, std::size_t size)
{
    // Data that arrives after a digest was taken starts a new message instead of extending the old
    // one; even a zero-size update does this.
    if (m_impl->finished) {
        reset();
    }
    if (m_impl->ctx != nullptr && size > 0 && data != nullptr) {
        EVP_DigestUpdate(m_impl->ctx, data, size);
    }
}

void QTL_MD5::get_digest(unsigned char digest[16])
{
    // The context is finalized once per message; later calls copy the stored bytes, so repeated
    // reads agree.
    if (!m_impl->finished) {
        unsigned int len = 0;
        if (m_impl->ctx != nullptr) {
            EVP_DigestFinal_ex(m_impl->ctx, m_impl->digest, &len);
        }
        m_impl->finished = true;
    }
    std::memcpy(digest, m_impl->digest, 16);
}

std::string QTL_MD5::hex_digest()
{
    static const char hex[] = "0123456789abcdef";
    unsigned char d[16];
    get_digest(d);
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first: the byte 0xA5 at i = 2 sets text[4] to 'a' and text[5] to '5'.
        text[2 * i] = hex[d[i] >> 4];
        text[2 * i + 1] = hex[d[i] & 0x0F];
    }
    return text;
}

std::string QTL_MD5::hex_digest_of(const void* data, std::size_t size)
{
    QTL_MD5 md5;
    md5.update(data, size);
    return md5.hex_digest();
}
