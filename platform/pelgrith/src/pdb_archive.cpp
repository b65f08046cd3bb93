// Archives and their segment files.
//
// A segment file: a 40-byte header, then the payload (pdb_io_segment.h), stored
// as it is or zlib-compressed.  Header, little-endian:
//   0  8  magic "PDBARCH\x1a"
//   8  4  format version
//   12 4  flags: bit 0 zlib
//   16 8  payload length
//   24 8  stored length (the bytes after the header)
//   32 4  CRC-32 of the stored bytes
//   36 4  CRC-32 of header bytes 0 to 35
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asherbyl_crc.h"
#include "suite_file_read.h"
#include "msg.h"
#include "pdb.h"
#include "pdb_internal.h"
#include "pdb_io_segment.h"
#include "pdb_test.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

namespace {

constexpr unsigned char MAGIC[8] = {'P', 'D', 'B', 'A', 'R', 'C', 'H', 0x1A};
constexpr std::uint32_t FORMAT_VERSION = 1;
constexpr std::uint32_t FLAG_ZLIB = 1;
constexpr std::size_t HEADER_SIZE = 40;
// deflate never shrinks data by more than this.
constexpr std::uint64_t MAX_ZLIB_RATIO = 1032;
constexpr std::size_t IO_CHUNK = 1 << 20;
// Without a caller's bound, a payload is at most this many times its file's size, or this many
// bytes when that is more: a compressed file whose contents inflate far beyond it (deflate allows
// MAX_ZLIB_RATIO) takes no more memory than that.
constexpr std::uint64_t DEFAULT_PAYLOAD_RATIO = 16;
constexpr std::uint64_t DEFAULT_PAYLOAD_FLOOR = std::uint64_t(16) << 20;

thread_local PDB_IO_SEGMENT* t_active_segment = nullptr;
std::atomic<bool> g_writes_fail{false};
std::atomic<bool> g_write_allocation_fails{false};
std::atomic<bool> g_folder_sync_fails{false};
std::function<void(const std::string&, bool)> g_after_file;

struct ACTIVE_SEGMENT
{
    PDB_IO_SEGMENT* previous;
    explicit ACTIVE_SEGMENT(PDB_IO_SEGMENT* seg) : previous(pdb_active_segment()) { pdb_set_active_segment(seg); }
    ~ACTIVE_SEGMENT() { pdb_set_active_segment(previous); }
};

void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const unsigned char* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

std::uint64_t get64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

// The CRC-32 of the header fields (zlib's crc32: reflected 0xEDB88320, register and result
// inverted), continued from c over n more bytes.
std::uint32_t crc(std::uint32_t c, const unsigned char* p, std::size_t n)
{
    static const ASHERBYL_CRC_ENGINE engine(0xEDB88320u);
    return n == 0 ? c : ~engine.update(~c, p, n);
}

[[noreturn]] void fail(const std::string& path, const std::string& detail)
{
    throw PDB_DATABASE_EXCEPTION(path, detail);
}

[[noreturn]] void fail_errno(const std::string& path, const char* what, int err)
{
    fail(path, std::string(what) + ": " + std::strerror(err));
}

// Reads up to n bytes at the descriptor's position; fewer only at the end of the file.
std::size_t read_some(const std::string& path, int fd, unsigned char* into, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, std::min(n - got, IO_CHUNK));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail_errno(path, "cannot read", errno);
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// A file written whole through the suite's whole-file write (suite_file_replace.h): a temporary
// beside the target, written here by its own descriptor (the pieces in as few calls as the
// system takes, the header rewritten in place at the end), then synced, renamed into place and
// its folder synced by commit().  Destroyed uncommitted, the temporary is removed.
class TEMP_FILE
{
public:
    // Beside `target`, found by a walk of its path, or in the open `folder` when one is given.
    TEMP_FILE(const std::string& target, int folder)
        : m_target(target),
          m_replace_held(folder >= 0 ? std::make_unique<SUITE_FILE_REPLACE>(folder, suite_path_name(target),
                                                                              suite_path_folder(target),
                                                                              SUITE_FILE_PERMISSIONS{0666, true})
                                     : std::make_unique<SUITE_FILE_REPLACE>(target, SUITE_FILE_PERMISSIONS{0666, true})),
          m_replace(*m_replace_held)
    {
        if (!m_replace.open()) {
            // Say what is wrong with the place itself before blaming the temporary file.
            if (!m_replace.refused().empty())
                fail(m_target, m_replace.refused());
            if (m_replace.failed_errno() == EEXIST || m_replace.failed_errno() == EISDIR)
                fail(m_target, m_replace.failed_errno() == EISDIR ? "it is a folder, not a file"
                                                                  : "it is not a regular file");
            if (m_replace.failed_errno() == ELOOP)
                fail(m_target, "it is a symbolic link put in its place");
            fail_step(m_replace, "cannot create a temporary file beside it");
        }
        // The temporary just made, by its descriptor: never opened again by its name.
        m_fd = ::fcntl(m_replace.descriptor(), F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            fail_errno(m_target, "cannot create a temporary file beside it", errno);
    }
    ~TEMP_FILE()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TEMP_FILE(const TEMP_FILE&) = delete;
    TEMP_FILE& operator=(const TEMP_FILE&) = delete;

    void write(const void* data, std::size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        while (n > 0) {
            if (g_writes_fail.load())
                fail_errno(m_target, "cannot write", ENOSPC);
            const ssize_t w = ::write(m_fd, p, std::min(n, IO_CHUNK));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fail_errno(m_target, "cannot write", errno);
            }
            if (w == 0)
                fail_errno(m_target, "cannot write", ENOSPC);
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    // The pieces one after another, as few calls as the system takes.
    void write_pieces(const std::vector<iovec>& pieces)
    {
        std::size_t next = 0;
        std::size_t done = 0;  // bytes of pieces[next] already written
        while (next < pieces.size()) {
            if (g_writes_fail.load())
                fail_errno(m_target, "cannot write", ENOSPC);
            iovec batch[IOV_MAX];
            int count = 0;
            for (std::size_t i = next; i < pieces.size() && count < IOV_MAX; ++i, ++count) {
                batch[count] = pieces[i];
                if (i == next) {
                    batch[count].iov_base = static_cast<unsigned char*>(pieces[i].iov_base) + done;
                    batch[count].iov_len -= done;
                }
            }
            ssize_t w = ::writev(m_fd, batch, count);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fail_errno(m_target, "cannot write", errno);
            }
            if (w == 0)
                fail_errno(m_target, "cannot write", ENOSPC);
            while (next < pieces.size() && static_cast<std::size_t>(w) >= pieces[next].iov_len - done) {
                w -= static_cast<ssize_t>(pieces[next].iov_len - done);
                done = 0;
                ++next;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    void write_at(const void* data, std::size_t n, off_t offset)
    {
        if (g_writes_fail.load())
            fail_errno(m_target, "cannot write", ENOSPC);
        if (::pwrite(m_fd, data, n, offset) != static_cast<ssize_t>(n))
            fail_errno(m_target, "cannot write", errno);
    }
    // The written file's bytes to `take`, read back through the descriptor they were written
    // by, before the file is renamed into place.
    void read_back(const std::function<void(const unsigned char*, std::size_t)>& take)
    {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            fail_errno(m_target, "cannot read", errno);
        std::vector<unsigned char> buffer(IO_CHUNK);
        while (const std::size_t got = read_some(m_target, m_fd, buffer.data(), buffer.size()))
            take(buffer.data(), got);
    }
    // `check`, when given, is asked right before the rename (false with its `why`: the write is
    // abandoned and the file under the name stays as it was).
    void commit(const std::function<bool(std::string& why)>& check = nullptr)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail_errno(m_target, "cannot close", errno);
        if (check)
            m_replace.check_before_rename(check);
        if (!m_replace.commit()) {
            if (!m_replace.stopped().empty())
                fail(m_target, m_replace.stopped());
            fail_step(m_replace, nullptr);
        }
        if (g_folder_sync_fails.load())
            fail_errno(m_target, "cannot sync its folder", EIO);
    }

private:
    // The failure of a step of the whole-file write, as the archive's message.
    [[noreturn]] void fail_step(const SUITE_FILE_REPLACE& replace, const char* what)
    {
        if (what == nullptr) {
            switch (replace.failed_step()) {
            case SUITE_FILE_REPLACE::STEP_CREATE: what = "cannot create a temporary file beside it"; break;
            case SUITE_FILE_REPLACE::STEP_PERMISSIONS: what = "cannot set the permissions of the temporary file"; break;
            case SUITE_FILE_REPLACE::STEP_SYNC_FILE: what = "cannot flush"; break;
            case SUITE_FILE_REPLACE::STEP_CLOSE: what = "cannot close"; break;
            case SUITE_FILE_REPLACE::STEP_RENAME: what = "cannot rename the temporary file into place"; break;
            case SUITE_FILE_REPLACE::STEP_SYNC_FOLDER: what = "cannot sync its folder"; break;
            default: what = "cannot write"; break;
            }
        }
        fail_errno(m_target, what, replace.failed_errno());
    }

    std::string m_target;
    std::unique_ptr<SUITE_FILE_REPLACE> m_replace_held;
    SUITE_FILE_REPLACE& m_replace;
    int m_fd = -1;
};

void fill_header(unsigned char* header, bool compressed, std::uint64_t payload_length, std::uint64_t stored_length,
                 std::uint32_t stored_crc)
{
    std::memcpy(header, MAGIC, 8);
    put32(header + 8, FORMAT_VERSION);
    put32(header + 12, compressed ? FLAG_ZLIB : 0);
    put64(header + 16, payload_length);
    put64(header + 24, stored_length);
    put32(header + 32, stored_crc);
    put32(header + 36, crc(crc(0, nullptr, 0), header, 36));
}

void write_segment_file(const std::string& path, const std::vector<unsigned char>& tables,
                        const std::vector<std::pair<const unsigned char*, std::size_t>>& data, int level,
                        bool compress, const PDB_FILE_OPTIONS* options)
{
    const auto commit = [&](TEMP_FILE& file) {
        if (options != nullptr && options->file_bytes)
            file.read_back(options->file_bytes);
        file.commit(options != nullptr ? options->before_replace : nullptr);
    };
    TEMP_FILE file(path, options != nullptr ? options->folder : -1);
    if (g_write_allocation_fails.load())
        throw std::bad_alloc();
    unsigned char header[HEADER_SIZE] = {};

    std::vector<std::pair<const unsigned char*, std::size_t>> pieces;
    pieces.emplace_back(tables.data(), tables.size());
    pieces.insert(pieces.end(), data.begin(), data.end());
    std::uint64_t payload_length = 0;
    for (const auto& piece : pieces)
        payload_length += piece.second;

    std::uint64_t stored_length = 0;
    std::uint32_t stored_crc = crc(0, nullptr, 0);
    if (!compress) {
        // The header first, from the checksum of the pieces, then the file in one go: the
        // objects' pieces are many where the table's order is not the order they were filled in.
        for (const auto& piece : pieces)
            stored_crc = crc(stored_crc, piece.first, piece.second);
        stored_length = payload_length;
        fill_header(header, false, payload_length, stored_length, stored_crc);
        std::vector<iovec> all;
        all.reserve(pieces.size() + 1);
        all.push_back({header, HEADER_SIZE});
        for (const auto& piece : pieces)
            if (piece.second != 0)
                all.push_back({const_cast<unsigned char*>(piece.first), piece.second});
        file.write_pieces(all);
        commit(file);
        return;
    }
    file.write(header, HEADER_SIZE);
    {
        z_stream zs{};
        if (level < -1 || level > 9)
            level = Z_DEFAULT_COMPRESSION;
        if (deflateInit(&zs, level) != Z_OK)
            fail(path, "cannot start compression");
        struct END
        {
            z_stream* zs;
            ~END() { deflateEnd(zs); }
        } end{&zs};
        std::vector<unsigned char> out(IO_CHUNK);
        for (std::size_t part = 0; part < pieces.size(); ++part) {
            const unsigned char* in = pieces[part].first;
            std::size_t left = pieces[part].second;
            const bool last_part = part + 1 == pieces.size();
            for (;;) {
                const std::size_t step = std::min<std::size_t>(left, IO_CHUNK);
                zs.next_in = const_cast<Bytef*>(in);
                zs.avail_in = static_cast<uInt>(step);
                const int flush = last_part && step == left ? Z_FINISH : Z_NO_FLUSH;
                int rc;
                do {
                    zs.next_out = out.data();
                    zs.avail_out = static_cast<uInt>(out.size());
                    rc = deflate(&zs, flush);
                    if (rc == Z_STREAM_ERROR)
                        fail(path, "compression failed");
                    const std::size_t produced = out.size() - zs.avail_out;
                    file.write(out.data(), produced);
                    stored_crc = crc(stored_crc, out.data(), produced);
                    stored_length += produced;
                } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
                in += step;
                left -= step;
                if (left == 0)
                    break;
            }
        }
    }

    fill_header(header, true, payload_length, stored_length, stored_crc);
    file.write_at(header, HEADER_SIZE, 0);
    commit(file);
}

// A file's bytes, not cleared before they are read.
struct FILE_BYTES
{
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    // CRC-32 of the bytes after the header, taken while they were read (each piece while it is
    // still in the cache).
    std::uint32_t stored_crc = 0;
};

// Checks a header against the size of the file it begins: the magic, its checksum, the format
// version, the flags and the stored length.
void check_header(const std::string& path, const unsigned char* h, std::uint64_t file_size)
{
    if (file_size < HEADER_SIZE)
        fail(path, "the file is not a persistent database: it is shorter than a header");
    if (std::memcmp(h, MAGIC, 8) != 0)
        fail(path, "the file of " + std::to_string(file_size) + " bytes is not a persistent database");
    if (get32(h + 36) != crc(crc(0, nullptr, 0), h, 36))
        fail(path, "the header is damaged");
    const std::uint32_t version = get32(h + 8);
    if (version < FORMAT_VERSION)
        throw PDB_OLD_VERSION(path, "format version " + std::to_string(version) + " is no longer read");
    if (version > FORMAT_VERSION)
        fail(path, "format version " + std::to_string(version) + " is newer than this program reads");
    if ((get32(h + 12) & ~FLAG_ZLIB) != 0)
        fail(path, "the header is damaged");
    const std::uint64_t stored_length = get64(h + 24);
    const std::uint64_t present = file_size - HEADER_SIZE;
    if (stored_length > present)
        fail(path, "the file is truncated");
    if (stored_length < present)
        fail(path, "the file holds bytes after its end");
}

// The bound on a file's payload: the caller's, or without one DEFAULT_PAYLOAD_RATIO times the
// file's size, and never less than DEFAULT_PAYLOAD_FLOOR.
std::uint64_t payload_bound(const PDB_FILE_OPTIONS* options, std::uint64_t file_size)
{
    if (options != nullptr && options->max_payload_size != UINT64_MAX)
        return options->max_payload_size;
    return std::max(DEFAULT_PAYLOAD_FLOOR, file_size > UINT64_MAX / DEFAULT_PAYLOAD_RATIO
                                               ? UINT64_MAX
                                               : file_size * DEFAULT_PAYLOAD_RATIO);
}

// Refuses a payload longer than the reader's bound.
void check_payload_length(const std::string& path, std::uint64_t payload_length, std::uint64_t max_payload)
{
    if (payload_length > max_payload)
        fail(path, "its contents are " + std::to_string(payload_length) + " bytes, more than the " +
                       std::to_string(max_payload) + " bytes that a file of its kind holds");
}

// False when the file does not exist.  A file larger than max_size, or whose header does not
// describe a file of its size or gives a payload longer than its bound, is refused before its
// size is taken in memory.
bool read_file(const std::string& path, FILE_BYTES& bytes, std::uint64_t max_size, const PDB_FILE_OPTIONS* options)
{
    // A FIFO or a device under the segment's name is refused at once, in the words of a write.
    struct stat st;
    const int in = options != nullptr ? options->folder : -1;
    const int fd = in >= 0 ? suite_file_openat_read(in, suite_path_name(path).c_str(), &st, O_NOFOLLOW)
                           : suite_file_open_read(path.c_str(), &st);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        if (errno == EISDIR)
            fail(path, "it is a folder, not a file");
        if (errno == EINVAL)
            fail(path, "it is not a regular file");
        if (errno == ELOOP && in >= 0)
            fail(path, "it is a symbolic link put in its place");
        fail_errno(path, "cannot open", errno);
    }
    struct CLOSE
    {
        int fd;
        ~CLOSE() { ::close(fd); }
    } closer{fd};
    const std::uint64_t file_size = static_cast<std::uint64_t>(st.st_size);
    if (file_size > max_size)
        fail(path, "the file is " + std::to_string(file_size) + " bytes, more than the " + std::to_string(max_size) +
                       " bytes that a file of its kind holds");
    unsigned char header[HEADER_SIZE];
    check_header(path, header, read_some(path, fd, header, HEADER_SIZE) < HEADER_SIZE ? 0 : file_size);
    check_payload_length(path, get64(header + 16), payload_bound(options, file_size));
    if (file_size > SIZE_MAX)
        throw std::bad_alloc();
    const std::size_t size = static_cast<std::size_t>(file_size);
    bytes.data = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::memcpy(bytes.data.get(), header, HEADER_SIZE);
    std::size_t got = HEADER_SIZE;
    std::uint32_t stored_crc = crc(0, nullptr, 0);
    while (got < size) {
        const std::size_t r = read_some(path, fd, bytes.data.get() + got, std::min(size - got, IO_CHUNK));
        if (r == 0)
            break;
        // Each piece while it is still in the cache.
        stored_crc = crc(stored_crc, bytes.data.get() + got, r);
        got += r;
    }
    bytes.size = got;
    bytes.stored_crc = stored_crc;
    return true;
}

// Checks the header and the checksums; returns the payload (inside `bytes`, or
// inflated into `inflated`).  Its length is within its bound: read_file refused the same
// header otherwise, for a file of the same size (the header checked again here says so).
std::pair<const unsigned char*, std::size_t> open_payload(const std::string& path, const FILE_BYTES& bytes,
                                                         FILE_BYTES& inflated)
{
    // Again with the bytes that were read: the file may have changed size meanwhile.
    check_header(path, bytes.data.get(), bytes.size);
    const unsigned char* h = bytes.data.get();
    const std::uint32_t flags = get32(h + 12);
    const std::uint64_t payload_length = get64(h + 16);
    const std::uint64_t stored_length = get64(h + 24);
    const std::uint64_t present = bytes.size - HEADER_SIZE;
    const unsigned char* stored = h + HEADER_SIZE;
    if (get32(h + 32) != bytes.stored_crc)
        fail(path, "the file is damaged (checksum)");

    if ((flags & FLAG_ZLIB) == 0) {
        if (payload_length != stored_length)
            fail(path, "the header is damaged");
        return {stored, present};
    }
    if (payload_length > stored_length * MAX_ZLIB_RATIO + 64)
        fail(path, "the header is damaged");
    if (payload_length > SIZE_MAX)
        throw std::bad_alloc();
    // The bound keeps the header's length in proportion to what the object read can make (or,
    // without the caller's bound, to the file): the payload is inflated into one buffer of that
    // length, and a stream that yields more or less is refused as damaged.
    const std::size_t full = static_cast<std::size_t>(payload_length);
    inflated.data = std::make_unique_for_overwrite<unsigned char[]>(std::max<std::size_t>(full, 1));
    inflated.size = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        fail(path, "cannot start decompression");
    struct END
    {
        z_stream* zs;
        ~END() { inflateEnd(zs); }
    } end{&zs};
    std::size_t in_left = present;
    zs.next_in = const_cast<Bytef*>(stored);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const std::size_t in_step = std::min(in_left, IO_CHUNK);
        const std::size_t out_step = std::min(full - inflated.size, IO_CHUNK);
        zs.avail_in = static_cast<uInt>(in_step);
        zs.next_out = inflated.data.get() + inflated.size;
        zs.avail_out = static_cast<uInt>(out_step);
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t used = in_step - zs.avail_in;
        const std::size_t made = out_step - zs.avail_out;
        in_left -= used;
        inflated.size += made;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK || (used == 0 && made == 0))
            fail(path, "the compressed data is damaged");
    }
    if (in_left != 0 || inflated.size != full)
        fail(path, "the compressed data is damaged");
    return {inflated.data.get(), inflated.size};
}

const char* text_or_empty(const char* s)
{
    return s != nullptr ? s : "";
}

}  // namespace

PDB_IO_SEGMENT* pdb_active_segment()
{
    return t_active_segment;
}

void pdb_set_active_segment(PDB_IO_SEGMENT* seg)
{
    t_active_segment = seg;
}

bool pdb_writes_fail()
{
    return g_writes_fail.load();
}

void pdb_test_fail_writes(bool fail)
{
    g_writes_fail.store(fail);
}

void pdb_test_fail_write_allocation(bool fail)
{
    g_write_allocation_fails.store(fail);
}

void pdb_test_fail_folder_sync(bool fail)
{
    g_folder_sync_fails.store(fail);
}

void pdb_test_after_file(std::function<void(const std::string& file, bool read)> hook)
{
    g_after_file = std::move(hook);
}

// ---------------------------------------------------------------------------

namespace {
const unsigned char s_default_reference[64] = {};
}

PDB_BASE_SEGMENT::PDB_BASE_SEGMENT()
    : m_member_name(nullptr),
      m_line(0),
      m_element_index(-1),
      m_row_index(-1),
      m_displacement(0),
      m_position(s_default_reference),
      m_context(0),
      m_is_reading(false)
{
}

PDB_BASE_SEGMENT::~PDB_BASE_SEGMENT() = default;

std::string PDB_BASE_SEGMENT::filename(const char* archive, const char* segment_name, const char* extension)
{
    return std::string(text_or_empty(archive)) + text_or_empty(segment_name) + text_or_empty(extension);
}

std::string PDB_BASE_SEGMENT::filename(const PDB_ARCHIVE& archive, const char* segment_name, const char* extension)
{
    return filename(archive.get_name().c_str(), segment_name, extension);
}

PDB_SEGMENT::PDB_SEGMENT() = default;

PDB_SEGMENT::~PDB_SEGMENT() = default;

const char* PDB_DDB_SEG_BASE::extension()
{
    return "";
}

PDB_ARCHIVE::PDB_ARCHIVE(const char* path) : m_path(text_or_empty(path)), m_open(true) {}

PDB_ARCHIVE::~PDB_ARCHIVE() = default;

bool PDB_ARCHIVE::close()
{
    m_open = false;
    return true;
}

// ---------------------------------------------------------------------------

void pdb_internal_error(const char* format, ...)
{
    char buf[1024] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof(buf), format, args);
        va_end(args);
    }
    if (PDB_IO_SEGMENT* seg = pdb_active_segment()) {
        seg->internal_error(buf);
        return;
    }
    MSG_INTERNAL_ERROR::report_non_fatal(buf, "PDB", "pelgrith", 0);
}

bool pdb_read_ptr(PDB_ARCHIVE* archive, const char* name, const char* extension, PDB_ROOT_FUNC root, void** ptr,
                  MEM_UTILS_CHUNK_ALLOC* alloc, const char* file, int line, const char* module,
                  const PDB_FILE_OPTIONS* options)
{
    if (archive == nullptr || !archive->is_open() || root == nullptr || ptr == nullptr) {
        pdb_internal_error("pdb_read_ptr without an open archive, a root function or a root pointer (%s:%d, %s)",
                           text_or_empty(file), line, text_or_empty(module));
        return false;
    }
    name = text_or_empty(name);
    extension = text_or_empty(extension);
    const std::string path = PDB_BASE_SEGMENT::filename(*archive, name, extension);
    try {
        FILE_BYTES bytes;
        if (!read_file(path, bytes, options != nullptr ? options->max_file_size : UINT64_MAX, options))
            return false;
        if (g_after_file)
            g_after_file(path, true);
        if (options != nullptr && options->file_bytes)
            options->file_bytes(bytes.data.get(), bytes.size);
        FILE_BYTES inflated;
        const auto payload = open_payload(path, bytes, inflated);
        PDB_IO_SEGMENT seg(path, true);
        ACTIVE_SEGMENT active(&seg);
        void* object = seg.read_graph(payload.first, payload.second, name, extension, root, alloc);
        *ptr = object;
        return object != nullptr;
    } catch (const std::bad_alloc&) {
        // A half-read graph is released by read_graph before this.
        fail(path, "there is not enough memory to read it");
    }
}

bool pdb_write_ptr(PDB_ARCHIVE* archive, const char* name, const char* extension, PDB_ROOT_FUNC root, void** ptr,
                   int level, CLW_COMPRESSION_TYPE compression, const PDB_FILE_OPTIONS* options)
{
    if (archive == nullptr || !archive->is_open() || root == nullptr || ptr == nullptr) {
        pdb_internal_error("pdb_write_ptr without an open archive, a root function or a root pointer");
        return false;
    }
    if (compression != CLW_COMPRESSION_NONE && compression != CLW_COMPRESSION_ZLIB) {
        pdb_internal_error("pdb_write_ptr with unknown compression %d", static_cast<int>(compression));
        return false;
    }
    name = text_or_empty(name);
    extension = text_or_empty(extension);
    const std::string path = PDB_BASE_SEGMENT::filename(*archive, name, extension);
    try {
        PDB_IO_SEGMENT seg(path, false);
        {
            ACTIVE_SEGMENT active(&seg);
            seg.write_graph(root, *ptr);
        }
        if (seg.failed())
            return false;
        std::vector<unsigned char> tables;
        seg.write_tables(tables, name, extension);
        write_segment_file(path, tables, seg.data(), level, compression == CLW_COMPRESSION_ZLIB, options);
    } catch (const std::bad_alloc&) {
        // The temporary is removed on the way out: the file under the name is untouched.
        fail(path, "there is not enough memory to write it");
    }
    if (g_after_file)
        g_after_file(path, false);
    return true;
}
