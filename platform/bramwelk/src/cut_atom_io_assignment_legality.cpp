/*
 * Checks that the I/O standard and current strength of each pad in a netlist lie in the ranges
 * given by the constants here, posting an error for each that does not. A single utility object is
 * held for the process: create_utility makes it, work does the check and destroy_utility frees it.
 */
#include "cut_atom_io_assignment_legality.h"

#include "cga_interface.h"
#include "msg.h"

#include <memory>
#include <string>

namespace
{

std::unique_ptr<CUT_ATOM_IO_ASSIGNMENT_LEGALITY> s_utility;

constexpr int IO_STANDARD_LAST = 122;
constexpr int CURRENT_STRENGTH_LAST = 17;

constexpr unsigned int ECUT_ILLEGAL_IO_SETTING_ID = 250001;
const unsigned int s_msg_ids[] = {ECUT_ILLEGAL_IO_SETTING_ID};
const MSG_POST_TYPE s_msg_kinds[] = {MSG_POST_TYPE_ERROR};
const MSG_ID_REGISTRAR s_msg_registrar(s_msg_ids, s_msg_kinds, 1);

// A setting the pad does not have is legal; one it has must lie in 1 .. last, else the pin and
// the value are named.
bool legal_setting(const CDB_ATOM_NODE* pad, CGA_ENUM_DATA_ENUM setting, const char* name, int last)
{
    int value = 0;
    // The value is tested only if the pad has the setting. Zero is illegal: for a last value of
    // 17, 1 and 17 pass, 0 and 18 do not.
    if (!cga_current_interface()->get_enum_data(pad, setting, &value) || (value >= 1 && value <= last))
        return true;
    MSG_E message;
    message.fill_args("Pin %1!s! has %2!s! %3!d!, which is none of the device's (1 to %4!d!)/ECUT_ILLEGAL_IO_SETTING",
                      pad->get_string_hpath(), std::string(name), value, last);
    message.set_id(ECUT_ILLEGAL_IO_SETTING_ID);
    message.post();
    return false;
}

}  // namespace

CUT_ATOM_IO_ASSIGNMENT_LEGALITY* CUT_ATOM_IO_ASSIGNMENT_LEGALITY::create_utility(CMP_FACADE* facade)
{
    if (facade == nullptr)
        return nullptr;
    // Frees the utility made before, so pointers from earlier calls become invalid. The caller
    // must not delete the result.
    s_utility.reset(new CUT_ATOM_IO_ASSIGNMENT_LEGALITY());
    return s_utility.get();
}

void CUT_ATOM_IO_ASSIGNMENT_LEGALITY::destroy_utility() { s_utility.reset(); }

bool CUT_ATOM_IO_ASSIGNMENT_LEGALITY::work(const CDB_ATOM_NETLIST* netlist) const
{
    // A null netlist is a failure, while one without pads is legal.
    if (netlist == nullptr)
        return false;
    bool legal = true;
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        const CDB_ATOM_NODE* atom = *it;
        if (atom->is_io_pad())
        {
            // Every illegal setting of every pad is named.
            legal = legal_setting(atom, CGA_ENUM_IO_STANDARD, "I/O standard", IO_STANDARD_LAST) && legal;
            // The call stands left of &&, since after a first illegal setting `legal && ...` would
            // skip it and its message.
            legal = legal_setting(atom, CGA_ENUM_CURRENT_STRENGTH, "current strength", CURRENT_STRENGTH_LAST) && legal;
        }
    }
    return legal;
}
