// The POF stream library: transports over input streams and the file-information reader of
// new-format SRAM object files.
#include "grimseyl.h"
#include "grimseyl_test.h"

#include "asherbyl_crc.h"
#include "platform_file_write.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// read_packet has a case for each of these tags except the terminator, which parse handles itself
// because it ends the packet loop.
constexpr std::uint16_t TAG_CREATOR_ID = 1;
constexpr std::uint16_t TAG_DEVICE_NAME = 2;
constexpr std::uint16_t TAG_COMMENT_TEXT = 3;
constexpr std::uint16_t TAG_TERMINATOR = 8;
constexpr std::uint16_t TAG_POFID = 23;
constexpr std::uint16_t TAG_ICD_DEVICE_NAME2 = 47;
constexpr std::uint16_t TAG_PROG_MODE = 52;
// Texts longer than this are damage, not names.
constexpr std::uint32_t MAX_TEXT = 1u << 20;

// Shared by the whole process: grimseyl_test_inject sets it, and create_transport, get_device_name
// and IO_FACTORY::read look at it on each call.
std::atomic<GRIMSEYL_TEST_FAILURE> g_failure{GRIMSEYL_TEST_FAILURE::NONE};

// Built on first use and shared by CRC_READER and grimseyl_test_file_bytes, so reading and writing
// agree on the polynomial.
const ASHERBYL_CRC_ENGINE& crc_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0x8408);
    return engine;
}

// Keeps its own count of bytes left instead of asking the stream, so nothing else may move the
// stream while the transport is in use.
class STREAM_TRANSPORT final : public POF_ITRANSPORT
{
public:
    STREAM_TRANSPORT(std::istream& stream, std::uint64_t size) : m_stream(stream), m_left(size) {}

    bool read(void* data, std::uint64_t size) override
    {
        // Refused before the stream is touched: the position stays where it was, and the
        // subtraction below cannot wrap.
        if (size > m_left)
            return false;
        m_stream.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
        if (static_cast<std::uint64_t>(m_stream.gcount()) != size)
        {
            // After a short read the position no longer matches the count, so the budget drops to
            // zero and later reads of one byte or more fail.
            m_left = 0;
            return false;
        }
        m_left -= size;
        return true;
    }
    std::uint64_t remaining() const override { return m_left; }

private:
    std::istream& m_stream;
    std::uint64_t m_left;
};

class TRANSPORT_FACTORY final : public POF_ITRANSPORT_FACTORY
{
public:
    std::unique_ptr<POF_ITRANSPORT> create_transport(std::istream& stream) override
    {
        if (g_failure.load() == GRIMSEYL_TEST_FAILURE::NO_TRANSPORT || !stream.good())
            return nullptr;
        // The size is measured from the current position, not from offset 0: a stream of 50 bytes
        // standing at 10 gives a transport of 40. The stream is then put back at the start
        // position, because the seek to the end moved it.
        const std::istream::pos_type start = stream.tellg();
        if (start == std::istream::pos_type(-1) || !stream.seekg(0, std::ios::end))
            return nullptr;
        const std::istream::pos_type end = stream.tellg();
        if (end == std::istream::pos_type(-1) || end < start || !stream.seekg(start))
            return nullptr;
        return std::make_unique<STREAM_TRANSPORT>(stream, static_cast<std::uint64_t>(end - start));
    }
};

struct INFO
{
    std::string creator, device_name, icd_device_name, icd_version, comment;
    std::uint32_t pof_id = 0;
    std::uint32_t prog_mode = 0;
};

// The data members are public because IO_FACTORY::read fills them directly; callers see only the
// const getters of the interface.
class FILE_INFO_READER final : public POF_IFILE_INFO_READER
{
public:
    std::string get_creator() const override { return m_info.creator; }
    std::string get_device_name() const override
    {
        // Looked up on each call, so the injected failure also affects a reader that was filled
        // before the injection.
        return g_failure.load() == GRIMSEYL_TEST_FAILURE::EMPTY_DEVICE_NAME ? std::string() : m_info.device_name;
    }
    std::string get_icd_device_name() const override { return m_info.icd_device_name; }
    std::string get_icd_version() const override { return m_info.icd_version; }
    std::string get_comment() const override { return m_info.comment; }
    std::uint32_t get_pof_id() const override { return m_info.pof_id; }
    std::uint32_t get_prog_mode() const override { return m_info.prog_mode; }
    std::string get_error() const override { return m_error; }

    INFO m_info;
    std::string m_error;
};

// Reads through the transport and keeps the CRC register of everything read.
class CRC_READER
{
public:
    explicit CRC_READER(POF_ITRANSPORT& transport) : m_transport(transport) {}

    bool bytes(void* data, std::uint64_t n)
    {
        if (!m_transport.read(data, n))
            return false;
        // The register moves only after a complete read, so it covers exactly the bytes handed out
        // so far, in file order.
        m_crc = static_cast<std::uint16_t>(crc_engine().update(m_crc, static_cast<unsigned char*>(data), n));
        return true;
    }
    bool u16(std::uint16_t& v)
    {
        unsigned char b[2];
        if (!bytes(b, 2))
            return false;
        v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        // Each byte is widened to 32 bits unsigned before its shift; as a plain int, a top byte of
        // 0x80 or more would be shifted into the sign bit. Bytes 07 00 00 00 give 7 on a host of
        // either byte order.
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        return true;
    }
    // `n` bytes as text up to the first NUL.
    bool text(std::string& out, std::uint64_t n)
    {
        // Both limits are tested before the buffer is made, so a damaged length cannot ask for
        // more memory than the file could fill.
        if (n > MAX_TEXT || n > m_transport.remaining())
            return false;
        std::vector<char> buffer(n);
        if (!bytes(buffer.data(), n))
            return false;
        // Bytes after the first NUL are dropped here but have already entered the CRC. Without a
        // NUL, all n bytes become the text.
        out.assign(buffer.data(), std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin());
        return true;
    }
    // Reads the payload instead of seeking past it, because the CRC covers skipped packets too.
    // 10000 bytes go through as 4096, 4096 and 1808.
    bool skip(std::uint64_t n)
    {
        if (n > m_transport.remaining())
            return false;
        unsigned char buffer[4096];
        while (n > 0)
        {
            const std::uint64_t step = std::min<std::uint64_t>(n, sizeof buffer);
            if (!bytes(buffer, step))
                return false;
            n -= step;
        }
        return true;
    }
    // The stored complement, outside the register.
    bool check_crc()
    {
        unsigned char b[2];
        if (!m_transport.read(b, 2))
            return false;
        // The complement is computed as an int and must be cut back to 16 bits: for 0x1234 it is
        // 0xFFFFEDCB, and only 0xEDCB can match the stored value.
        return static_cast<std::uint16_t>(b[0] | b[1] << 8) == static_cast<std::uint16_t>(~m_crc);
    }
    std::uint64_t remaining() const { return m_transport.remaining(); }

private:
    POF_ITRANSPORT& m_transport;
    std::uint16_t m_crc = 0xFFFF;
};

// On success exactly `length` bytes must have been consumed, or parse would take the next frame
// from the wrong place. When a tag occurs twice, the later packet overwrites the earlier value.
bool read_packet(CRC_READER& in, std::uint16_t tag, std::uint32_t length, INFO& info)
{
    switch (tag)
    {
    case TAG_CREATOR_ID: return in.text(info.creator, length);
    case TAG_DEVICE_NAME: return in.text(info.device_name, length);
    case TAG_COMMENT_TEXT: return in.text(info.comment, length);
    case TAG_POFID: return length == 4 && in.u32(info.pof_id);
    case TAG_PROG_MODE: return length == 4 && in.u32(info.prog_mode);
    case TAG_ICD_DEVICE_NAME2:
    {
        std::uint16_t a = 0, b = 0;
        // The test for at least 4 comes first because length - 4 would otherwise wrap. With "icd"
        // and "2.1", each stored with its NUL, a and b are 4 and length must be 4 + 4 + 4 = 12.
        if (length < 4 || !in.u16(a) || a > length - 4 || !in.text(info.icd_device_name, a) || !in.u16(b) ||
            std::uint64_t(a) + b + 4 != length)
            return false;
        return in.text(info.icd_version, b);
    }
    default: return in.skip(length);
    }
}

// Returns the reason for a failure, or an empty text for a good file. After a failure `info` may
// be partly filled, so the caller must discard it.
std::string parse(POF_ITRANSPORT& transport, INFO& info)
{
    CRC_READER in(transport);
    char kind[6];
    std::uint16_t version = 0;
    std::uint32_t count = 0;
    if (!in.bytes(kind, 6) || !in.u16(version) || !in.u32(count))
        return "file too short";
    if (std::memcmp(kind, "SOF\0\0\0", 6) != 0)
        return "not an SRAM object file";
    // Every packet takes at least its 6-byte frame.
    if (count == 0 || std::uint64_t(count) * 6 > in.remaining())
        return "bad packet count";
    // Stops one short of count, since the last packet must be the terminator: a count of 9 means
    // eight packets here. Written as i + 1 < count.
    for (std::uint32_t i = 0; i + 1 < count; ++i)
    {
        std::uint16_t tag = 0;
        std::uint32_t length = 0;
        if (!in.u16(tag) || !in.u32(length))
            return "file too short";
        if (tag == TAG_TERMINATOR)
            return "early terminator";
        // Checked before the dispatch so that an oversized length is reported as such and not as a
        // damaged packet.
        if (length > in.remaining())
            return "packet past the end of the file";
        if (!read_packet(in, tag, length, info))
            return "damaged packet";
    }
    std::uint16_t tag = 0;
    std::uint32_t length = 0;
    if (!in.u16(tag) || !in.u32(length) || tag != TAG_TERMINATOR || length != 2)
        return "no terminator";
    if (!in.check_crc())
        return "CRC mismatch";
    if (in.remaining() != 0)
        return "data after the terminator";
    return std::string();
}

class IO_FACTORY final : public POF_IIO_FACTORY
{
public:
    std::unique_ptr<POF_IFILE_INFO_READER> create_file_info_reader() override
    {
        return std::make_unique<FILE_INFO_READER>();
    }
    bool read(POF_IFILE_INFO_READER& reader, POF_ITRANSPORT& transport) override
    {
        auto* own = dynamic_cast<FILE_INFO_READER*>(&reader);
        // A reader of another class is refused untouched, so its get_error() says nothing about
        // this call.
        if (own == nullptr)
            return false;
        // Old values are cleared before anything can fail, and parse works on a local INFO that is
        // moved in only after success, so a caller cannot see half of a file.
        own->m_info = INFO();
        own->m_error.clear();
        if (g_failure.load() == GRIMSEYL_TEST_FAILURE::UNREADABLE)
        {
            own->m_error = "unreadable file";
            return false;
        }
        INFO info;
        own->m_error = parse(transport, info);
        if (!own->m_error.empty())
            return false;
        own->m_info = std::move(info);
        return true;
    }
};

// Writes the low n bytes of value, lowest first, as CRC_READER's u16 and u32 expect; higher bits
// are dropped.
void put(std::string& out, std::uint64_t value, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void packet(std::string& out, std::uint16_t tag, const std::string& payload)
{
    put(out, tag, 2);
    put(out, payload.size(), 4);
    out += payload;
}
}  // namespace

POF_ITRANSPORT::~POF_ITRANSPORT() = default;
POF_ITRANSPORT_FACTORY::~POF_ITRANSPORT_FACTORY() = default;
POF_IFILE_INFO_READER::~POF_IFILE_INFO_READER() = default;
POF_IIO_FACTORY::~POF_IIO_FACTORY() = default;

POF_ITRANSPORT_FACTORY* pof_get_transport_factory()
{
    static TRANSPORT_FACTORY factory;
    return &factory;
}

POF_IIO_FACTORY* pof_get_io_factory()
{
    static IO_FACTORY factory;
    return &factory;
}

std::string grimseyl_test_file_bytes(const GRIMSEYL_TEST_SOF& sof)
{
    std::string body;
    // The NUL is added explicitly, so even an empty text has a payload of one byte.
    const auto text = [](const std::string& s) { return s + std::string(1, '\0'); };
    packet(body, TAG_CREATOR_ID, text(sof.creator));
    packet(body, TAG_DEVICE_NAME, text(sof.device_name));
    packet(body, TAG_COMMENT_TEXT, text(sof.comment));
    std::string icd;
    // The stored length includes the NUL, hence the + 1: "icd" is written with length 4.
    put(icd, sof.icd_device_name.size() + 1, 2);
    icd += text(sof.icd_device_name);
    put(icd, sof.icd_version.size() + 1, 2);
    icd += text(sof.icd_version);
    packet(body, TAG_ICD_DEVICE_NAME2, icd);
    std::string number;
    put(number, sof.pof_id, 4);
    packet(body, TAG_POFID, number);
    number.clear();
    put(number, sof.prog_mode, 4);
    packet(body, TAG_PROG_MODE, number);
    for (const auto& [tag, payload] : sof.extra)
        packet(body, tag, payload);
    // The explicit length keeps the three NULs, which a plain C string constructor would cut off.
    std::string out("SOF\0\0\0", 6);
    put(out, 0, 2);
    // Seven stands for the six packets written above plus the terminator; a new fixed packet must
    // raise it.
    put(out, 7 + sof.extra.size(), 4);
    out += body;
    put(out, TAG_TERMINATOR, 2);
    put(out, 2, 4);
    // Computed only once the terminator's tag and length are in `out`, because the reader's
    // register has taken those in too when it reaches check_crc.
    const std::uint32_t crc = crc_engine().update(0xFFFF, reinterpret_cast<const unsigned char*>(out.data()), out.size());
    put(out, static_cast<std::uint16_t>(~crc), 2);
    return out;
}

bool grimseyl_test_write_file(const std::string& path, const GRIMSEYL_TEST_SOF& sof)
{
    return platform_replace_file(path, grimseyl_test_file_bytes(sof)) == PLATFORM_WRITE_OK;
}

void grimseyl_test_inject(GRIMSEYL_TEST_FAILURE failure)
{
    g_failure.store(failure);
}
