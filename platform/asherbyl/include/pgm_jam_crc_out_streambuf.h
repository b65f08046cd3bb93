// Output stream buffer that passes every character on to another stream and keeps the
// running 16-bit CRC that a STAPL player checks over the text of a JAM file: reflected
// polynomial 0x8408, register starting at 0xFFFF, characters fed least significant bit
// first.  The register is kept without final XOR; the file's CRC statement carries
// get_crc() ^ 0xFFFF.
#ifndef PGM_JAM_CRC_OUT_STREAMBUF_H
#define PGM_JAM_CRC_OUT_STREAMBUF_H

#include "asherbyl.h"

#include <ostream>
#include <streambuf>

class ASHERBYL_EXPORT PGM_JAM_CRC_OUT_STREAMBUF : public std::streambuf
{
public:
    explicit PGM_JAM_CRC_OUT_STREAMBUF(std::ostream& out);
    ~PGM_JAM_CRC_OUT_STREAMBUF() override;
    PGM_JAM_CRC_OUT_STREAMBUF(const PGM_JAM_CRC_OUT_STREAMBUF&) = delete;
    PGM_JAM_CRC_OUT_STREAMBUF& operator=(const PGM_JAM_CRC_OUT_STREAMBUF&) = delete;

    // The running CRC register over every character written so far (buffered characters
    // included).
    unsigned short get_crc() const;
    void reset_crc(unsigned short value = 0xFFFF);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool flush_buffer();

    std::ostream& m_out;
    unsigned short m_crc;
    char m_buffer[4096];
};

#endif
