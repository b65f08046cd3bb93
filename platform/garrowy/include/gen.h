// garrowy: general helpers of the suite — strings, numbers, module and folder paths,
// temporary files, time, random numbers, the legal notice and profiling scopes.
#ifndef GEN_H
#define GEN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#define GARROWY_EXPORT __attribute__((visibility("default")))

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

// Upper-/lower-cases the ASCII letters of `text` in place; other bytes are unchanged.
GARROWY_EXPORT void gen_toupper(std::string& text);
GARROWY_EXPORT void gen_tolower(std::string& text);

// Compares two C strings ignoring ASCII case; 0 when equal, <0 / >0 like strcmp.
// A null pointer sorts before every string; two null pointers are equal.
GARROWY_EXPORT int gen_stricmp(const char* a, const char* b);

// Length of a C string; 0 for a null pointer.
GARROWY_EXPORT std::size_t gen_strlen(const char* text);

// Copies at most `max_chars` characters of `src` to `dst` and always terminates it, so
// `dst` must hold max_chars + 1 bytes. A null `src` stores the empty string. Returns dst.
GARROWY_EXPORT char* gen_strncpy(char* dst, const char* src, std::size_t max_chars);

// Returns a copy of `text` without leading and trailing white space (space, \t, \n, \v, \f, \r).
GARROWY_EXPORT std::string gen_remove_leading_and_trailing_white_spaces(const std::string& text);

// ---------------------------------------------------------------------------
// Numbers (locale-independent)
// ---------------------------------------------------------------------------

// Unsigned 64-bit number of `text` in `base` (2..36, or 0 for C prefixes); leading white space
// and one '+' are skipped. Stops at the first character that is no digit of the base; `*end`
// (when `end` is given) receives that position. No digit gives 0 and *end = text; a value above
// 64 bits saturates to UINT64_MAX. A null `text` gives 0.
GARROWY_EXPORT std::uint64_t gen_local_strtoQWORD(const char* text, char** end, int base);

// Decimal int of `text` like atoi, without locale: leading white space, an optional sign and
// decimal digits; anything else ends the number. Out of range saturates to INT_MIN/INT_MAX.
// A null text or no digit gives 0.
GARROWY_EXPORT int gen_local_atoi(const char* text);

// Real number of `text` like atof, always with '.' as decimal point. A null text or no number
// gives 0.0.
GARROWY_EXPORT double gen_local_atof(const char* text);

// Writes `value` in `radix` (2..36) into `buffer` (digits upper case, '-' for negative values
// in radix 10 only; other radixes print the value's 32-bit two's complement) and returns
// `buffer`. The buffer must hold at least 34 bytes. A bad radix writes the empty string.
GARROWY_EXPORT char* gen_itoa(int value, char* buffer, int radix);

// Bucket count to grow a hash table to for a requested size: a prime not below `requested`
// (the largest 64-bit prime sentinel when the request is beyond the table of primes).
GARROWY_EXPORT std::uint64_t gen_hash_next_size(std::uint64_t requested);

// ---------------------------------------------------------------------------
// Modules, folders and files
// ---------------------------------------------------------------------------

// Full path of the shared object (or executable) that contains `address`; empty when unknown.
GARROWY_EXPORT std::string gen_get_module_fullpath_of(const void* address);

namespace gen_module_detail {
// One anchor per module: the header is compiled into each library and the anchor's
// internal linkage keeps its address inside that library.
[[maybe_unused]] static const char s_module_anchor = 0;
}  // namespace gen_module_detail

// Full path of the calling module's file (its shared library, or the executable).
// The test interface can redirect it (gen_test.h).
GARROWY_EXPORT std::string gen_get_module_fullpath_resolved(const void* anchor);
[[maybe_unused]] static inline std::string gen_get_module_fullpath()
{
    return gen_get_module_fullpath_resolved(&gen_module_detail::s_module_anchor);
}

// Directory of the calling module's file, without a trailing '/'.
GARROWY_EXPORT std::string gen_get_module_path_resolved(const void* anchor);
[[maybe_unused]] static inline std::string gen_get_module_path()
{
    return gen_get_module_path_resolved(&gen_module_detail::s_module_anchor);
}

// Folder of the device database: the value set with gen_set_device_db_fullpath, else the
// environment variable TORVANE_DEVICE_DB, else "<installation folder>/devices". No trailing '/'.
GARROWY_EXPORT std::string gen_get_device_db_fullpath();
GARROWY_EXPORT void gen_set_device_db_fullpath(const std::string& path);

// Installation folder of the suite: the environment variable TORVANE_ROOTDIR, else the parent
// of the folder of the garrowy library. No trailing '/'.
GARROWY_EXPORT std::string gen_get_torvane_path();

// Folder of the current project: the value set with gen_set_project_dir_path, else the current
// working directory. No trailing '/'.
GARROWY_EXPORT std::string gen_get_project_dir_path();
GARROWY_EXPORT void gen_set_project_dir_path(const std::string& path);

// Name of a persistence archive of the current project: "<project folder>/<revision>.<type>"
// followed by `extension` (taken as given, e.g. ".ddb"). Empty when `revision` or `type` is
// empty, is "." or "..", or holds a '/' or a NUL: archive names never leave the project folder.
GARROWY_EXPORT std::string gen_generate_pdb_filename(const std::string& revision, const std::string& type,
                                                     const std::string& extension);

// Folder for temporary files: the one set through gen_test.h, else $TMPDIR when it names an
// existing folder, else "/tmp". No trailing '/'.
GARROWY_EXPORT std::string gen_get_temp_path();

// Creates a new empty file exclusively (as mkstemp does, mode 0600) in folder `dir` (empty: the
// temporary folder) whose name starts with `prefix`, and returns its full path; empty on
// failure. The folder is walked as every change of the suite is (a run as the superuser makes
// nothing where another user controls the way) and the file is made in the folder the walk
// opened. The caller owns the file and removes it (GEN_TEMP_FILE does that for it); a caller that
// writes the file itself takes GEN_TEMP_FILE::create instead, which hands it out open.
// `prefix` must not hold a '/'.
GARROWY_EXPORT std::string gen_create_temp_file(const std::string& dir, const std::string& prefix);

// As gen_create_temp_file, with the file name ending in `extension` ("jam" or ".jam": the dot
// is added when missing).
GARROWY_EXPORT std::string gen_create_temp_file_with_extension(const std::string& dir, const std::string& prefix,
                                                               const std::string& extension);

// Owns a temporary file and removes it when destroyed, unless released.  One made by create()
// is held open (descriptor(), read and write) with the folder it was made in: it is written
// through that descriptor, never opened again by its name, and removed from that folder.  One
// given by its path is removed through a walk of the path.  A moved-from object owns nothing.
class GARROWY_EXPORT GEN_TEMP_FILE
{
public:
    GEN_TEMP_FILE() = default;
    explicit GEN_TEMP_FILE(std::string path) : m_path(std::move(path)) {}
    ~GEN_TEMP_FILE();
    GEN_TEMP_FILE(const GEN_TEMP_FILE&) = delete;
    GEN_TEMP_FILE& operator=(const GEN_TEMP_FILE&) = delete;
    GEN_TEMP_FILE(GEN_TEMP_FILE&& other) noexcept;
    GEN_TEMP_FILE& operator=(GEN_TEMP_FILE&& other) noexcept;

    // A new file made as gen_create_temp_file_with_extension makes it, held open; empty() when
    // it could not be made (errno tells why).
    static GEN_TEMP_FILE create(const std::string& dir, const std::string& prefix, const std::string& extension);

    const std::string& path() const { return m_path; }
    bool empty() const { return m_path.empty(); }
    // The open file (O_RDWR, at its start when made) of one made by create(); -1 otherwise.
    // The object keeps it: a caller that needs its own duplicates it.
    int descriptor() const { return m_fd; }
    // Removes the file now (if any); true when it is gone.
    bool remove();
    // Gives up ownership: the file stays, its path is returned.
    std::string release();
    // Takes ownership of another path, removing the current file first.
    void reset(std::string path);

private:
    void close_held();

    std::string m_path;
    int m_folder = -1;  // the folder create() made it in, and its name there
    std::string m_name;
    int m_fd = -1;
};

// True when the process may ask the user questions (interactive tool). Default false.
GARROWY_EXPORT bool gen_get_is_ui_process();
GARROWY_EXPORT void gen_set_is_ui_process(bool value);

// True when the process is the suite's main program (the one that runs the whole
// compilation flow and owns the compiler database's action points).  Default false.
GARROWY_EXPORT bool gen_get_is_main_program();
GARROWY_EXPORT void gen_set_is_main_program(bool value);

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

// Seconds since the epoch.
GARROWY_EXPORT std::int64_t gen_get_current_time_seconds();

// Current local date and time, as "Wed Jan 03 14:05:09 2024".
GARROWY_EXPORT std::string gen_get_current_date_and_time();

// A high-resolution monotonic tick count (nanoseconds).
GARROWY_EXPORT std::uint64_t gen_get_hires_ticks();

// User and kernel CPU time of the process in microseconds; returns false when unknown
// (both are then 0).
GARROWY_EXPORT bool gen_get_usec_user_and_kernel(std::uint64_t* user_usec, std::uint64_t* kernel_usec);

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------

// A small seeded generator (not for secrets). The same seed gives the same sequence, unless
// the test interface injects a source (gen_test.h).
class GARROWY_EXPORT GEN_RAND
{
public:
    explicit GEN_RAND(std::uint32_t seed = 1);
    void set_seed(std::uint32_t seed);
    std::uint32_t get_seed() const { return m_state; }
    // Next value, 0 to 0x7FFFFFFF.
    std::uint32_t get_rand();

private:
    std::uint32_t m_state;
};

// ---------------------------------------------------------------------------
// Legal notice
// ---------------------------------------------------------------------------

// The suite's legal notice, each line preceded by `comment_prefix` and a space (only the prefix
// for an empty line) and ended by "\n".
GARROWY_EXPORT std::string gen_get_legal_text(const char* comment_prefix);

// The suite's version text, as written into the files it creates ("Version 1.0 Build 1").
GARROWY_EXPORT std::string gen_get_version_text();

GARROWY_EXPORT extern const char* const GEN_LEGAL_BANNER_ARRAY[];
GARROWY_EXPORT extern const int GEN_LEGAL_BANNER_ARRAY_SIZE;

// ---------------------------------------------------------------------------
// Profiling (scopes only mark code; this build records nothing)
// ---------------------------------------------------------------------------

class GARROWY_EXPORT GEN_PROFILER
{
public:
    GEN_PROFILER(const char* /*module*/, const char* /*name*/, unsigned /*level*/, const char* /*detail*/ = nullptr) {}
    ~GEN_PROFILER() = default;
    GEN_PROFILER(const GEN_PROFILER&) = delete;
    GEN_PROFILER& operator=(const GEN_PROFILER&) = delete;
};

// Profile bins: sections of a run, opened under a tag and closed by their label.  This build
// measures nothing; the test interface (gen_test.h) can record the sections.
class GARROWY_EXPORT GEN_PROFILE_BINS
{
public:
    static void open_with_tag(const char* tag, const char* label, unsigned level, const char* detail);
    static void close(const char* label);
};

// Measures wall time from construction (or the last start).
class GARROWY_EXPORT GEN_STOPWATCH
{
public:
    // `start_stopped`: true leaves the watch stopped until start(). `precision`: digits after
    // the decimal point of the second counts in texts (0 to 9).
    GEN_STOPWATCH(bool start_stopped = false, int precision = 3);
    void start();
    void stop();
    // Seconds elapsed while running.
    double elapsed_seconds() const;
    // Elapsed time as text "<seconds> s" with `precision` decimals (-1: the watch's own).
    std::string lap(int precision = -1) const;

private:
    std::uint64_t m_started;
    std::uint64_t m_accumulated;
    bool m_running;
    int m_precision;
};

#endif  // GEN_H
