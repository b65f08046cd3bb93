/*
 * Writes debug dumps through a stream in three steps, open, write and close, with failures to open
 * or close put on the debug channel and returned as false.
 */
#include "tis_dump_file.h"

#include "qtl.h"
#include "tis_common.h"

bool tis_open_dump_file(QTL_ZOFSTREAM& stream, const std::string& file_name, bool append)
{
    const std::ios_base::openmode mode = std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc);
    if (stream.open(file_name.c_str(), mode))
        return true;
    tis_debug_printf("Cannot open %s", file_name.c_str());
    return false;
}

bool tis_close_dump_file(QTL_ZOFSTREAM& stream)
{
    if (stream.close())
        return true;
    tis_debug_printf("Cannot write %s", stream.get_name().c_str());
    return false;
}

bool tis_write_dump_file(const std::string& file_name, const std::string& text, bool append)
{
    QTL_ZOFSTREAM stream;
    if (!tis_open_dump_file(stream, file_name, append))
        return false;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The result of the write is not looked at here; close is what tells whether the whole text
    // arrived.
    return tis_close_dump_file(stream);
}
