// What the conversion setup asks of the SEU sensitivity code, as an interface that subsystem
// registers: the sensitivity data of an element's image
// (PGMIO_SENSITIVITY_DEFINITION::create_asd_data).  Without a registered provider the operation
// is the fatal internal error "not available: <name>".  Internal to the library; tests register doubles from the test folder.
//
// Threading: register before any setup operation runs and withdraw after the last.
#pragma once

#include "fio.h"

#include <cstdint>
#include <vector>

class PGMIO_BITFIELD;
class PGMIO_FILE_OPTIONS;
class PGMIO_SENSITIVITY_MAP;

class PGMIO_CCF_SERVICES
{
public:
    virtual ~PGMIO_CCF_SERVICES() = default;
    // Fills `data` with the map's sensitivity data for the image.
    virtual void create_asd_data(PGMIO_SENSITIVITY_MAP* map, const PGMIO_BITFIELD* image,
                                 std::vector<unsigned char>& data) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_CCF_SERVICES* pgmio_register_ccf_services(PGMIO_CCF_SERVICES* services);

void pgmio_ccf_create_asd_data(PGMIO_SENSITIVITY_MAP* map, const PGMIO_BITFIELD* image,
                               std::vector<unsigned char>& data);
