// The end-of-phase answer and pin walk shared by the setting classes.
#include "asmio_end_of_phase.h"

#include "asmcc.h"
#include "quessa_internal_error.h"

#include <algorithm>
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
    std::map<std::uint32_t, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE> pin_types;
    ASM_MODEL::s_modular_io_pin_model->get_pin_types(block_type, pin_types);
    if (pin_types.empty())
        return;
    // The list may skip indexes; the walk covers every index up to its last one.
    const std::uint32_t last = std::max<std::uint32_t>(static_cast<std::uint32_t>(pin_types.size() - 1),
                                                       pin_types.rbegin()->first);
    for (std::uint32_t io_index = 0;; ++io_index)
    {
        auto pin = pin_types.find(io_index);
        if (pin == pin_types.end())
            pin = pin_types.emplace(io_index, ASMIO_MODULAR_IO_PIN_MODEL::UNBONDED).first;
        if (!visit(io_index, pin->second) || io_index == last)
            return;
    }
}
