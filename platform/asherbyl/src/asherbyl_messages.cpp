// Message texts and file helpers of the programmer common services.
#include "asherbyl_messages.h"
#include "suite_file_read.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Holds the message catalogue of these services and the helpers that load a whole file into
// memory. Two parallel arrays give the ids and their severities to a registrar during static
// initialization, and a switch supplies the text for an id when a message is posted. File reading
// has two layers: the lower one reports its outcome as a result code and posts nothing, while the
// upper one turns a failure into a posted error and a plain false. A new message needs an
// enumerator, an entry in both arrays and a text.
const unsigned int s_ids[] = {
    ASHERBYL_MSG_FILE_OPEN_ERROR,   ASHERBYL_MSG_FILE_TOO_LARGE,     ASHERBYL_MSG_INVALID_NUMBER,
    ASHERBYL_MSG_HEX_SYNTAX_ERROR,  ASHERBYL_MSG_HEX_CHECKSUM_ERROR, ASHERBYL_MSG_HEX_TRUNCATED,
    ASHERBYL_MSG_HEX_OVERLAP,       ASHERBYL_MSG_HEX_ADDRESS_RANGE,  ASHERBYL_MSG_MIF_SYNTAX_ERROR,
    ASHERBYL_MSG_MIF_ADDRESS_RANGE, ASHERBYL_MSG_MIF_TRUNCATED,      ASHERBYL_MSG_MIF_TOO_LARGE,
    ASHERBYL_MSG_SWITCH_EXPIRED,    ASHERBYL_MSG_MIF_TOO_MUCH_DATA,
};
// Paired with s_ids by position: the one warning stands at index 12, as
// ASHERBYL_MSG_SWITCH_EXPIRED does there.
const MSG_POST_TYPE s_kinds[] = {
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,
};
// Compares the lengths only; two entries in the wrong order would still compile.
static_assert(sizeof(s_ids) / sizeof(s_ids[0]) == sizeof(s_kinds) / sizeof(s_kinds[0]));

// Must stay below both arrays, whose sizes and contents it takes.
const MSG_ID_REGISTRAR s_registrar(s_ids, s_kinds, sizeof(s_ids) / sizeof(s_ids[0]));

}  // namespace

// Placeholders are numbered from 1 and carry a printf-style conversion, so callers must pass
// arguments in that order and of that type. The letter after the slash repeats the severity in
// s_kinds: W for the expired switch, E for the others.
const char* asherbyl_message_text(ASHERBYL_MSG_ID id)
{
    switch (id) {
    case ASHERBYL_MSG_FILE_OPEN_ERROR:
        return "Can't open file %1!s!/EASHERBYL_FILE_OPEN_ERROR";
    case ASHERBYL_MSG_FILE_TOO_LARGE:
        return "File %1!s! is larger than the %2!llu! bytes this reader accepts/EASHERBYL_FILE_TOO_LARGE";
    case ASHERBYL_MSG_INVALID_NUMBER:
        return "Text %1!s! is not a valid 32-bit number/EASHERBYL_INVALID_NUMBER";
    case ASHERBYL_MSG_HEX_SYNTAX_ERROR:
        return "Line %1!d! of Hexadecimal (Ulvek-Format) File %2!s! is not a valid record: %3!s!/"
               "EASHERBYL_HEX_SYNTAX_ERROR";
    case ASHERBYL_MSG_HEX_CHECKSUM_ERROR:
        return "Line %1!d! of Hexadecimal (Ulvek-Format) File %2!s! has checksum 0x%3!X!, expected 0x%4!X!/"
               "EASHERBYL_HEX_CHECKSUM_ERROR";
    case ASHERBYL_MSG_HEX_TRUNCATED:
        return "Hexadecimal (Ulvek-Format) File %1!s! ends without an end-of-file record/EASHERBYL_HEX_TRUNCATED";
    case ASHERBYL_MSG_HEX_OVERLAP:
        return "Hexadecimal (Ulvek-Format) File %1!s! holds data for address 0x%2!08X! more than once/"
               "EASHERBYL_HEX_OVERLAP";
    case ASHERBYL_MSG_HEX_ADDRESS_RANGE:
        return "Line %1!d! of Hexadecimal (Ulvek-Format) File %2!s! addresses data beyond the 32-bit address "
               "space/EASHERBYL_HEX_ADDRESS_RANGE";
    case ASHERBYL_MSG_MIF_SYNTAX_ERROR:
        return "Line %1!d! of Memory Initialization File %2!s! contains a syntax error: %3!s!/"
               "EASHERBYL_MIF_SYNTAX_ERROR";
    case ASHERBYL_MSG_MIF_ADDRESS_RANGE:
        return "Line %1!d! of Memory Initialization File %2!s! addresses word %3!llu!, beyond its depth of "
               "%4!llu! words/EASHERBYL_MIF_ADDRESS_RANGE";
    case ASHERBYL_MSG_MIF_TRUNCATED:
        return "Memory Initialization File %1!s! ends before its END statement/EASHERBYL_MIF_TRUNCATED";
    case ASHERBYL_MSG_MIF_TOO_LARGE:
        return "Memory Initialization File %1!s! declares %2!llu! bits, more than the %3!llu! bits this reader "
               "accepts/EASHERBYL_MIF_TOO_LARGE";
    case ASHERBYL_MSG_MIF_TOO_MUCH_DATA:
        return "Line %1!d! of Memory Initialization File %2!s! takes the values and words of its entries "
               "beyond %3!llu! bits, more than this reader accepts/EASHERBYL_MIF_TOO_MUCH_DATA";
    case ASHERBYL_MSG_SWITCH_EXPIRED:
        return "Programmer switch %1!d! has expired and is off/WASHERBYL_SWITCH_EXPIRED";
    }
    // Reached only for a value that is no enumerator. Without a default label, compilers can warn
    // about an id that has no case.
    return "";
}

// The contents are filled only on ASHERBYL_READ_OK; every other result leaves them empty. A file
// of exactly max_bytes is accepted.
ASHERBYL_READ_RESULT asherbyl_read_whole_file(const std::string& path, std::size_t max_bytes, std::string* contents)
{
    contents->clear();
    // Only a regular file is read; a FIFO nobody writes is refused at once.
    struct stat st{};
    const int fd = suite_file_open_read(path.c_str(), &st);
    if (fd < 0)
        return ASHERBYL_READ_CANNOT_OPEN;
    // Refuses an oversized file before any memory is reserved for it.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return ASHERBYL_READ_TOO_LARGE;
    }
    contents->reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR)
                continue;
            ::close(fd);
            contents->clear();
            return ASHERBYL_READ_FAILED;
        }
        if (n == 0)
            break;
        // The file can grow after its size was taken. With a limit of 100 and a reported size of
        // 90, a read that returns 120 bytes is refused here.
        if (contents->size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            contents->clear();
            return ASHERBYL_READ_TOO_LARGE;
        }
        contents->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ASHERBYL_READ_OK;
}

bool asherbyl_read_input_file(const std::string& path, std::size_t max_bytes, std::string* contents)
{
    switch (asherbyl_read_whole_file(path, max_bytes, contents)) {
    case ASHERBYL_READ_OK:
        return true;
    case ASHERBYL_READ_TOO_LARGE:
        // The cast fits the %2!llu! conversion of the text, whatever type size_t is.
        asherbyl_post_error(ASHERBYL_MSG_FILE_TOO_LARGE, path, static_cast<unsigned long long>(max_bytes));
        return false;
    // A read that fails midway is reported with the same message as a file that can't be opened.
    default:
        asherbyl_post_error(ASHERBYL_MSG_FILE_OPEN_ERROR, path);
        return false;
    }
}
