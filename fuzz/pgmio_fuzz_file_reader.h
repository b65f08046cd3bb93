// A programming-file reader for the setup fuzz targets that opens no path from the input:
// "/f/a.sof" is a small image (64 bits) of the given device, every other name is missing (with
// the reader's message for a missing file).  The target registers it with
// pgmio_register_file_reader; it lives for the whole process.
#pragma once

#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_msg.h"
#include "zur_uroice.h"

#include <cstdint>
#include <memory>
#include <string>

class PGMIO_FUZZ_FILE_READER : public PGMIO_FILE_READER_SOURCE
{
public:
    const ZUR_UROICE* image_device = nullptr;

    bool read_file(const FIO_PATH& file, std::int64_t* filetime, PGMIO_BITFIELD** image, const ZUR_UROICE** found,
                   const FIO_PATH&, std::string* device_name, bool, PGMIO_SENSITIVITY_MAP**, bool, PGMIO_PR_MASK**,
                   bool, PGMIO_REGION_MASK**, FIO_PATH*) override
    {
        if (file.fullpath() != "/f/a.sof")
        {
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_PARTIAL_MISSING_FILE(file.fullpath()));
            msg->post();
            return false;
        }
        *filetime = 1;
        *image = new PGMIO_BITFIELD("SOF", 64);
        *found = image_device;
        *device_name = image_device->get_name();
        return true;
    }
};
