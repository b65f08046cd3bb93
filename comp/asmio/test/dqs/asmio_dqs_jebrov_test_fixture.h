// The compile of the base-family-8 (JEBROV) DQS setting tests: the DQS compile with atoms that
// the pin model classifies by the family's own rules (element, physical implementation, design
// name and the paths of the chip model), the user family and the hard-processor flag of the
// device, and the setting objects of the family's DQS factory.
#pragma once

#include "asmio_dqs_test_fixture.h"

#include "asmio_dqs_jebrov.h"
#include "asmio_search.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr const char* JEBROV_DQS_SOURCE = "comp/asmio/dqs/asmio_dqs_jebrov.cpp";
constexpr const char* JEBROV_PORTS_SOURCE = "comp/asmio/dqs/asmio_dqs_jebrov_ports.cpp";

class JEBROV_DQS_COMPILE : public DQS_COMPILE
{
public:
    // An atom the family-8 rules classify: its element and physical implementation, its design
    // name (the die's sub-block name) and the paths it lies on.  Before build8().
    CDB_ATOM_NODE* jebrov_atom(int kind, int element, const std::string& name = "",
                               std::initializer_list<int> paths = {}, int phys_impl = 1)
    {
        CDB_ATOM_NODE* a = c.atom(static_cast<CDB_ATOM_KIND>(kind), static_cast<DEV_ELEMENT_ENUM>(element), phys_impl, name);
        for (int path : paths)
            c.on_path(a, path);
        return a;
    }

    // The pin model as in the DQS compile, then base family 8 with `user_family` on a device
    // with or without a hard processor.
    void build8(int user_family = 8, bool soc_device = false)
    {
        c.m_chip.user_family = user_family;
        model = c.build(14, soc_device);
        c.set_families(8, user_family);
        re_proxy = std::make_unique<ASM_RE_PROXY>(rb.get_netlist());
        ASM_MODEL::s_re_proxy = re_proxy.get();
        ASM_MODEL::s_io_atom_proxy = &io_atom_proxy;
    }

    // The I/O of DQS group `dqs_index` (H-I/O of the same index) with its usage bits.
    void dqs_io(std::initializer_list<int> usages, long dqs_index = 0)
    {
        convert(52, 5, dqs_index, dqs_index);
        mask(5, dqs_index, usages);
    }

    std::unique_ptr<ASM_ARCH_GROUP> create(int type, int index = 0, int block_type = 52, bool user_family_8 = true)
    {
        m_groups.push_back(std::make_unique<ASMDB_ARCH_GROUP_BASE>(arch_group(type, index, block_type)));
        return std::unique_ptr<ASM_ARCH_GROUP>(
            asmio_search_for_jebrov_dqs_arch_groups(m_groups.back().get(), nullptr, nullptr, user_family_8));
    }

    // One phase of a new object of group `type` over the atoms; what it wrote.
    SETTINGS run_type(int type, CDB_ATOM_NODE* a, const ASM_ATOM_PLACEMENT& placement, int index = 0,
                      bool user_family_8 = true)
    {
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(type, index, 52, user_family_8);
        return run(setting.get(), a, placement);
    }

    // What the last phase wrote, refused writes included (index -1 for them).
    std::vector<std::pair<long, int>> all_records() const
    {
        std::vector<std::pair<long, int>> records;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            records.emplace_back(record.refused ? -1 : record.index, record.value);
        return records;
    }

    // Drives input (port, index) of `to` from output 1 of `from` over routing elements (type,
    // line name; "" none), the farthest first; the last drives the input.  The elements in
    // that order.
    std::vector<CDB_RE_NODE*> named_route(CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, int port, int index,
                                          std::initializer_list<std::pair<int, const char*>> elements)
    {
        NB::connect(from, port_out(1), to, port_in(port), index);
        std::vector<CDB_RE_NODE*> nodes;
        CDB_RE_OBJECT* previous = nullptr;
        for (const auto& [type, name] : elements)
        {
            CDB_RE_NODE* node = rb.add_node(m_next_route_gid++, static_cast<CDB_RE_TYPE>(type));
            if (*name != '\0')
                rb.set_blc_names(node, static_cast<DEV_ELEMENT_ENUM>(856), "blc", name, 0);
            if (previous != nullptr)
                rb.connect(previous, node, port_in(1));
            previous = rb.add_single_output(node, port_out(1));
            nodes.push_back(node);
        }
        rb.connect(previous, rb.add_node(m_next_route_gid++, CDB_RE_LOCAL_LINE_ENUM, to, true), port_in(port), index,
                   to->get_input_term_by_type(port_in(port), index));
        return nodes;
    }

private:
    std::vector<std::unique_ptr<ASMDB_ARCH_GROUP_BASE>> m_groups;
    unsigned m_next_route_gid = 95000;
};
