// The chain element of a sibling device: a device of the same programming architecture under
// another name, carrying the programming data of an element already read.

#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jtag_outputs.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>

namespace
{
// True when every entry of `from` that carries words fits the matching entry of `to`: the
// entry exists, and its word count is held by both buffers.
bool trees_fit(const PGMIO_PCF_MAPPED_DATA& from, const PGMIO_PCF_MAPPED_DATA& to)
{
    for (std::size_t i = 0; i < from.m_columns.size(); ++i)
    {
        const PGMIO_PCF_COLUMN& source = from.m_columns[i];
        if (!source.has_arrays())
            continue;
        // The index is tested only for columns that carry arrays, so a source with more columns
        // than the target still fits when the surplus ones are empty.
        if (i >= to.m_columns.size())
            return false;
        const PGMIO_PCF_COLUMN& target = to.m_columns[i];
        // The row count of the target decides, not that of the source. With n_rows of 10, a source
        // of 12 words fits and its last two are left behind, while a source of 8 is refused
        // because the copy would read past its end.
        if (target.n_rows > source.data.size() || target.n_rows > target.data.size())
            return false;
    }
    return true;
}
}  // namespace

// Copies one tree of the source into the first tree of the target. Every check comes before the
// first write, so a false return leaves the target as it was.
bool pgmio_copy_mapped_tree(PGMIO_PCF_INFO* source, unsigned tree_index, PGMIO_PCF_INFO* target)
{
    std::vector<PGMIO_PCF_MAPPED_DATA*>* from_trees = source != nullptr ? source->get_mapped_tree() : nullptr;
    std::vector<PGMIO_PCF_MAPPED_DATA*>* to_trees = target != nullptr ? target->get_mapped_tree() : nullptr;
    // The order of these tests matters: each one guards the dereference in the next, and trees_fit
    // runs last because it needs both trees to exist.
    if (from_trees == nullptr || tree_index >= from_trees->size() || (*from_trees)[tree_index] == nullptr ||
        to_trees == nullptr || to_trees->empty() || to_trees->front() == nullptr ||
        !trees_fit(*(*from_trees)[tree_index], *to_trees->front()))
        return false;
    const PGMIO_PCF_MAPPED_DATA& from = *(*from_trees)[tree_index];
    PGMIO_PCF_MAPPED_DATA& to = *to_trees->front();
    for (std::size_t i = 0; i < from.m_columns.size(); ++i)
    {
        const PGMIO_PCF_COLUMN& column = from.m_columns[i];
        if (column.has_arrays())
            std::copy_n(column.data.begin(), to.m_columns[i].n_rows, to.m_columns[i].data.begin());
    }
    return true;
}

bool pgmio_create_sibling_chain_element(PGM_CHAIN_ELEMENT* source, unsigned tree_index, const std::string& name,
                                        PGM_CHAIN_ELEMENT** element)
{
    PGMIO_ASSERT(source != nullptr);
    PGMIO_ASSERT(element != nullptr);
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
    if (device == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
        return false;
    }
    // The caller's previous element is freed here, so *element must be null or a heap object that
    // nobody else uses. From this point *element holds the new device, even when a later step
    // returns false.
    delete *element;
    *element = new PGM_CHAIN_ELEMENT(device);
    PGM_CHAIN_ELEMENT* sibling = *element;
    const bool result =
        PGM_CHAIN_ELEMENT::create_chain_element(sibling, true, nullptr, false, PGMIO_CONFIG_SCHEME(0), false, false);

    PGMIO_PCF_INFO* pcf = sibling->get_pcf_info();
    if (pcf == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
        return false;
    }
    const std::uint32_t n_bits = pcf->get_jed_bits_size();
    auto* image = new PGMIO_BITFIELD("Programmer", n_bits);
    const unsigned char* fuses = pcf->get_jed_buf();
    if (fuses != nullptr && image->get_base_address() != nullptr)
    {
        // The bit count is rounded up to whole bytes, so 17 bits take (17 + 7) / 8 = 3. The
        // smallest of the three sizes is copied, which keeps the read and the write inside their
        // buffers.
        const std::size_t n = std::min<std::size_t>({(std::size_t(n_bits) + 7) / 8, pcf->get_jed_bytes_size(),
                                                     image->get_byte_size()});
        std::memcpy(image->get_base_address(), fuses, n);
    }
    sibling->set_path(source->get_path());
    sibling->set_bitfield(image);
    sibling->create_pcf_tree(false);

    // The pointer is fetched anew so that the copy does not rely on one taken before
    // create_pcf_tree ran.
    pcf = sibling->get_pcf_info();
    if (!pgmio_copy_mapped_tree(source->get_pcf_info(), tree_index, pcf))
    {
        pgmio_debug_print("Programming data of %s do not fit tree %u of %s", name.c_str(), tree_index,
                          source->get_device() != nullptr ? source->get_device()->get_name().c_str() : "");
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
        return false;
    }
    // Tree 0 is the front tree that the copy has just filled, whatever tree_index was read from
    // the source.
    pcf->svf_update_tree(0);
    return result;
}
