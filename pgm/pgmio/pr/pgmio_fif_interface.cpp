// The fault-injection file entry: picks the builder of the device's generation, builds the
// contents and writes the file.
#include "pgmio_fif_interface.h"

#include "pgm_chain_element.h"
#include "pgmio_ccf.h"
#include "pgmio_fif_contents.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <memory>

// Checks the device first, then builds and writes. The setup must hold exactly one device in its
// chain at (0, 0), the family must be 44 or one of 8, 9, 18 and 51, and the device must have
// fault-injection data. Family 44 gets the 20NM contents class and the others the 28NM one, both
// used through the same base pointer. A refused step returns false before the writer is called.
bool PGMIO_FIF_INTERFACE::pgmio_fif_write(const FIO_PATH& path, std::deque<PGMIO_BIT_VECTOR*> frames,
                                          PGMIO_CCF* ccf_options, std::uint32_t rbf_crc32)
{
    PGMIO_ASSERT(ccf_options != NULL);
    const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf_options->get_device_chain(0, 0);
    PGMIO_ASSERT(chain.size() == 1);
    const ZUR_UROICE* device = chain.front()->get_device();
    PGMIO_ASSERT(device != NULL);
    const int family = device->get_family_type();
    const bool is_20nm = family == 44;
    const bool is_28nm = family == 8 || family == 9 || family == 18 || family == 51;
    if (!is_20nm && !is_28nm)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Unsupported family");
        return false;
    }
    // A device without fault-injection data is refused before anything is built.
    if (!PGMIO_FIF_UTIL().is_device_support_fid_ddb(device))
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(device->get_name()));
        return false;
    }
    std::unique_ptr<PGMIO_FIF_CONTENTS> contents;
    if (is_20nm)
        contents = std::make_unique<PGMIO_FIF_CONTENTS_20NM>(path, frames, ccf_options, rbf_crc32);
    else
        contents = std::make_unique<PGMIO_FIF_CONTENTS_28NM>(path, frames, ccf_options, rbf_crc32);
    // create_contents runs only on contents that report ready, because the test stops at the first
    // failure.
    if (!contents->is_ready() || !contents->create_contents())
        return false;
    return PGMIO_FIF_BITS::write_fif_contents(contents.get());
}
