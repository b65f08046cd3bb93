// Helpers shared by the conversion setup's prechecks.  Internal to the library.
#pragma once

#include "pgmio_ccf.h"
#include "pgmio_post_message.h"

#include <cstdint>
#include <memory>
#include <string>

class MSG_O;
class MSG_POST;
class PGM_CHAIN_ELEMENT;
class PGMIO_BRANNOW_CONSTANTS;
class PGMIO_FILE_OPTIONS;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// Shows the message and deletes it (messages are posted with pgmio_post_message).
void pgmio_ccf_prompt(MSG_O* msg);

// The device's first constant set; null for a null device, a device without a container or an
// empty list.
const PGMIO_PCF_FILE_INFO* pgmio_ccf_first_record(const ZUR_UROICE* device);

// The first configuration-flash constants of a constant set, or null when it has none.
const PGMIO_BRANNOW_CONSTANTS* pgmio_ccf_first_brannow(const PGMIO_PCF_FILE_INFO* record);

// Whether bit `scheme` of the mask is set; false for any scheme outside 0..22.
bool pgmio_ccf_scheme_in_mask(std::uint32_t mask, long long scheme);

// The catalogue device of a name's programming name (null when unknown); `pgm_name` receives
// that programming name.
const ZUR_UROICE* pgmio_ccf_lookup_by_pgm_name(const std::string& name, std::string* pgm_name);

// A POF or JIC is for one configuration device, which the setup and its file options both
// name (the device configured from its own flash, schemes 14 to 19, is named by the precheck
// itself).  False, after one message, when the two names differ, or, with `options_must_name`
// (the conversion, which takes the options' name), when the options name none; the precheck
// itself goes by the setup's name.
bool pgmio_ccf_configuration_device_named(const PGMIO_CCF& setup, bool options_must_name);

// While it lives, a setup without file options uses default options of its own.
class PGMIO_CCF_OPTIONS_SCOPE
{
public:
    explicit PGMIO_CCF_OPTIONS_SCOPE(PGMIO_FILE_OPTIONS*& slot);
    ~PGMIO_CCF_OPTIONS_SCOPE();
    PGMIO_CCF_OPTIONS_SCOPE(const PGMIO_CCF_OPTIONS_SCOPE&) = delete;
    PGMIO_CCF_OPTIONS_SCOPE& operator=(const PGMIO_CCF_OPTIONS_SCOPE&) = delete;

private:
    PGMIO_FILE_OPTIONS*& m_slot;
    PGMIO_FILE_OPTIONS* m_given;
    std::unique_ptr<PGMIO_FILE_OPTIONS> m_scratch;
};

// ---- What the prechecks ask of an element's keys and requests
bool pgmio_ccf_element_compressed(const PGM_CHAIN_ELEMENT* element);
bool pgmio_ccf_element_supports_hps_iocsr(PGM_CHAIN_ELEMENT* element);
// Initialises the IV and requires key 0 and, with two keys, key 1; with two keys key 1 is
// copied behind key 0 inside the element's own key buffer.  False when a key is missing.
bool pgmio_ccf_element_prepare_keys(PGM_CHAIN_ELEMENT* element);
// Key 0 of the element, or null; its length in bytes.
const unsigned char* pgmio_ccf_element_key0(PGM_CHAIN_ELEMENT* element);
unsigned pgmio_ccf_element_key_bytes(const PGM_CHAIN_ELEMENT* element);
// Whether the first min(16, n_bytes) bytes differ, in time independent of where.
bool pgmio_ccf_keys_differ(const unsigned char* a, const unsigned char* b, unsigned n_bytes);
