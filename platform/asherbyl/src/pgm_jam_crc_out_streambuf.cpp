// Output stream buffer with the running STAPL text CRC.
#include "pgm_jam_crc_out_streambuf.h"
#include "asherbyl_crc.h"

namespace {

// Passes text on to another stream while keeping a running 16-bit CRC of it. Characters gather in
// a fixed buffer, and a flush feeds them to the CRC, then writes them out. The stored CRC
// therefore covers flushed characters only, and a query must add the pending ones. One engine,
// built on first use, serves all buffers.
const ASHERBYL_CRC_ENGINE& jam_crc()
{
    static const ASHERBYL_CRC_ENGINE engine(0x8408u);
    return engine;
}

}  // namespace

// The destructor still writes to this stream, so it must outlive the buffer.
PGM_JAM_CRC_OUT_STREAMBUF::PGM_JAM_CRC_OUT_STREAMBUF(std::ostream& out) : m_out(out), m_crc(0xFFFF)
{
    setp(m_buffer, m_buffer + sizeof m_buffer);
}

PGM_JAM_CRC_OUT_STREAMBUF::~PGM_JAM_CRC_OUT_STREAMBUF()
{
    flush_buffer();
}

unsigned short PGM_JAM_CRC_OUT_STREAMBUF::get_crc() const
{
    // Continues the stored CRC over the pending characters without flushing, so a query changes
    // neither the output nor the state.
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    return static_cast<unsigned short>(
        jam_crc().update(m_crc, reinterpret_cast<const unsigned char*>(pbase()), pending));
}

void PGM_JAM_CRC_OUT_STREAMBUF::reset_crc(unsigned short value)
{
    // Pending characters must go first, or they would later be counted into the new value.
    flush_buffer();
    m_crc = value;
}

bool PGM_JAM_CRC_OUT_STREAMBUF::flush_buffer()
{
    const std::streamsize pending = pptr() - pbase();
    if (pending == 0)
        return true;
    m_crc = static_cast<unsigned short>(
        jam_crc().update(m_crc, reinterpret_cast<const unsigned char*>(pbase()), static_cast<std::size_t>(pending)));
    m_out.write(pbase(), pending);
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return static_cast<bool>(m_out);
}

PGM_JAM_CRC_OUT_STREAMBUF::int_type PGM_JAM_CRC_OUT_STREAMBUF::overflow(int_type ch)
{
    if (!flush_buffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    // Success must not look like eof, even when ch itself was eof.
    return traits_type::not_eof(ch);
}

std::streamsize PGM_JAM_CRC_OUT_STREAMBUF::xsputn(const char* s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n) {
        std::streamsize room = epptr() - pptr();
        if (room == 0) {
            if (!flush_buffer())
                return done;
            room = epptr() - pptr();
        }
        const std::streamsize take = (n - done < room) ? n - done : room;
        traits_type::copy(pptr(), s + done, static_cast<std::size_t>(take));
        // The cast can't overflow, as take is at most the buffer size.
        pbump(static_cast<int>(take));
        done += take;
    }
    return done;
}

int PGM_JAM_CRC_OUT_STREAMBUF::sync()
{
    if (!flush_buffer())
        return -1;
    m_out.flush();
    return m_out ? 0 : -1;
}
