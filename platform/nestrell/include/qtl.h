// nestrell: container and stream helpers of the suite — hash sizing, MD5, gzip-aware file
// streams, a string tokenizer, enumeration flag sets and profiling sections.
#ifndef QTL_H
#define QTL_H

#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define NESTRELL_EXPORT __attribute__((visibility("default")))

// ---------------------------------------------------------------------------
// Hash sizing
// ---------------------------------------------------------------------------

// Bucket count for a table that must hold about `requested` buckets: a prime about half as
// large again as `requested` (never below 3; at most the largest 32-bit prime).
NESTRELL_EXPORT std::uint32_t qtl_hash_50_percent_increase_size(std::uint32_t requested);

// Smallest prime not below `n` (2 for n <= 2; at most the largest prime below 2^31).
NESTRELL_EXPORT int qtl_hash_lite_get_next_prime(int n);

// Growth step of a light hash table: the next prime about half as large again as `size`.
NESTRELL_EXPORT int qtl_hash_lite_50_percent_increase_size(int size);

// ---------------------------------------------------------------------------
// MD5 (RFC 1321)
// ---------------------------------------------------------------------------

class NESTRELL_EXPORT QTL_MD5
{
public:
    QTL_MD5();
    ~QTL_MD5();
    QTL_MD5(const QTL_MD5&) = delete;
    QTL_MD5& operator=(const QTL_MD5&) = delete;

    // Starts a new digest.
    void reset();
    // Adds bytes. Adding after the digest was taken starts a new digest first.
    void update(const void* data, std::size_t size);
    void update(const std::string& text) { update(text.data(), text.size()); }
    // The digest of everything added since the last reset: 16 bytes, or 32 lower-case
    // hexadecimal digits. Taking it more than once gives the same value.
    void get_digest(unsigned char digest[16]);
    std::string hex_digest();

    // One-shot digest of a buffer as hexadecimal text.
    static std::string hex_digest_of(const void* data, std::size_t size);

private:
    struct IMPL;
    std::unique_ptr<IMPL> m_impl;
};

// ---------------------------------------------------------------------------
// gzip-aware file streams
// ---------------------------------------------------------------------------

// Open modes may be given as std::ios_base::openmode or as the suite's numeric flags
// (QTL_IOS_*), which older callers pass as plain numbers.
enum : int
{
    QTL_IOS_IN = 0x01,
    QTL_IOS_OUT = 0x02,
    QTL_IOS_ATE = 0x04,
    QTL_IOS_APP = 0x08,
    QTL_IOS_TRUNC = 0x10,
    QTL_IOS_BINARY = 0x20,
};
NESTRELL_EXPORT std::ios_base::openmode qtl_to_openmode(int flags);

class QTL_ZOSTREAMBUF;
class QTL_ZISTREAMBUF;

// Output file stream that writes plain bytes or a gzip stream.
//
// With `replace_whole_file` (the default) the bytes go to a new temporary file beside the target
// (created exclusively), which close() renames onto the target only when every write, the flush
// and the close succeeded; on failure the target is left as it was and the temporary is removed.
// Append mode, and a write with `replace_whole_file` false, write to the target itself, opened
// through the suite's walk of its path: links on the way and at its end are followed as the
// walk follows them (a run as the superuser is refused where another user controls the way),
// and the file is then opened in the folder the walk opened, never following a link put there
// meanwhile (O_NOFOLLOW), and only when it is a regular file. The destructor closes the stream
// (and so commits a still-good file); call discard() to drop what was written instead.
class NESTRELL_EXPORT QTL_ZOFSTREAM : public std::ostream
{
public:
    QTL_ZOFSTREAM();
    // Opens `name` at once unless it is null.
    QTL_ZOFSTREAM(const char* name, std::ios_base::openmode mode = std::ios::out | std::ios::binary,
                  bool gzip = false);
    QTL_ZOFSTREAM(const char* name, int flags, bool gzip = false);
    ~QTL_ZOFSTREAM() override;
    QTL_ZOFSTREAM(const QTL_ZOFSTREAM&) = delete;
    QTL_ZOFSTREAM& operator=(const QTL_ZOFSTREAM&) = delete;

    // Opens `name` for writing. `gzip` compresses with level `level` (-1: zlib's default,
    // 0 to 9 otherwise), storing `gzip_member_name` (may be null) as the file name in the gzip
    // header. `buffer_kb` is the size of the write buffer in KiB (1 to 4096; other values take 16).
    // Returns good(); a failure sets failbit.
    bool open(const char* name, std::ios_base::openmode mode = std::ios::out | std::ios::binary, bool gzip = false,
              const char* gzip_member_name = nullptr, int buffer_kb = 16, int level = -1,
              bool replace_whole_file = true);
    bool open(const char* name, int flags, bool gzip = false, const char* gzip_member_name = nullptr,
              int buffer_kb = 16, int level = -1, bool replace_whole_file = true);

    // Writes into the open file `fd` (a descriptor the caller made, such as the temporary of a
    // whole-file write it commits itself), from where it stands: the stream writes through a
    // duplicate of it, which close() finishes (the gzip trailer written) and closes; syncing,
    // renaming and closing `fd` stay the caller's. Returns good(); a failure sets failbit.
    bool open_descriptor(int fd, bool gzip = false, const char* gzip_member_name = nullptr, int buffer_kb = 16,
                         int level = -1);

    // Why the last open failed, for the caller's message: the walk's refusal (the place, whose it
    // is and what to do) or the system's error text; "" after a good open.
    const std::string& open_failure() const { return m_open_failure; }

    bool is_open() const;
    bool is_gzip() const;
    // Flushes, finishes the gzip stream, closes the file and (when writing to a temporary)
    // renames it into place. True when all of that succeeded and no write failed before;
    // otherwise false, badbit is set and the target is unchanged. Closing a closed stream is true.
    bool close();
    // Closes without keeping anything: a temporary is removed (an appended-to file keeps what
    // reached it).
    void discard();
    // Path being written (the target).
    const std::string& get_name() const { return m_name; }

private:
    std::unique_ptr<QTL_ZOSTREAMBUF> m_buf;
    std::string m_name;
    std::string m_open_failure;
};

// Input file stream that reads plain files and gzip files alike (detected from the content).
// A damaged or truncated gzip stream ends the data early (the stream turns not good like at
// the end of a file) and has_error() tells the difference.
class NESTRELL_EXPORT QTL_ZIFSTREAM : public std::istream
{
public:
    QTL_ZIFSTREAM();
    QTL_ZIFSTREAM(const char* name, std::ios_base::openmode mode = std::ios::in | std::ios::binary);
    QTL_ZIFSTREAM(const char* name, int flags);
    ~QTL_ZIFSTREAM() override;
    QTL_ZIFSTREAM(const QTL_ZIFSTREAM&) = delete;
    QTL_ZIFSTREAM& operator=(const QTL_ZIFSTREAM&) = delete;

    bool open(const char* name, std::ios_base::openmode mode = std::ios::in | std::ios::binary);
    bool open(const char* name, int flags);
    bool is_open() const;
    // True when the file is a gzip stream.
    bool is_gzip() const;
    // True when reading stopped at damaged or truncated compressed data.
    bool has_error() const;
    void close();

private:
    std::unique_ptr<QTL_ZISTREAMBUF> m_buf;
};

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

// Splits text at any of a set of delimiter characters.
// - keep_empty_tokens: two adjacent delimiters (or one at either end) give an empty token;
//   otherwise runs of delimiters count as one and no token is empty.
// - quote_chars: a token part between two equal quote characters is taken literally,
//   delimiters included, without the quotes.
// - escape_chars: an escape character takes the next character literally.
// - returned_delimiters: delimiter characters that also come back as tokens of their own
//   (they must also be in `delimiters`).
// - trim_tokens: white space at both ends of each token is removed.
class NESTRELL_EXPORT QTL_TOKENIZER
{
public:
    explicit QTL_TOKENIZER(const std::string& delimiters, bool keep_empty_tokens = false,
                           const std::string& quote_chars = std::string(),
                           const std::string& escape_chars = std::string(),
                           const std::string& returned_delimiters = std::string(), bool trim_tokens = false);

    // Splits `text` into `tokens` (cleared first); returns the number of tokens.
    std::size_t tokenize(const std::string& text, std::vector<std::string>& tokens) const;
    std::vector<std::string> tokenize(const std::string& text) const;

private:
    std::string m_delimiters;
    bool m_keep_empty_tokens;
    std::string m_quote_chars;
    std::string m_escape_chars;
    std::string m_returned_delimiters;
    bool m_trim_tokens;
};

// ---------------------------------------------------------------------------
// Enumeration flag set: N flags, flag n in bit n % 32 of word n / 32.
// Values outside 0..N-1 are ignored by the setters and read as clear.
// ---------------------------------------------------------------------------

template <typename E, int N>
class QTL_ENUM_FLAG
{
    static_assert(N > 0, "QTL_ENUM_FLAG needs at least one flag");

public:
    static constexpr int NUM_WORDS = (N + 31) / 32;

    QTL_ENUM_FLAG() { clear_all(); }

    static constexpr int size() { return N; }
    static constexpr int num_words() { return NUM_WORDS; }

    void set(E value, bool on = true)
    {
        const int n = static_cast<int>(value);
        if (n < 0 || n >= N) {
            return;
        }
        const std::uint32_t bit = std::uint32_t(1) << (n % 32);
        if (on) {
            m_words[n / 32] |= bit;
        } else {
            m_words[n / 32] &= ~bit;
        }
    }
    void clear(E value) { set(value, false); }
    bool is_set(E value) const
    {
        const int n = static_cast<int>(value);
        if (n < 0 || n >= N) {
            return false;
        }
        return (m_words[n / 32] >> (n % 32)) & 1u;
    }
    bool operator[](E value) const { return is_set(value); }

    void clear_all()
    {
        for (auto& w : m_words) {
            w = 0;
        }
    }
    bool any() const
    {
        for (auto w : m_words) {
            if (w != 0) {
                return true;
            }
        }
        return false;
    }
    bool none() const { return !any(); }
    int count() const
    {
        int c = 0;
        for (auto w : m_words) {
            c += __builtin_popcount(w);
        }
        return c;
    }
    std::uint32_t get_word(int i) const { return (i >= 0 && i < NUM_WORDS) ? m_words[i] : 0u; }

    QTL_ENUM_FLAG& operator|=(const QTL_ENUM_FLAG& o)
    {
        for (int i = 0; i < NUM_WORDS; ++i) {
            m_words[i] |= o.m_words[i];
        }
        return *this;
    }
    QTL_ENUM_FLAG& operator&=(const QTL_ENUM_FLAG& o)
    {
        for (int i = 0; i < NUM_WORDS; ++i) {
            m_words[i] &= o.m_words[i];
        }
        return *this;
    }
    bool operator==(const QTL_ENUM_FLAG& o) const
    {
        for (int i = 0; i < NUM_WORDS; ++i) {
            if (m_words[i] != o.m_words[i]) {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const QTL_ENUM_FLAG& o) const { return !(*this == o); }

private:
    std::uint32_t m_words[NUM_WORDS];
};

// ---------------------------------------------------------------------------
// Profiling section: opened when made, closed when it goes.  This build measures nothing;
// the test interface (qtl_test.h) can record the sections.
// ---------------------------------------------------------------------------

class NESTRELL_EXPORT QTL_PROFILER
{
public:
    QTL_PROFILER(const char* label, const char* group = nullptr, unsigned level = 0xFFFFFFFFu, bool enabled = true);
    ~QTL_PROFILER();
    QTL_PROFILER(const QTL_PROFILER&) = delete;
    QTL_PROFILER& operator=(const QTL_PROFILER&) = delete;

private:
    std::string m_label;  // the label as it was at the opening
};

#endif  // QTL_H
