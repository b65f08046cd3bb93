// The end-of-phase answer and pin walk shared by the setting classes.
#include "asmio_end_of_phase.h"

#include "asmcc.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <iterator>
#include <map>

int asmio_query_end_of_phase()
{
    if (ASM_MODEL::s_netlist_faq == nullptr)
        return 1;
    return ASM_MODEL::s_netlist_faq->is_end_of_phase_wanted() ? 1 : 0;
}

void asmio_walk_pin_types(
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
    const std::function<bool(std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type)>& visit)
{
    if (block_type == BLOCK_NO_TYPE)
        return;
    ASMIO_ASSERT(ASM_MODEL::s_modular_io_pin_model != nullptr);
    // The model's own list, walked in place: the visits only read the model.
    const auto* pin_types = ASM_MODEL::s_modular_io_pin_model->find_pin_types(block_type);
    ASMIO_ASSERT(pin_types != nullptr);
    if (pin_types->empty())
        return;
    // The list may skip indexes; the walk covers every index up to its last one.
    const std::uint32_t last = std::max<std::uint32_t>(static_cast<std::uint32_t>(pin_types->size() - 1),
                                                       std::prev(pin_types->end())->first);
    auto listed = pin_types->begin();
    for (std::uint32_t io_index = 0;; ++io_index)
    {
        ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type = ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED;
        if (listed != pin_types->end() && listed->first == io_index)
            pin_type = (listed++)->second;
        if (!visit(io_index, pin_type) || io_index == last)
            return;
    }
}
