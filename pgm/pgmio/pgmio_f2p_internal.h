// Helpers shared by the sources of the bitstream converter.  Internal to the library.
#pragma once

class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// The device's first constant set.  A device without constant records is the fatal internal
// error "device->get_pcf_info() != NULL", an empty list of sets
// "pcf_file_info_list != NULL && !pcf_file_info_list->empty()".
const PGMIO_PCF_FILE_INFO* pgmio_f2p_first_pcf_set(const ZUR_UROICE* device);

// Whether the device is one of the engineering-sample dies 233, 235, 237, 238 and 240 (its
// name, upper-cased, holds "ES").
bool pgmio_f2p_is_es_device(const ZUR_UROICE* device);
