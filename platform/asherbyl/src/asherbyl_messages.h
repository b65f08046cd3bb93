// Messages and file helpers of the programmer common services (library-internal).
#ifndef ASHERBYL_MESSAGES_H
#define ASHERBYL_MESSAGES_H

#include "msg.h"

#include <cstddef>
#include <string>

enum ASHERBYL_MSG_ID : unsigned int
{
    ASHERBYL_MSG_FILE_OPEN_ERROR = 295000,
    ASHERBYL_MSG_FILE_TOO_LARGE = 295001,
    ASHERBYL_MSG_INVALID_NUMBER = 295002,
    ASHERBYL_MSG_HEX_SYNTAX_ERROR = 295003,
    ASHERBYL_MSG_HEX_CHECKSUM_ERROR = 295004,
    ASHERBYL_MSG_HEX_TRUNCATED = 295005,
    ASHERBYL_MSG_HEX_OVERLAP = 295006,
    ASHERBYL_MSG_HEX_ADDRESS_RANGE = 295007,
    ASHERBYL_MSG_MIF_SYNTAX_ERROR = 295008,
    ASHERBYL_MSG_MIF_ADDRESS_RANGE = 295009,
    ASHERBYL_MSG_MIF_TRUNCATED = 295010,
    ASHERBYL_MSG_MIF_TOO_LARGE = 295011,
    ASHERBYL_MSG_SWITCH_EXPIRED = 295012,
    ASHERBYL_MSG_MIF_TOO_MUCH_DATA = 295013,
};

// Stored text of a message id ("<body>/<KIND><NAME>").
const char* asherbyl_message_text(ASHERBYL_MSG_ID id);

template <class... ARGS>
void asherbyl_post_error(ASHERBYL_MSG_ID id, const ARGS&... args)
{
    MSG_E msg;
    msg.fill_args(asherbyl_message_text(id), args...);
    msg.set_id(id);
    msg.post();
}

template <class... ARGS>
void asherbyl_post_warning(ASHERBYL_MSG_ID id, const ARGS&... args)
{
    if (MSG_INDEX::get_default_index()->is_suppressed(id))
        return;
    MSG_W msg;
    msg.fill_args(asherbyl_message_text(id), args...);
    msg.set_id(id);
    msg.post();
}

enum ASHERBYL_READ_RESULT
{
    ASHERBYL_READ_OK,
    ASHERBYL_READ_CANNOT_OPEN,
    ASHERBYL_READ_TOO_LARGE,
    ASHERBYL_READ_FAILED
};

// Value of a hexadecimal digit (either case), -1 for any other character.
inline int asherbyl_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads a whole regular file of at most max_bytes bytes.
ASHERBYL_READ_RESULT asherbyl_read_whole_file(const std::string& path, std::size_t max_bytes, std::string* contents);

// Reads a file for one of the readers, posting the open / size error itself; false on failure.
bool asherbyl_read_input_file(const std::string& path, std::size_t max_bytes, std::string* contents);

#endif
