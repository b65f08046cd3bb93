// Little-endian record files.
#include "fio.h"
#include "qtl.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves integers of up to 32 bits, raw blocks and counted strings between memory and a stream, low
// byte first whatever the host's byte order. The integer operators go through read_le and
// write_le, which hand a small byte array to read() or write(). Either class borrows a caller's
// stream or owns one it opened; m_stream points to the one in use and is null when closed. A
// failure stays in the stream's state, so a chain of >> or << can be checked once at its end with
// good().
template <typename T>
bool read_le(FIO_BIN_IFILE& file, T& value)
{
    unsigned char bytes[sizeof(T)];
    // Zeroed before the read, so a failed read leaves 0 rather than an old value.
    value = 0;
    if (!file.read(bytes, sizeof(T))) {
        return false;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234. Each byte is widened to unsigned 32 bits
        // first, since a high byte shifted by 24 would not fit a signed int.
        v |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    // Narrowing restores the sign: FF FF read as a 16-bit signed value gives -1.
    value = static_cast<T>(v);
    return true;
}

template <typename T>
bool write_le(FIO_BIN_OFILE& file, T value)
{
    unsigned char bytes[sizeof(T)];
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    return file.write(bytes, sizeof(T));
}

}  // namespace

// --- input -----------------------------------------------------------------------------

FIO_BIN_IFILE::FIO_BIN_IFILE() = default;

FIO_BIN_IFILE::FIO_BIN_IFILE(std::istream& stream)
{
    attach(&stream);
}

void FIO_BIN_IFILE::attach(std::istream* stream)
{
    m_stream = stream;
    // Finds the gzip stream type even when the caller passed it as a plain istream. For any other
    // stream this is null and the has_error() checks are skipped.
    m_gzip_stream = dynamic_cast<const QTL_ZIFSTREAM*>(stream);
}

FIO_BIN_IFILE::FIO_BIN_IFILE(const char* path)
{
    open(path);
}

FIO_BIN_IFILE::~FIO_BIN_IFILE() = default;

bool FIO_BIN_IFILE::open(const char* path)
{
    // Closing first means a failed open leaves the object closed, not still reading the previous
    // file.
    close();
    auto stream = std::make_unique<QTL_ZIFSTREAM>(path, std::ios::in | std::ios::binary);
    if (!stream->is_open()) {
        return false;
    }
    m_own = std::move(stream);
    attach(m_own.get());
    return true;
}

void FIO_BIN_IFILE::close()
{
    // Both pointers are cleared before the owned stream is destroyed, so neither dangles. A
    // borrowed stream is only let go.
    attach(nullptr);
    m_own.reset();
}

bool FIO_BIN_IFILE::is_open() const
{
    return m_stream != nullptr;
}

bool FIO_BIN_IFILE::good() const
{
    return m_stream != nullptr && m_stream->good() && !(m_gzip_stream != nullptr && m_gzip_stream->has_error());
}

bool FIO_BIN_IFILE::eof() const
{
    return m_stream != nullptr && m_stream->eof();
}

bool FIO_BIN_IFILE::read(void* data, std::size_t size)
{
    // An empty read takes nothing and accepts a null buffer; its result is just the present state.
    if (size == 0) {
        return good();
    }
    if (data == nullptr || !good()) {
        if (m_stream != nullptr) {
            m_stream->setstate(std::ios::failbit);
        }
        if (data != nullptr) {
            std::memset(data, 0, size);
        }
        return false;
    }
    m_stream->read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    const auto got = static_cast<std::size_t>(m_stream->gcount());
    // All or nothing: with 4 bytes asked and 3 left, the buffer is zeroed and failbit set, so no
    // caller sees a partial record.
    if (got != size || (m_gzip_stream != nullptr && m_gzip_stream->has_error())) {
        std::memset(data, 0, size);
        m_stream->setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// Consumes size bytes but keeps only the text before the first NUL: an 8-byte field holding "ab"
// and six NULs gives "ab". On failure text is left empty.
bool FIO_BIN_IFILE::read_string(std::string& text, std::size_t size)
{
    // The size usually comes from the file itself: the buffer grows with the bytes that
    // actually arrive, so a huge length in a short file costs no more than the file.
    constexpr std::size_t step = 64 * 1024;
    text.clear();
    std::string raw;
    while (raw.size() < size) {
        const std::size_t have = raw.size();
        // A size of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::size_t chunk = std::min(step, size - have);
        raw.resize(have + chunk);
        if (!read(raw.data() + have, chunk)) {
            return false;
        }
    }
    text.assign(raw.c_str());
    return true;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::uint8_t& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::int8_t& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(char& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::uint16_t& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::int16_t& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::uint32_t& value)
{
    read_le(*this, value);
    return *this;
}

FIO_BIN_IFILE& FIO_BIN_IFILE::operator>>(std::int32_t& value)
{
    read_le(*this, value);
    return *this;
}

bool FIO_BIN_IFILE::seek(std::uint64_t offset)
{
    if (m_stream == nullptr || m_stream->bad()) {
        return false;
    }
    // Having read past the end leaves eofbit and failbit set, and seekg fails while failbit
    // stands; clearing them lets a caller go back. A stream with badbit was refused above.
    m_stream->clear();
    m_stream->seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    return !m_stream->fail();
}

std::int64_t FIO_BIN_IFILE::tell()
{
    if (m_stream == nullptr) {
        return -1;
    }
    // tellg() gives -1 on a failed stream, the same answer as for no stream.
    return static_cast<std::int64_t>(m_stream->tellg());
}

// --- output ----------------------------------------------------------------------------

FIO_BIN_OFILE::FIO_BIN_OFILE() = default;

FIO_BIN_OFILE::FIO_BIN_OFILE(std::ostream& stream) : m_stream(&stream) {}

FIO_BIN_OFILE::FIO_BIN_OFILE(const char* path, bool gzip)
{
    open(path, gzip);
}

// A stream that has already failed is discarded rather than closed. The result of close() is lost
// here, so a caller who must know whether the file was completed calls close() itself.
FIO_BIN_OFILE::~FIO_BIN_OFILE()
{
    if (m_own) {
        auto* z = static_cast<QTL_ZOFSTREAM*>(m_own.get());
        if (z->is_open()) {
            if (z->good()) {
                z->close();
            } else {
                z->discard();
            }
        }
    }
}

bool FIO_BIN_OFILE::open(const char* path, bool gzip)
{
    // Unlike the input class, an output in use is not replaced: the caller must close() or
    // discard() it first, and a borrowed stream blocks open() for good.
    if (m_stream != nullptr) {
        return false;
    }
    auto stream = std::make_unique<QTL_ZOFSTREAM>();
    if (!stream->open(path, std::ios::out | std::ios::binary, gzip)) {
        return false;
    }
    m_own = std::move(stream);
    m_stream = m_own.get();
    return true;
}

bool FIO_BIN_OFILE::close()
{
    if (m_stream == nullptr) {
        return false;
    }
    bool ok;
    if (m_own) {
        // The cast holds because open() stores only a QTL_ZOFSTREAM in m_own.
        ok = static_cast<QTL_ZOFSTREAM*>(m_own.get())->close();
        m_own.reset();
        m_stream = nullptr;
    } else {
        // A borrowed stream is flushed but stays attached, so is_open() remains true and writing
        // can go on.
        m_stream->flush();
        ok = m_stream->good();
    }
    return ok;
}

void FIO_BIN_OFILE::discard()
{
    // Does nothing for a borrowed stream, whose content belongs to the caller.
    if (m_own) {
        static_cast<QTL_ZOFSTREAM*>(m_own.get())->discard();
        m_own.reset();
        m_stream = nullptr;
    }
}

bool FIO_BIN_OFILE::is_open() const
{
    return m_stream != nullptr;
}

bool FIO_BIN_OFILE::good() const
{
    return m_stream != nullptr && m_stream->good();
}

bool FIO_BIN_OFILE::write(const void* data, std::size_t size)
{
    // Checked before the size, so even an empty write reports an earlier failure.
    if (!good()) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (data == nullptr) {
        // badbit makes the writes that follow fail too, so the missing block cannot go unnoticed
        // at the end.
        m_stream->setstate(std::ios::badbit);
        return false;
    }
    m_stream->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return m_stream->good();
}

bool FIO_BIN_OFILE::flush()
{
    if (m_stream == nullptr) {
        return false;
    }
    m_stream->flush();
    return m_stream->good();
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::uint8_t value)
{
    write_le(*this, value);
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::int8_t value)
{
    write_le(*this, static_cast<std::uint8_t>(value));
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(char value)
{
    write_le(*this, static_cast<std::uint8_t>(value));
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::uint16_t value)
{
    write_le(*this, value);
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::int16_t value)
{
    // Converting to unsigned keeps the bit pattern: -2 is written as FE FF.
    write_le(*this, static_cast<std::uint16_t>(value));
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::uint32_t value)
{
    write_le(*this, value);
    return *this;
}

FIO_BIN_OFILE& FIO_BIN_OFILE::operator<<(std::int32_t value)
{
    write_le(*this, static_cast<std::uint32_t>(value));
    return *this;
}
