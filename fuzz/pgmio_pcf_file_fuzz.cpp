// A control file of arbitrary bytes in the programmer folder of the device database, converted
// as the database builder does (read_from_file, with or without storing the sets as the part's
// archive, found by folder or by the current folder) and read by the file reader
// (ge_fread_header, examine_control_file).  The first byte picks the mode (bit 0: store, bit 1:
// the current folder, made the programmer folder for the call); the rest is the file.  The
// file reader must agree with the reader of the same bytes in memory; stored sets must read
// back from the archive as many as they were.
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"

#include "fio.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void free_sets(std::vector<PGMIO_PCF_FILE_INFO*>* sets)
{
    if (sets == nullptr)
        return;
    for (PGMIO_PCF_FILE_INFO* info : *sets)
        delete info;
    delete sets;
}

// The number of sets the file reader finds in the file at `path`, -1 when it refuses it.
long file_reader_sets(const std::string& path)
{
    FIO_BIN_IFILE file;
    if (!file.open(path.c_str()))
        std::abort();
    long count = -1;
    if (PGMIO_PCF_DATA_SERVER::ge_fread_header(file))
    {
        std::vector<PGMIO_PCF_FILE_INFO*>* sets = PGMIO_PCF_DATA_SERVER::examine_control_file(file);
        if (sets != nullptr)
            count = long(sets->size());
        free_sets(sets);
    }
    file.close();
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string programmer = pgmio_fuzz_db_folder("pgmio_pcf_file_fuzz") + "/programmer";
    if (size == 0)
        return 0;
    msg_test_clear_messages();
    const bool store = (data[0] & 1) != 0;
    const bool current_folder = (data[0] & 2) != 0;
    const std::string path = programmer + "/fuzz.pcf";
    pgmio_fuzz_write_file(path, data + 1, size - 1);

    // The file reader starts past the header that ge_fread_header read; the reader of bytes
    // takes the whole file.
    const long in_file = file_reader_sets(path);
    std::vector<PGMIO_PCF_FILE_INFO*>* in_memory = PGMIO_PCF_DATA_SERVER::examine_control_bytes(data + 1, size - 1);
    if (in_file >= 0 && (in_memory == nullptr || long(in_memory->size()) != in_file))
        std::abort();
    const long sets = in_file;
    free_sets(in_memory);

    if (store)
        PGMIO_PCF_DATA_SERVER::begin_write();
    // The current folder is the programmer folder only for the call (libFuzzer names its inputs
    // by paths relative to the folder it started in).
    const int started_in = current_folder ? ::open(".", O_RDONLY | O_DIRECTORY) : -1;
    if (current_folder && (started_in < 0 || ::chdir(programmer.c_str()) != 0))
        std::abort();
    const bool converted = PGMIO_PCF_DATA_SERVER::read_from_file(current_folder ? "fuzz" : "fuzz.pcf", store, !current_folder);
    if (current_folder && (::fchdir(started_in) != 0 || ::close(started_in) != 0))
        std::abort();
    PGMIO_PCF_DATA_SERVER::begin_read();
    if (converted != (sets >= 0))
        std::abort();
    if (!converted && msg_test_count(MSG_TEST_ERROR) == 0)
        std::abort();
    if (store && converted)
    {
        PGMIO_PCF_ENTRY* entry = nullptr;
        std::vector<PGMIO_PCF_FILE_INFO*>* back = PGMIO_PCF_DATA_SERVER::get_pcf_file_info("fuzz", &entry, true);
        if (back == nullptr || long(back->size()) != sets)
            std::abort();
        delete entry;
    }
    std::remove(PGMIO_PCF_DATA_SERVER::get_archive_path("fuzz").c_str());
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
