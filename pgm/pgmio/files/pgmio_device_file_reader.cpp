// The device file reader: finds a programming file, reads it by its extension and hands out the
// configuration image with its catalogue device.
#include "pgmio_device_file_reader.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "grimseyl.h"
#include "gristowe.h"
#include "pgmio_assembler_scribe.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_jam.h"
#include "pgmio_jbi_data.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_pofio.h"
#include "pgmio_post_message.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// A raw bitstream's bit count is a 32-bit number.
constexpr std::uint64_t RAW_BYTES_LIMIT = 1ull << 29;
// A compressed byte-code file may unpack to at most this many times its size, and never to
// more than the byte-code reader takes (below 512 MiB).
constexpr std::uint64_t EKP_EXPANSION = 100;
// Comes to 536,870,911 bytes. unpack_ekp applies it twice: to the packed file before it is loaded
// into memory, and as the ceiling on what is unpacked.
constexpr std::uint64_t BYTE_CODE_LIMIT = (512ull << 20) - 1;

// Takes its text by value because gen_tolower edits in place; the caller's string keeps its case.
std::string device_file_reader_lower(std::string text)
{
    gen_tolower(text);
    return text;
}

// Extension kinds of the reader.
enum class KIND
{
    UNSUPPORTED,
    // These go through PGMIO_POFIO, which needs the device from the precheck before the image can
    // be read.
    POF_FAMILY,
    JAM,
    JBC,
    EKP,
    // The bytes become the image unchanged, so the device has to be supplied by read_raw.
    RAW
};

// The result of classify: kind selects the reader function, type selects the optional outputs
// inside read_pof_family, and pof_kind is the format word given to PGMIO_POFIO. The defaults
// describe an unsupported extension.
struct CLASSIFIED
{
    KIND kind = KIND::UNSUPPORTED;
    FIO_EXTENSION_TYPE type = FIO_NO_EXT;
    const char* pof_kind = "";
};

// Matches the lower-cased extension against a fixed table, so TOP.SOF and top.sof classify alike.
// The content is not looked at here.
CLASSIFIED classify(const FIO_PATH& path)
{
    std::string ext = "." + device_file_reader_lower(path.extension());
    // A .gz suffix is looked through by taking the extension again from the folder plus base(),
    // which relies on base() dropping the last extension: top.sof.gz then classifies as .sof. This
    // happens once, so a second .gz below it is not stripped.
    if (ext == ".gz")
        ext = "." + device_file_reader_lower(FIO_PATH(path.full_directory() + path.base()).extension());
    // Extension strings come from FIO_EXTENSION_TYPE_INFO, so a new format needs a row here and,
    // for a new KIND, a case in pgmio_read_device_file.
    static const struct
    {
        FIO_EXTENSION_TYPE type;
        KIND kind;
        const char* pof_kind;
    } TABLE[] = {
        {FIO_POF_EXT, KIND::POF_FAMILY, "pof"},  {FIO_SOF_EXT, KIND::POF_FAMILY, "sof"},
        {FIO_MSF_EXT, KIND::POF_FAMILY, "msf"},  {FIO_PMSF_EXT, KIND::POF_FAMILY, "pmsf"},
        {FIO_JIC_EXT, KIND::POF_FAMILY, "jic"},  {FIO_PSM_EXT, KIND::POF_FAMILY, "psm"},
        {FIO_JAM_EXT, KIND::JAM, ""},            {FIO_JBC_EXT, KIND::JBC, ""},
        {FIO_EKP_EXT, KIND::EKP, ""},            {FIO_RBF_EXT, KIND::RAW, ""},
        {FIO_BIN_EXT, KIND::RAW, ""},            {FIO_RBC_EXT, KIND::RAW, ""},
    };
    for (const auto& row : TABLE)
        if (ext == FIO_EXTENSION_TYPE_INFO::get_extension_string(row.type))
            return {row.kind, row.type, row.pof_kind};
    // No row matched. The caller posts the unsupported-extension message later, after locate, so a
    // missing file is reported as missing first.
    return {};
}

// Only a regular file counts: a folder has no bytes and a FIFO could block the read.
bool is_regular_file(const std::string& path)
{
    FIO_STAT status;
    return FIO_FILE_SYSTEM::status(path, &status) && status.is_regular;
}

// Stores the time through filetime when the status can be read and otherwise returns false without
// a message, leaving filetime alone. Callers that also need the size pass status, so that size and
// time come from the same query.
bool modification_time(const FIO_PATH& path, std::int64_t* filetime, FIO_STAT* status = nullptr)
{
    FIO_STAT local;
    FIO_STAT& s = status != nullptr ? *status : local;
    if (!FIO_FILE_SYSTEM::status(path.fullpath(), &s))
        return false;
    *filetime = s.mtime;
    return true;
}

// Where the file is, or nothing (empty path) after the missing-file message when it must be found.
bool locate(const FIO_PATH& path, const FIO_PATH& search_path, bool read_anyway, bool short_missing_message,
            FIO_PATH* found_at, FIO_PATH* where)
{
    const std::string& full = path.fullpath();
    pgmio_debug_print("Looking for programming file %s", full.c_str());
    // Builds the text of the missing-file message while the search goes on, for example "top.sof
    // (in /old/ & /proj/)" after two folders have failed.
    std::string location = path.filename() + " (";
    if (is_regular_file(full))
    {
        pgmio_debug_print("passed");
        *where = path;
        return true;
    }
    location += "in " + path.full_directory();
    pgmio_debug_print("failed");
    bool found = false;
    // With the pgmio_regtest setting on, the fallback places are skipped and just the given path
    // counts, so a result cannot depend on what lies beside the reference file or in the current
    // directory.
    if (!cfg_is_on("pgmio_regtest", false))
    {
        if (!search_path.empty())
        {
            // Only the file's own name goes beside the reference file: a name of one part is
            // an entry of that folder.
            FIO_PATH candidate = search_path;
            const std::string name = path.filename();
            // Keeps the reference file's folder and swaps in the wanted name: with /proj/chain.cdf
            // as reference, /old/top.sof is tried as /proj/top.sof.
            candidate.set_filename(name);
            pgmio_debug_print("Looking for programming file %s", candidate.fullpath().c_str());
            if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                is_regular_file(candidate.fullpath()))
            {
                pgmio_debug_print("passed");
                found = true;
                *where = candidate;
                // For a chain file the new place is also reported, through found_at and a message.
                // With another kind of reference file the candidate is used without either.
                if (search_path.extension() == "cdf")
                {
                    if (found_at != nullptr)
                        *found_at = candidate;
                    pgmio_post_message(msg_WPGMIO_USE_NEW_PATH(path.filename(), path.full_directory(), candidate.filename(),
                                                        candidate.full_directory()));
                }
            }
            else
            {
                location += " & " + candidate.full_directory();
                pgmio_debug_print("failed");
            }
        }
        // The last place is the current directory, by bare file name. It is tried only when the
        // folder of the reference file gave nothing.
        if (!found)
        {
            const FIO_PATH here(path.filename());
            if (!here.empty() && is_regular_file(here.fullpath()))
            {
                pgmio_debug_print("Found programming file %s", here.fullpath().c_str());
                found = true;
                *where = here;
            }
        }
    }
    location += ")";
    if (found)
        return true;
    if (read_anyway)
    {
        // The kind's reader decides; something other than a regular file is never opened.
        *where = path;
        // Succeeds only if nothing at all exists at the path. Since the regular-file test above
        // has failed, anything that does exist here is a folder, FIFO or the like.
        return !FIO_FILE_SYSTEM::exists(full);
    }
    if (short_missing_message)
        pgmio_post_message(msg_EPGMIO_PARTIAL_MISSING_FILE(full));
    else if (search_path.fullpath().empty())
        // No setup or chain file named it: the message names the file in its folder alone.
        pgmio_post_message(msg_EPGMIO_MISSING_FILE(path.filename(), path.full_directory(), ""));
    else
        pgmio_post_message(msg_EPGMIO_MISSING_FILE(
            location, search_path.extension() == "cdf" ? "Chain Description File" : "Conversion Setup File",
            search_path.fullpath()));
    return false;
}

// The precheck must come first: it supplies the device and name that the later steps use, and
// PGMIO_POFIO is built on that device. The optional outputs map, pr_mask and region_mask are
// passed on just for the formats that carry them.
bool read_pof_family(const FIO_PATH& path, const CLASSIFIED& kind, std::int64_t* filetime, PGMIO_BITFIELD** image,
                     const ZUR_UROICE** device, std::string* name, PGMIO_SENSITIVITY_MAP** map, bool quiet,
                     PGMIO_PR_MASK** pr_mask, PGMIO_REGION_MASK** region_mask)
{
    if (!pgmio_precheck_pof_file(path, device, name, quiet))
        return false;
    // A device whose get_pcf() is "none", in either case, is refused before the image is read.
    if (device_file_reader_lower((*device)->get_pcf()) == "none")
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(*name));
        return false;
    }
    if (!modification_time(path, filetime))
        return false;
    const PGMIO_POFIO pofio(*device, kind.pof_kind);
    // SOF passes the sensitivity map, MSF and PMSF the PR mask, PSM the region mask; POF and JIC
    // take the default and pass none. The other pointers go in as null, so those outputs are left
    // as the caller set them.
    switch (kind.type)
    {
    case FIO_SOF_EXT:
    {
        const PGMIO_DEVICE_INFO* info = (*device)->get_info();
        // Devices with support_ba_flow have their SOF read by the new-format reader, which yields
        // an image without data bytes and leaves map untouched. A device without an info record
        // takes the ordinary path.
        if (info != nullptr && info->support_ba_flow)
            return pgmio_read_bitfield_file(path, image);
        return pofio.read_pof_file(path, image, map, nullptr, nullptr);
    }
    case FIO_MSF_EXT:
    case FIO_PMSF_EXT: return pofio.read_pof_file(path, image, nullptr, pr_mask, nullptr);
    case FIO_PSM_EXT: return pofio.read_pof_file(path, image, nullptr, nullptr, region_mask);
    default: return pofio.read_pof_file(path, image, nullptr, nullptr, nullptr);
    }
}

// Output callback for zlib_uncompress_stream; context is the open FILE. A short write gives false,
// while an empty piece counts as success because fwrite then returns 0.
bool write_piece(void* context, const void* data, unsigned long size)
{
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
}

// Unpacks a compressed byte-code file into `target` (an exclusive temporary, written through the
// descriptor it was made with): at most 100 times the file's size comes out, as a stream.
bool unpack_ekp(const FIO_PATH& path, std::int64_t* filetime, const GEN_TEMP_FILE& target)
{
    const std::string& full = path.fullpath();
    FIO_STAT status;
    if (!modification_time(path, filetime, &status))
        return false;
    // Checked before the buffer is sized, so the reported file size cannot cause a larger
    // allocation than this limit.
    if (status.size > BYTE_CODE_LIMIT)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(full, "EKP"));
        return false;
    }
    std::vector<char> packed;
    {
        SUITE_FILE_ISTREAM in(full);
        if (!in)
        {
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
            return false;
        }
        packed.resize(status.size);
        // The stream must hold exactly the number of bytes the status reported. A file that shrank
        // or grew in between fails here instead of being unpacked from partial data.
        if (!in.read(packed.data(), static_cast<std::streamsize>(packed.size())) || in.peek() != EOF)
        {
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
            return false;
        }
    }
    // The stream gets a duplicate descriptor because fclose closes the one it was given; the
    // temporary's own descriptor stays with GEN_TEMP_FILE.
    const int fd = target.empty() ? -1 : ::dup(target.descriptor());
    std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (out == nullptr)
    {
        // When fdopen fails it has not taken over the duplicate, which must then be closed by
        // hand.
        if (fd >= 0)
            ::close(fd);
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(target.empty() ? gen_get_temp_path() : target.path()));
        return false;
    }
    // A 1,000-byte file may unpack to 100,000 bytes; a 10,000,000-byte file would get
    // 1,000,000,000 and is cut to 536,870,911. The product is 64-bit and cannot overflow, as the
    // packed size was bounded above.
    const std::uint64_t limit = std::min<std::uint64_t>(EKP_EXPANSION * packed.size(), BYTE_CODE_LIMIT);
    const int result = zlib_uncompress_stream(packed.data(), packed.size(), limit, write_piece, out, nullptr);
    // Closing comes before the result is examined, so the stream is released on every outcome. Its
    // return value matters: buffered data is flushed here, and a full disk may not show up
    // earlier.
    const bool closed = std::fclose(out) == 0;
    // Corrupt or over-limit data is blamed on the input file; other failures below are blamed on
    // the temporary.
    if (result == ZLIB_DATA_ERROR || result == ZLIB_BUF_ERROR)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(full, "EKP"));
        return false;
    }
    if (result != ZLIB_OK || !closed)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(target.path()));
        return false;
    }
    return true;
}

// Brings the three formats to one byte-code path: JAM is compiled, EKP is unpacked, JBC is used
// where it lies. From there they share the load, the device name check and the catalogue lookup.
bool read_byte_code(const FIO_PATH& path, const CLASSIFIED& kind, std::int64_t* filetime, PGMIO_BITFIELD** image,
                    const ZUR_UROICE** device, std::string* name)
{
    // Must outlive load_jam_file, because byte_code may name this temporary; it is removed when
    // the function returns.
    GEN_TEMP_FILE temporary;
    std::string byte_code;
    bool ok = true;
    // A separate long long is passed by pointer, since std::int64_t may be a different type (long)
    // whose address would not convert.
    long long time = *filetime;
    switch (kind.kind)
    {
    case KIND::JAM:
    {
        std::string compiled;
        ok = PGMIO_JAM::convert_jam_to_jbc(path, &compiled, &time);
        // Taken over before ok is tested, so a file left by a failed compilation is cleaned up
        // too.
        temporary.reset(compiled);
        byte_code = compiled;
        break;
    }
    case KIND::EKP:
    {
        temporary = GEN_TEMP_FILE::create("", "JBC", ".jbc");
        std::int64_t t = 0;
        ok = unpack_ekp(path, &t, temporary);
        time = t;
        byte_code = temporary.path();
        break;
    }
    default: byte_code = path.fullpath(); break;
    }
    *filetime = time;
    if (!ok)
        return false;
    // One object serves both calls: the name check below works on what load_jam_file has loaded,
    // so their order matters.
    PGMIO_JBI_DATA jbi;
    // A JAM or unpacked file keeps its own time, not that of the temporary byte code.
    if (!jbi.load_jam_file(byte_code, time == 0 ? &time : nullptr, image))
        return false;
    *filetime = time;
    // Holds the image while the name and device are checked, so the failure returns free it.
    // *image is cleared to keep the caller from seeing a pointer to a freed object.
    std::unique_ptr<PGMIO_BITFIELD> owned(*image);
    *image = nullptr;
    if (!jbi.precheck_jam_file(name) || name->empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(path.fullpath(), kind.kind == KIND::JAM ? "JAM" : kind.kind == KIND::JBC ? "JBC" : "EKP"));
        return false;
    }
    *device = ZUR_UROICE_INDEX::lookup_device(*name);
    // The name was readable but the catalogue has no such device; the name has already been handed
    // back by then, the image has not.
    if (*device == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(*name));
        return false;
    }
    *image = owned.release();
    return true;
}

// Copies the bytes into an image of eight bits per byte and pairs it with the catalogue entry
// "bitstream", since no device is read from the data. An empty file gives an image of zero bits.
bool read_raw(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image, const ZUR_UROICE** device,
              std::string* name)
{
    const std::string& full = path.fullpath();
    FIO_STAT status;
    if (!modification_time(path, filetime, &status))
        return false;
    // 536,870,912 bytes would be 4,294,967,296 bits, one more than 32 bits can hold. The largest
    // accepted file, 536,870,911 bytes, gives 4,294,967,288.
    if (status.size >= RAW_BYTES_LIMIT)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(full, "RBF"));
        return false;
    }
    SUITE_FILE_ISTREAM in(full);
    if (!in.good())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    auto raw = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(8 * status.size));
    // The read below writes straight into the image's buffer, so the buffer must exist and match
    // the file size exactly. An empty file is exempt.
    if (status.size != 0 && (raw->get_base_address() == nullptr || raw->get_byte_size() != status.size))
        PGMIO_INTERNAL_ERROR("rbf_bitfield");
    if (status.size != 0 && !in.read(reinterpret_cast<char*>(raw->get_base_address()),
                                     static_cast<std::streamsize>(status.size)))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    const ZUR_UROICE* bitstream = ZUR_UROICE_INDEX::lookup_device("bitstream");
    // The entry is registered on first use and found by name on later calls.
    if (bitstream == nullptr)
    {
        ZUR_UROICE_INDEX::add_user_device("bitstream", new PGM_JTAG_INFO(2, true, 0, 0, 0));
        bitstream = ZUR_UROICE_INDEX::lookup_device("bitstream");
        if (bitstream == nullptr)
            PGMIO_INTERNAL_ERROR("rbf_device");
    }
    *device = bitstream;
    *name = "bitstream";
    *image = raw.release();
    return true;
}
}  // namespace

// Fills an image with descriptive fields alone. The unique_ptr hands it over at the very end, so
// *image is not written on failure.
bool pgmio_read_bitfield_file(const FIO_PATH& path, PGMIO_BITFIELD** image)
{
    const std::string& full = path.fullpath();
    pgmio_debug_print("Read %s ...", full.c_str());
    if (!is_regular_file(full))
    {
        pgmio_debug_print("File doesn't exist");
        return false;
    }
    auto bitfield = std::make_unique<PGMIO_BITFIELD>("Programmer", 0ul);
    POF_ITRANSPORT_FACTORY* transports = pof_get_transport_factory();
    POF_IIO_FACTORY* io = pof_get_io_factory();
    // Declared before the transport and reader, so it is destroyed after them; the transport is
    // created on this stream.
    SUITE_FILE_ISTREAM in(full);
    std::unique_ptr<POF_ITRANSPORT> transport =
        transports != nullptr && in.good() ? transports->create_transport(in) : nullptr;
    // A missing factory, unopened stream or failed transport leaves this null, so the one test
    // below covers them all, and a non-null reader implies that io is non-null.
    std::unique_ptr<POF_IFILE_INFO_READER> reader = transport && io != nullptr ? io->create_file_info_reader() : nullptr;
    if (!reader || !io->read(*reader, *transport))
    {
        if (reader)
            pgmio_debug_print("%s", reader->get_error().c_str());
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(full, "SOF"));
        return false;
    }
    // Used as a validity check and for the debug print; it is not passed to the caller.
    const std::string device_name = reader->get_device_name();
    if (device_name.empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(full, "SOF"));
        return false;
    }
    pgmio_debug_print("device_name     %s", device_name.c_str());
    bitfield->set_read_file_creator(reader->get_creator());
    bitfield->set_icd_device_name(reader->get_icd_device_name());
    bitfield->set_icd_version(reader->get_icd_version());
    bitfield->set_comment(reader->get_comment());
    bitfield->set_pof_id(reader->get_pof_id());
    bitfield->set_prog_mode(static_cast<PGMIO_CONFIG_SCHEME>(reader->get_prog_mode()));
    *image = bitfield.release();
    return true;
}

// Runs in a fixed order: classify by extension, locate, then dispatch to one reader. The time
// starts at 0, which read_byte_code takes to mean that no time is known yet.
bool pgmio_read_device_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image,
                            const ZUR_UROICE** device, const FIO_PATH& search_path, std::string* device_name,
                            bool /*reader_flag*/, PGMIO_SENSITIVITY_MAP** map, bool read_anyway, PGMIO_PR_MASK** pr_mask,
                            bool short_missing_message, PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at)
{
    PGMIO_ASSERT(filetime != nullptr && image != nullptr && device != nullptr);
    // Classified from the requested path, not the found one; the search keeps the file name, so
    // the extension stays the same.
    const CLASSIFIED kind = classify(path);
    *filetime = 0;
    FIO_PATH where;
    if (!locate(path, search_path, read_anyway, short_missing_message, found_at, &where))
        return false;

    std::string name;
    bool ok = false;
    switch (kind.kind)
    {
    case KIND::POF_FAMILY:
        // read_anyway also serves as the quiet flag of the precheck.
        ok = read_pof_family(where, kind, filetime, image, device, &name, map, read_anyway, pr_mask, region_mask);
        break;
    case KIND::JAM:
    case KIND::JBC:
    case KIND::EKP: ok = read_byte_code(where, kind, filetime, image, device, &name); break;
    case KIND::RAW: ok = read_raw(where, filetime, image, device, &name); break;
    case KIND::UNSUPPORTED: pgmio_post_message(msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(path.fullpath())); return false;
    }
    if (!ok)
        return false;
    // The name is copied out on success only; on failure the caller's string keeps its old value.
    if (device_name != nullptr)
        *device_name = name;
    return true;
}

// Reads with an empty reference path, so after the given path just the current directory is tried.
// The file time is dropped, and the device is needed locally to undo the mirroring.
bool PGMIO_ASSEMBLER_SCRIBE::read_pof(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map,
                                      PGMIO_PR_MASK** pr_mask, PGMIO_REGION_MASK** region_mask,
                                      std::string& device_name)
{
    std::int64_t filetime = 0;
    const ZUR_UROICE* device = nullptr;
    if (!PGMIO_DEVICE_FILE_READER::read_file(path, &filetime, image, &device, FIO_PATH(), &device_name, false, map,
                                             false, pr_mask, false, region_mask, nullptr))
        return false;
    // The POF-family reader hands a CRAM image over mirrored in memory; the assembler's tools
    // want it as the file holds it (a merge writes it back).  Images it did not mirror (no CRAM,
    // another size, a family without MEAB RAM columns) stay as they are.
    if (*image != nullptr && (*image)->get_tainted_flag())
        pgmio_swap_meab_ram_columns(device, *image);
    return true;
}
