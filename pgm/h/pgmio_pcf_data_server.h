// The per-device constant databases and the binary control files they are built from.
//
// A part's constant database is an archive "<name>_pcf" in the programmer folder of the
// device database, holding one PGMIO_PCF_ENTRY.  The server works in read mode (every tool)
// or write mode (the database builder, between begin_write and begin_read) and keeps at most
// one archive open.
//
// Names.  A part's name enters the paths only as a plain file name: an empty name, ".",
// "..", or one holding a path separator or a NUL is refused with an error message.  A name
// is lower-cased before it is looked up; a name containing ".pcf" loses its last four
// characters, so "Dev.PCF", "dev.pcf" and "dev" open one archive.
//
// Failures.  An archive that is missing posts EPGMIO_FILE_IO_ERROR in read mode; an old or
// damaged one EPGMIO_CRC_ERROR in either mode.  A half-read entry is never used.  In read
// mode a part without a readable archive falls back to its control file "<name>.pcf" in the
// programmer folder, whose sets then go to the caller's entry (no archive is opened for
// them).  A part with neither answers null after those messages: a device of the catalogue
// may name a constant set that the installation lacks, and is then unsupported.
//
// Control files ("pcf", version 16) are outside input: every offset, length and count is
// checked against the file and its record; a file that breaks them is refused whole with
// EPGMIO_CRC_ERROR.
//
// Static, unguarded state: one thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class FIO_BIN_IFILE;
class PGMIO_PCF_ENTRY;
class PGMIO_PCF_FILE_INFO;

class VESSICK_EXPORT PGMIO_PCF_DATA_SERVER
{
public:
    // Largest control file read (bytes).
    static constexpr std::uint64_t MAX_CONTROL_FILE_SIZE = 64u * 1024u * 1024u;

    static void begin_read();
    static void begin_write();

    // Closes the open archive, frees *entry, opens the archive of `name` and reads its entry
    // into *entry.  True with the stored entry; otherwise *entry is a new empty entry and the
    // result is true in write mode for a missing archive, false otherwise (after a message).
    static bool init_pcf(const std::string& name, PGMIO_PCF_ENTRY** entry);
    // The sets of part `name` (see the file comment); *entry, which the caller then owns,
    // holds them.  With close_after the archive is closed before returning.
    static std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const std::string& name, PGMIO_PCF_ENTRY** entry,
                                                                bool close_after);
    // Converts one control file: `name` (".pcf" appended unless it holds one), in the
    // programmer folder when in_db_folder, else in the current folder.  With `write` the sets
    // are stored as the archive of `name`.  True when the file's sets were read (and, with
    // `write`, stored).
    static bool read_from_file(const std::string& name, bool write, bool in_db_folder);
    // The builder's path for sets it made itself: the entry of `name` (lower-cased, as the
    // lookups have it) takes the list.
    static bool insert_pcf_file_info(const std::string& name, std::vector<PGMIO_PCF_FILE_INFO*>* list,
                                     PGMIO_PCF_ENTRY** entry);
    // Stores `entry` as the open archive's root and closes the archive; the entry stays with
    // the caller.  False (after a message) when the file could not be written.  Without an
    // open archive: the internal error "s_pcf_db != 0".
    static bool end_write(PGMIO_PCF_ENTRY* entry);
    static void end_read();
    static bool is_init() { return false; }
    static void read_pcf() {}
    static void write_pcf() {}

    // ---- The control-file reader
    // Reads the 6-byte magic and the version: true for "pcf" (any case) and version 16; a
    // wrong magic seeks back to offset 0.
    static bool ge_fread_header(FIO_BIN_IFILE& file);
    // Reads every record from offset 8 on; null when the file breaks its layout or its last
    // record holds only fields (format word above 1).  The caller owns the list and its sets.
    static std::vector<PGMIO_PCF_FILE_INFO*>* examine_control_file(FIO_BIN_IFILE& file);
    // The same over bytes already in memory (the whole file, header included).
    static std::vector<PGMIO_PCF_FILE_INFO*>* examine_control_bytes(const unsigned char* data, std::size_t size);

    // True when `name` can be used as a plain file name.
    static bool is_plain_name(const std::string& name);
    // The archive path of part `name` (already lower-cased).
    static std::string get_archive_path(const std::string& name);
};
