// fennock: paths, the file system, little-endian record files and the file-extension table.
#ifndef FIO_H
#define FIO_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define FENNOCK_EXPORT __attribute__((visibility("default")))

class QTL_ZIFSTREAM;  // nestrell's gzip-aware input stream

// ---------------------------------------------------------------------------
// File-extension table
// ---------------------------------------------------------------------------

// Numbered file kinds; each has one extension text (leading dot included).
enum FIO_EXTENSION_TYPE : int
{
    FIO_NO_EXT = 0,
    FIO_MIF_EXT = 39,       // ".mif" memory initialisation file
    FIO_HEX_EXT = 40,       // ".hex" hexadecimal input file
    FIO_UFM_MIF_EXT = 47,   // ".mif" default kind of a user flash memory source
    FIO_BIN_EXT = 62,       // ".bin" raw bitstream
    FIO_RBC_EXT = 64,       // ".rbc" raw bitstream
    FIO_CDF_EXT = 82,       // ".cdf" chain description file
    FIO_SOF_EXT = 83,       // ".sof" SRAM object file
    FIO_POF_EXT = 84,       // ".pof" programmer object file
    FIO_JAM_EXT = 85,       // ".jam" JAM/STAPL text
    FIO_JBC_EXT = 86,       // ".jbc" STAPL byte code
    FIO_SVF_EXT = 87,       // ".svf" serial vector format
    FIO_HEXOUT_EXT = 88,    // ".hexout" hexadecimal output file
    FIO_RBF_EXT = 90,       // ".rbf" raw binary file
    FIO_MSF_EXT = 91,       // ".msf" mask settings file
    FIO_PMSF_EXT = 92,      // ".pmsf" partial mask settings file
    FIO_PSM_EXT = 93,       // ".psm" partial SRAM mask
    FIO_PPB_EXT = 94,       // ".ppb" packed programming file
    FIO_TLK_EXT = 95,       // ".tlk" key-lock file
    FIO_TTF_EXT = 100,      // ".ttf" tabular text file
    FIO_RPD_EXT = 103,      // ".rpd" raw programming data
    FIO_JIC_EXT = 105,      // ".jic" JTAG indirect configuration file
    FIO_JCF_EXT = 106,      // ".jcf" JTAG chain file
    FIO_FCF_EXT = 107,      // ".fcf" flash chain file
    FIO_FLHEX_EXT = 109,    // ".flhex" flash hexadecimal file
    FIO_EKP_EXT = 110,      // ".ekp" encryption-key programming file (compressed byte code)
    FIO_HIOF_EXT = 111,     // ".hiof" HPS I/O configuration file
    FIO_DAT_EXT = 140,      // ".dat" ICD data file
};

class FENNOCK_EXPORT FIO_EXTENSION_TYPE_INFO
{
public:
    // Extension text of a kind, with its leading dot (".pof"); empty for an unknown kind.
    static std::string get_extension_string(FIO_EXTENSION_TYPE type);
    static std::string get_extension_string(int type);
    // Kind of an extension text, with or without its dot, ignoring case; FIO_NO_EXT when unknown.
    // Where two kinds share a text the lower number is returned.
    static FIO_EXTENSION_TYPE get_extension_type(const std::string& extension);
};

// Same table, as free functions.
FENNOCK_EXPORT std::string fio_get_default_extension_string(int type);

class FIO_PATH;
// Kind of the extension of `path` (see FIO_EXTENSION_TYPE_INFO::get_extension_type).
FENNOCK_EXPORT FIO_EXTENSION_TYPE fio_get_extension_type(const FIO_PATH& path);
FENNOCK_EXPORT FIO_EXTENSION_TYPE fio_get_extension_type(const std::string& path);
FENNOCK_EXPORT FIO_EXTENSION_TYPE fio_get_extension_type(const char* path);

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

// A file path, kept absolute and lexically normal ('.' and '..' resolved, single '/').
// A relative path is taken against the current directory when it is set. An empty path stays
// empty. Parts: full_directory() "/a/b/", filename() "top.sof", base() "top", extension() "sof".
// The extension is the text after the last '.' of the file name, unless that dot is its first
// character (".profile" has no extension).
class FENNOCK_EXPORT FIO_PATH
{
public:
    FIO_PATH() = default;
    FIO_PATH(const char* path);         // NOLINT(google-explicit-constructor)
    FIO_PATH(const std::string& path);  // NOLINT(google-explicit-constructor)

    bool empty() const { return m_full.empty(); }
    bool is_empty() const { return m_full.empty(); }

    // Absolute path; empty for an empty path.
    const std::string& fullpath() const { return m_full; }
    // Folder of the file with a trailing '/' ("/" for a file at the root); empty for an empty path.
    std::string full_directory() const;
    // File name with extension.
    std::string filename() const;
    // File name without extension.
    std::string base() const;
    // Extension without its dot; empty when there is none.
    std::string extension() const;

    // Sets the whole path anew.
    void set_path(const std::string& path);
    // Replaces the extension (given with or without its dot; empty removes it).
    void set_extension(const std::string& extension);
    void set_extension(FIO_EXTENSION_TYPE type);
    // Names a companion file beside this one: both texts are added as further extensions
    // ("top.rbf" with "md5" and "sign" becomes "top.rbf.md5.sign").  A text holding '/' or
    // NUL, or an empty path, leaves the path as it was.
    void extension(const std::string& first, const std::string& second);
    // Replaces the file name (name and extension); a name holding '/' is taken as-is relative
    // to the folder, then normalised.
    void set_filename(const std::string& filename);
    // Replaces the file name without touching the extension.
    void set_base(const std::string& base);
    // Replaces the folder, keeping the file name.
    void set_directory(const std::string& directory);

    // Components of the full path ("/a/b/c.txt" has 3 levels: "a", "b", "c.txt").
    int levels() const;
    // Component i (0-based); empty when out of range.
    std::string operator[](int level) const;

    bool operator==(const FIO_PATH& other) const { return m_full == other.m_full; }
    bool operator!=(const FIO_PATH& other) const { return m_full != other.m_full; }
    bool operator<(const FIO_PATH& other) const { return m_full < other.m_full; }

    // True when this path lies inside folder `directory` (or is that folder).
    bool is_inside(const FIO_PATH& directory) const;

private:
    std::string m_full;
};

// ---------------------------------------------------------------------------
// File system
// ---------------------------------------------------------------------------

struct FIO_STAT
{
    std::uint64_t size = 0;      // bytes
    std::int64_t mtime = 0;      // modification time, seconds since the epoch
    bool is_directory = false;
    bool is_regular = false;
};

class FENNOCK_EXPORT FIO_FILE_SYSTEM
{
public:
    // True when something exists at `path` (a file or a folder).
    static bool exists(const char* path);
    static bool exists(const std::string& path) { return exists(path.c_str()); }
    static bool is_directory(const char* path);
    static bool is_directory(const std::string& path) { return is_directory(path.c_str()); }
    // Fills `info`; false (info untouched) when `path` cannot be queried.
    static bool status(const char* path, FIO_STAT* info);
    static bool status(const std::string& path, FIO_STAT* info) { return status(path.c_str(), info); }
    // Removes a file (or an empty folder); false when that failed or nothing was there.
    static bool remove(const char* path);
    static bool remove(const std::string& path) { return remove(path.c_str()); }
    // Removes a file when it exists; true when nothing is left at `path`.
    static bool remove_if_exists(const char* path);
    static bool remove_if_exists(const std::string& path) { return remove_if_exists(path.c_str()); }
    // Renames (moves) `from` to `to`, replacing `to`; works across file systems for files.
    static bool rename(const char* from, const char* to);
    static bool rename(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()); }
    // Copies the file `from` to `to`. Without `overwrite` an existing `to` fails. The copy is
    // written to a temporary name beside `to` and renamed into place.
    static bool copy(const char* from, const char* to, bool overwrite = true);
    static bool copy(const std::string& from, const std::string& to, bool overwrite = true)
    {
        return copy(from.c_str(), to.c_str(), overwrite);
    }
    // The same with the target named as the file `name` (one part: no '/') of the folder `folder`,
    // spelled with or without a '/' at its end: the folder is walked and the copy made in the
    // folder the walk opened, never at a path made of the two texts; *copied (when given) is then
    // the copy's path as the walk reached it.
    static bool copy_into_folder(const std::string& from, const std::string& folder, const std::string& name,
                                 bool overwrite = true, std::string* copied = nullptr);
    // True when something (a link too) is at `name` (one part) of the folder `folder`, walked.
    static bool exists_in_folder(const std::string& folder, const std::string& name);
    // Creates the folder (and, with `parents`, its missing parents); true when it exists after.
    static bool make_directory(const char* path, bool parents = true);
    static bool make_directory(const std::string& path, bool parents = true)
    {
        return make_directory(path.c_str(), parents);
    }
    // Names of the entries of a folder, without "." and "..", sorted; false when unreadable.
    static bool list_directory(const char* path, std::vector<std::string>& names);
    static bool list_directory(const std::string& path, std::vector<std::string>& names)
    {
        return list_directory(path.c_str(), names);
    }
};

// ---------------------------------------------------------------------------
// Record files: little-endian 8-, 16- and 32-bit values
// ---------------------------------------------------------------------------

// Reads records from a stream it is given, or from a file it opens itself (plain or gzip,
// recognised from the content). Every read either gets all its bytes or fails: on a short read
// the value is left 0, the file turns not good and stays so.
class FENNOCK_EXPORT FIO_BIN_IFILE
{
public:
    FIO_BIN_IFILE();
    // Reads from `stream`, which the caller keeps alive.
    explicit FIO_BIN_IFILE(std::istream& stream);
    // Opens `path` (gzip or plain).
    explicit FIO_BIN_IFILE(const char* path);
    ~FIO_BIN_IFILE();
    FIO_BIN_IFILE(const FIO_BIN_IFILE&) = delete;
    FIO_BIN_IFILE& operator=(const FIO_BIN_IFILE&) = delete;

    bool open(const char* path);
    void close();
    bool is_open() const;
    bool good() const;
    // True when the last read failed because the data ended.
    bool eof() const;

    FIO_BIN_IFILE& operator>>(std::uint8_t& value);
    FIO_BIN_IFILE& operator>>(std::int8_t& value);
    FIO_BIN_IFILE& operator>>(char& value);
    FIO_BIN_IFILE& operator>>(std::uint16_t& value);
    FIO_BIN_IFILE& operator>>(std::int16_t& value);
    FIO_BIN_IFILE& operator>>(std::uint32_t& value);
    FIO_BIN_IFILE& operator>>(std::int32_t& value);

    bool read_u8(std::uint8_t& value) { return bool(*this >> value); }
    bool read_u16(std::uint16_t& value) { return bool(*this >> value); }
    bool read_u32(std::uint32_t& value) { return bool(*this >> value); }
    // Reads exactly `size` bytes; false (and not good) when fewer were there.
    bool read(void* data, std::size_t size);
    // Reads exactly `size` bytes and gives the text up to the first NUL among them.
    bool read_string(std::string& text, std::size_t size);

    // Absolute position; seeking clears a former end-of-data state. False when not possible.
    bool seek(std::uint64_t offset);
    // Current position, or -1 when unknown.
    std::int64_t tell();

    std::istream* get_stream() { return m_stream; }
    explicit operator bool() const { return good(); }

private:
    void attach(std::istream* stream);

    std::unique_ptr<std::istream> m_own;
    std::istream* m_stream = nullptr;
    const QTL_ZIFSTREAM* m_gzip_stream = nullptr;  // m_stream when it is one, to ask for damage
};

// Writes records to a stream it is given, or to a file it opens itself (plain or gzip; a file
// it opens is written to a temporary beside the target and renamed into place by close()).
// Any failed write leaves the file not good; close() reports every failure.
class FENNOCK_EXPORT FIO_BIN_OFILE
{
public:
    FIO_BIN_OFILE();
    // Writes to `stream`, which the caller keeps alive and closes.
    explicit FIO_BIN_OFILE(std::ostream& stream);
    FIO_BIN_OFILE(const char* path, bool gzip);
    ~FIO_BIN_OFILE();
    FIO_BIN_OFILE(const FIO_BIN_OFILE&) = delete;
    FIO_BIN_OFILE& operator=(const FIO_BIN_OFILE&) = delete;

    bool open(const char* path, bool gzip = false);
    // Flushes; for a file it opened also closes and commits it. True when everything written
    // so far reached its place. Destroying an open file it owns without close() commits it
    // only when it is still good.
    bool close();
    // Drops a file that it opened itself (the target is left as it was).
    void discard();
    bool is_open() const;
    bool good() const;

    FIO_BIN_OFILE& operator<<(std::uint8_t value);
    FIO_BIN_OFILE& operator<<(std::int8_t value);
    FIO_BIN_OFILE& operator<<(char value);
    FIO_BIN_OFILE& operator<<(std::uint16_t value);
    FIO_BIN_OFILE& operator<<(std::int16_t value);
    FIO_BIN_OFILE& operator<<(std::uint32_t value);
    FIO_BIN_OFILE& operator<<(std::int32_t value);

    bool write_u8(std::uint8_t value) { return bool(*this << value); }
    bool write_u16(std::uint16_t value) { return bool(*this << value); }
    bool write_u32(std::uint32_t value) { return bool(*this << value); }
    bool write(const void* data, std::size_t size);
    bool flush();

    std::ostream* get_stream() { return m_stream; }
    explicit operator bool() const { return good(); }

private:
    std::unique_ptr<std::ostream> m_own;
    std::ostream* m_stream = nullptr;
};

#endif  // FIO_H
