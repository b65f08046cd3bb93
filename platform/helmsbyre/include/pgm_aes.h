// AES (FIPS-197) encryption of configuration data for the programmer, on the platform's
// libcrypto.
//
// Mode codes: 5 CBC, 7 CTR (the counter block is the IV, zero-extended to 128 bits and
// incremented as one big-endian 128-bit number per block), 8 OFB, 23 CFB (128-bit
// feedback).  An IV of 8 to 128 bits (whole bytes) is zero-extended to 128 bits.
//
// Keys are taken in the programmer's storage order: the key text typed most significant
// digit first is held with its first two digits in the LAST byte of the buffer.  The key
// is turned into the FIPS-197 byte order internally, so a typed key gives the standard
// result.  Keys of 128 or 256 bits are accepted.  Every copy of key material made here is
// wiped before the call returns; keys are never written anywhere else.
//
// Lengths are in bits.  The stream modes (7, 8, 23) give as many bits as they are given;
// CBC pads the data with zero bits to a whole number of 128-bit blocks and gives them all.
// The output buffer must hold the output's bytes; bits of its last byte beyond the output
// are cleared.
#ifndef PGM_AES_H
#define PGM_AES_H

#define HELMSBYRE_EXPORT __attribute__((visibility("default")))

enum PGM_AES_ERROR_CODE : int
{
    PGM_AES_SUCCESS = 0,
    PGM_AES_INVALID_ARGUMENT = 1,    // a null pointer, no data, or CBC output beyond 2^32 - 1 bits
    PGM_AES_INVALID_KEY_LENGTH = 2,  // not 128 or 256 bits
    PGM_AES_INVALID_IV_LENGTH = 3,   // not 8 to 128 bits in whole bytes
    PGM_AES_UNSUPPORTED_MODE = 4,
    PGM_AES_CIPHER_ERROR = 5,        // the cipher library failed
};

enum PGM_AES_MODE_CODE : unsigned
{
    PGM_AES_MODE_CBC = 5,
    PGM_AES_MODE_CTR = 7,
    PGM_AES_MODE_OFB = 8,
    PGM_AES_MODE_CFB = 23,
};

class HELMSBYRE_EXPORT PGM_AES
{
public:
    PGM_AES();
    ~PGM_AES();
    PGM_AES(const PGM_AES&) = delete;
    PGM_AES& operator=(const PGM_AES&) = delete;

    // Encrypts src_bits bits of src into dst; *out_len receives the output's bit count.
    PGM_AES_ERROR_CODE do_something(const unsigned char* src, unsigned char* dst, unsigned src_bits,
                                    unsigned* out_len, const unsigned char* key, unsigned key_bits,
                                    const unsigned char* iv, unsigned iv_bits, unsigned mode);
};

#endif
