#include "cga_interface.h"

#include <map>

namespace
{

template <class T, class V>
bool read(const std::map<int, T>& settings, int setting, V* value)
{
    auto it = settings.find(setting);
    if (it == settings.end() || value == nullptr)
        return false;
    *value = it->second;
    return true;
}

CGA_INTERFACE s_interface;

}  // namespace

bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool* value) const
{
    return atom != nullptr && read(atom->get_settings().bools, setting, value);
}

bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int* value) const
{
    return atom != nullptr && read(atom->get_settings().enums, setting, value);
}

bool CGA_INTERFACE::get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int* value) const
{
    return atom != nullptr && read(atom->get_settings().ints, setting, value);
}

bool CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned* value) const
{
    return atom != nullptr && read(atom->get_settings().uints, setting, value);
}

bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, BIG_TIME* value) const
{
    return atom != nullptr && read(atom->get_settings().times, setting, value);
}

bool CGA_INTERFACE::set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value) const
{
    if (atom == nullptr || setting < 0 || setting >= CGA_INT_DATA_MAX)
        return false;
    atom->get_settings().ints[setting] = value;
    return true;
}

CGA_INTERFACE* cga_current_interface() { return &s_interface; }

namespace
{
DEV_FAMILY_ENUM s_init_family = static_cast<DEV_FAMILY_ENUM>(0);
}

void cga_init_for(DEV_FAMILY_ENUM family) { s_init_family = family; }

DEV_FAMILY_ENUM cga_test_get_init_family() { return s_init_family; }
