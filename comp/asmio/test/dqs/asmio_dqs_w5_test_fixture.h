// The compile of the W5 (base family 51) DQS setting tests: the DQS compile with atoms that the
// pin model classifies by the family's own rules (element, physical implementation, design
// name and the paths of the chip model), the setting objects of the W5 factory, and the
// catalogue look-ups the device-dependent rules need.
#pragma once

#include "asmio_dqs_test_fixture.h"

#include "asmio_dqs_w5.h"
#include "asmio_search.h"
#include "dev_part_manager.h"

#include <string>

constexpr int W5_FAMILY = 51;

// A catalogue device whose base device is `base`; -1 when the catalogue has none.
inline int w5_device_of_base(int base)
{
    for (int device = 1; device < DEV_DEVICE_MAX; ++device)
        if (static_cast<int>(asmcc_get_base_device(static_cast<DEV_DEVICE_ENUM>(device))) == base)
            return device;
    return -1;
}

// A catalogue part of device `device`; -1 when there is none.
inline int w5_part_of_device(int device)
{
    for (int part = 1; part < DEV_PART_GENERIC; ++part)
        if (static_cast<int>(DEV_PART_MANAGER::get_device_of(part)) == device)
            return part;
    return -1;
}

class W5_COMPILE : public DQS_COMPILE
{
public:
    ~W5_COMPILE() { dev_test_clear_trait_overrides(); }

    // An atom the family-51 rules classify: its element and physical implementation, its
    // design name (also the die's sub-block name) and the paths it lies on.  Before build().
    CDB_ATOM_NODE* w5_atom(int kind, int element, const std::string& name = "", std::initializer_list<int> paths = {},
                           int phys_impl = 1)
    {
        CDB_ATOM_NODE* a = c.atom(static_cast<CDB_ATOM_KIND>(kind), static_cast<DEV_ELEMENT_ENUM>(element), phys_impl, name);
        const auto gid = static_cast<unsigned>(a->get_location_index());
        if (!name.empty())
            c.device().set_die_location_name(gid, static_cast<DEV_LOCATION_NAME_LEVEL>(13), name);
        for (int path : paths)
            c.on_path(a, path);
        return a;
    }

    // The device of the compile: a part of a catalogue device (DEV_PART_GENERIC: none).
    void device(int device, int part = DEV_PART_GENERIC)
    {
        c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(W5_FAMILY), static_cast<DEV_DEVICE_ENUM>(device), part);
    }

    void build51() { build(W5_FAMILY); }

    std::unique_ptr<ASM_ARCH_GROUP> create(int type, int index = 0, int block_type = 52)
    {
        m_groups.push_back(std::make_unique<ASMDB_ARCH_GROUP_BASE>(arch_group(type, index, block_type)));
        return std::unique_ptr<ASM_ARCH_GROUP>(asmio_search_for_w5_dqs_arch_groups(m_groups.back().get(), nullptr, nullptr));
    }

    // One phase of a new object of group `type` over one atom.
    SETTINGS run_type(int type, CDB_ATOM_NODE* a, const ASM_ATOM_PLACEMENT& placement, int index = 0, int block_type = 52)
    {
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(type, index, block_type);
        return run(setting.get(), a, placement);
    }

    // What a phase wrote, refused writes included (index -1 for them).
    std::vector<std::pair<long, int>> all_records() const
    {
        std::vector<std::pair<long, int>> records;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            records.emplace_back(record.refused ? -1 : record.index, record.value);
        return records;
    }

private:
    std::vector<std::unique_ptr<ASMDB_ARCH_GROUP_BASE>> m_groups;
};

// A DLL at a site of its own inside a DLL group whose container is named `name`.
inline CDB_ATOM_NODE* w5_dll(W5_COMPILE& d, const std::string& name, int kind = CDB_ATOM_KIND_DLL)
{
    static unsigned next_container = 41000;
    CDB_ATOM_NODE* dll = d.atom(kind);
    const unsigned container = next_container++;
    d.c.device().add_die_site(container, static_cast<DEV_ELEMENT_ENUM>(401), "dll_group", {});
    d.c.device().set_die_location_name(container, static_cast<DEV_LOCATION_NAME_LEVEL>(1), name);
    d.c.chip_model.enclose(static_cast<unsigned>(dll->get_location_index()), 401, static_cast<int>(container));
    return dll;
}

// Drives input (port, index) of `to` from a new atom over routing elements of type 779, the
// farthest first, each with the line name given ("": none).
inline void w5_named_route(W5_COMPILE& d, CDB_ATOM_NODE* to, int port, const std::vector<const char*>& names,
                    int element = 845, int index = 0)
{
    static unsigned next_gid = 90000;
    CDB_ATOM_NODE* from = d.atom(-1);
    NB::connect(from, port_out(1), to, port_in(port), index);
    CDB_RE_OBJECT* previous = nullptr;
    for (const char* name : names)
    {
        CDB_RE_NODE* node = d.rb.add_node(next_gid++, static_cast<CDB_RE_TYPE>(779));
        if (*name != '\0')
            d.rb.set_blc_names(node, static_cast<DEV_ELEMENT_ENUM>(element), "blc", name, 0);
        if (previous != nullptr)
            d.rb.connect(previous, node, port_in(1));
        previous = d.rb.add_single_output(node, port_out(1));
    }
    d.rb.connect(previous, d.rb.add_node(next_gid++, CDB_RE_LOCAL_LINE_ENUM, to, true), port_in(port), index,
                 to->get_input_term_by_type(port_in(port), index));
}
