// STAPL text to byte code for the JAM/JBC reader: the suite's STAPL compiler writes a temporary
// byte-code file; its message tells CRC problems, which the user may choose to ignore.
#include "pgmio_jam.h"

#include "fio.h"
#include "gen.h"
#include "jbc2.h"
#include "pgmio_debug_print.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "suite_file_read.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// Line `number` (1 for the first) of the file, of any length; empty past the end.
std::string read_line(const std::string& path, long number)
{
    // The file is opened again for this one lookup, so nothing stays open. A file that cannot be
    // opened leaves the loop unentered and gives an empty string.
    SUITE_FILE_ISTREAM in(path);
    std::string line;
    // The explicit clear matters when the last line has no newline: the next getline fails before
    // it touches the string, which would still hold that last line.
    for (long i = 1; i <= number && in; ++i)
        if (!std::getline(in, line))
            line.clear();
    // A line holding only a carriage return becomes empty here, so the caller treats it like a
    // blank line or one past the end.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

void PGMIO_JAM::jbc_message(int is_error, const char* file, unsigned long line, const char* first_text,
                            const char* second_text)
{
    pgmio_debug_print("JBC %s [%s(%d)] : %s %s", is_error ? "error" : "warning", file ? file : "", int(line),
                      first_text ? first_text : "", second_text ? second_text : "");
}

// On success *jbc_file holds the path of the temporary byte-code file, on failure it is empty.
// *time_stamp gets the source's modification time as soon as the status is read, even if compiling
// then fails. Either pointer may be null.
bool PGMIO_JAM::convert_jam_to_jbc(FIO_PATH jam_file, std::string* jbc_file, long long* time_stamp)
{
    const std::string source = jam_file.fullpath();
    if (jbc_file != nullptr)
        jbc_file->clear();  // stays empty unless the byte code is written
    FIO_STAT status;
    if (!FIO_FILE_SYSTEM::status(source, &status))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(source));
        return false;
    }
    if (time_stamp != nullptr)
        *time_stamp = status.mtime;
    GEN_TEMP_FILE target(gen_create_temp_file_with_extension("", "JAM", ".jam"));
    if (target.empty())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(gen_get_temp_path()));
        return false;
    }
    std::string message;
    const int result = jbc2_compile(source.c_str(), target.path().c_str(), 0, 1, 0, &message);
    bool ok = false;
    bool reported = false;
    // The result code counts only when there is no message. With one, ok stays false unless the
    // user accepts a CRC mismatch below.
    if (message.empty())
        ok = result == 0;
    else
    {
        pgmio_debug_print("JBC %s", message.c_str());
        const std::size_t comma = message.find(',');
        long number = 0;
        unsigned file_crc = 0, computed_crc = 0;
        if (comma != std::string::npos &&
            std::sscanf(message.c_str() + comma + 1, "%ld,%x,%x", &number, &file_crc, &computed_crc) == 3 &&
            number > 0 && file_crc <= 0xFFFF && computed_crc <= 0xFFFF)
        {
            const std::string line = read_line(source, number);
            if (line.compare(0, 3, "CRC") == 0 && file_crc != computed_crc)
            {
                // Outside a user-interface process nobody can be asked, so a mismatch is refused
                // with the general message.
                if (gen_get_is_ui_process())
                {
                    std::unique_ptr<MSG_YN> prompt(msg_YNPGMIO_CRC_MISMATCH(file_crc, computed_crc));
                    ok = prompt && prompt->prompt() == MSG_PROMPT::MSG_YES;
                }
            }
            else if (line.empty())
            {
                // The compiler pointed at an empty line or past the end. The flag keeps the
                // general message from following this one.
                pgmio_post_message(msg_EPGMIO_CRC_MISSING());
                reported = true;
            }
        }
    }
    if (!ok)
    {
        if (!reported)
            pgmio_post_message(msg_EPGMIO_INVALID_FILE(source, "JEDEC STAPL Format"));
        if (jbc_file != nullptr)
            jbc_file->clear();
        return false;
    }
    // release() hands the path to the caller, who owns the file from here on.
    if (jbc_file != nullptr)
        *jbc_file = target.release();
    return true;
}
