#include "cut_atom_io_assignment_legality.h"

#include "cga_interface.h"

#include <memory>

namespace
{

std::unique_ptr<CUT_ATOM_IO_ASSIGNMENT_LEGALITY> s_utility;

constexpr int IO_STANDARD_LAST = 122;
constexpr int CURRENT_STRENGTH_LAST = 17;

// A setting the pad does not have is legal; one it has must lie in 1 .. last.
bool legal_setting(const CDB_ATOM_NODE* pad, CGA_ENUM_DATA_ENUM setting, int last)
{
    int value = 0;
    return !cga_current_interface()->get_enum_data(pad, setting, &value) || (value >= 1 && value <= last);
}

}  // namespace

CUT_ATOM_IO_ASSIGNMENT_LEGALITY* CUT_ATOM_IO_ASSIGNMENT_LEGALITY::create_utility(CMP_FACADE* facade)
{
    if (facade == nullptr)
        return nullptr;
    s_utility.reset(new CUT_ATOM_IO_ASSIGNMENT_LEGALITY());
    return s_utility.get();
}

void CUT_ATOM_IO_ASSIGNMENT_LEGALITY::destroy_utility() { s_utility.reset(); }

bool CUT_ATOM_IO_ASSIGNMENT_LEGALITY::work(const CDB_ATOM_NETLIST* netlist) const
{
    if (netlist == nullptr)
        return false;
    bool legal = true;
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        const CDB_ATOM_NODE* atom = *it;
        if (atom->is_io_pad())
            legal = legal && legal_setting(atom, CGA_ENUM_IO_STANDARD, IO_STANDARD_LAST) &&
                    legal_setting(atom, CGA_ENUM_CURRENT_STRENGTH, CURRENT_STRENGTH_LAST);
    }
    return legal;
}
