// The compile of the DQS, termination and FIFO setting tests: the pin model's compile with its
// conversion maps and usage masks set by the test, a routing netlist, and one-atom phases that
// run a setting object and collect what it writes.
#pragma once

#include "../pin_model/asmio_pin_model_test_compile.h"

#include "asmcc.h"
#include "asmio_dqs.h"
#include "cdb_re_test.h"
#include "cfg_test.h"
#include "dev_location_desc.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

constexpr auto port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }
inline ASMDB_ARCH_GROUP_BASE arch_group(int type, int index = 0, int block_type = 52)
{
    return ASMDB_ARCH_GROUP_BASE(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), index,
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type));
}

// The device of the compile (its location descriptions are installed for it).
constexpr auto DEVICE = static_cast<DEV_DEVICE_ENUM>(1);

using SETTINGS = std::vector<std::pair<long, int>>;
using NB = CDB_TEST_NETLIST_BUILDER;

class DQS_COMPILE
{
public:
    DQS_COMPILE() { cfg_test_clear_overrides(); }
    ~DQS_COMPILE()
    {
        dev_test_clear_location_descs();
        ASM_MODEL::s_re_proxy = nullptr;
        ASM_MODEL::s_io_atom_proxy = nullptr;
        ASM_MODEL::s_cut_io_util = nullptr;
        cfg_test_clear_overrides();
    }
    DQS_COMPILE(const DQS_COMPILE&) = delete;
    DQS_COMPILE& operator=(const DQS_COMPILE&) = delete;

    // The DQS cache of the device information tree with `groups` DQS groups.
    void dqs_groups(int groups)
    {
        std::vector<std::uint32_t> locations;
        for (int i = 0; i < groups; ++i)
            locations.push_back(70000u + static_cast<std::uint32_t>(i));
        c.gid_map(52, locations);
    }

    // The pin model is built as for base family 14 (its conversion maps are the test's), then
    // the compile takes `base_family`.
    void build(int base_family = 14)
    {
        model = c.build(14);
        c.set_families(base_family, 8);
        re_proxy = std::make_unique<ASM_RE_PROXY>(rb.get_netlist());
        ASM_MODEL::s_re_proxy = re_proxy.get();
        ASM_MODEL::s_io_atom_proxy = &io_atom_proxy;
    }

    void convert(int from, int to, long index, long value)
    {
        model->m_conversion_map_cache[from][to][static_cast<std::int32_t>(index)] = static_cast<std::int32_t>(value);
    }
    void mask(int block_type, long index, const std::vector<int>& usages)
    {
        auto& m = model->m_index_to_atom[block_type][static_cast<std::int32_t>(index)];
        m.clear_all();
        for (int usage : usages)
            m.set(static_cast<USAGE>(usage));
    }

    // An atom of `kind` (none: -1) at a die site of its own with a location, an element and a
    // physical implementation (-1: none).
    CDB_ATOM_NODE* atom(int kind, int phys_impl = -1, int element = 604, std::initializer_list<std::pair<DEV_LOCATION_ENUM, int>> location = {})
    {
        CDB_ATOM_NODE* a = c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (kind >= 0)
            NB::add_kind(a, static_cast<CDB_ATOM_KIND>(kind));
        const unsigned gid = m_next_gid++;
        c.device().add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(element), "site", location);
        if (phys_impl != -1)
            c.device().set_die_int(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, phys_impl);
        NB::set_location(a, static_cast<int>(gid), static_cast<DEV_ELEMENT_ENUM>(element));
        return a;
    }

    // A routed connection from `from`'s output into `to`'s input through routing elements of the
    // given types, the driving one last; `index` gives each element its line index.
    CDB_ATOM_ITERM* route(CDB_ATOM_NODE* from, int out, CDB_ATOM_NODE* to, int in, std::initializer_list<int> types,
                          int in_index = 0, int line_index = -1)
    {
        NB::connect(from, port_out(out), to, port_in(in), in_index);
        CDB_ATOM_ITERM* iterm = to->get_input_term_by_type(port_in(in), in_index);
        CDB_RE_OBJECT* previous = nullptr;
        for (int type : types)
        {
            CDB_RE_NODE* node = rb.add_node(m_next_re_gid++, static_cast<CDB_RE_TYPE>(type));
            rb.set_index(node, line_index);
            if (previous != nullptr)
                rb.connect(previous, node, port_in(1));
            previous = rb.add_single_output(node, port_out(1));
        }
        rb.connect(previous, rb.add_node(m_next_re_gid++, CDB_RE_LOCAL_LINE_ENUM, to, true), port_in(in), in_index,
                   iterm);
        return iterm;
    }

    // Runs one phase of `model` over one atom placed at `placement`; what it wrote.
    SETTINGS run(ASM_MODEL* setting, CDB_ATOM_NODE* a, const ASM_ATOM_PLACEMENT& placement)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(setting);
        if (a != nullptr)
            runner.add_atom(a, placement);
        streams.clear();
        runner.run(streams);
        SETTINGS written;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            if (!record.refused)
                written.emplace_back(record.index, record.value);
        return written;
    }

    // The same over several atoms, in order.
    SETTINGS run(ASM_MODEL* setting, const std::vector<std::pair<CDB_ATOM_NODE*, ASM_ATOM_PLACEMENT>>& atoms)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(setting);
        for (const auto& [a, placement] : atoms)
            runner.add_atom(a, placement);
        streams.clear();
        runner.run(streams);
        SETTINGS written;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            if (!record.refused)
                written.emplace_back(record.index, record.value);
        return written;
    }

    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model;
    CDB_TEST_RE_NETLIST_BUILDER rb;
    std::unique_ptr<ASM_RE_PROXY> re_proxy;
    ASM_IO_ATOM_PROXY io_atom_proxy;
    ASMDB_SETTING_STREAMS streams;

private:
    unsigned m_next_gid = 50000;
    unsigned m_next_re_gid = 60000;
};

inline ASM_ATOM_PLACEMENT dqs_at(long dqs_index) { return ASM_ATOM_PLACEMENT().at(52, dqs_index); }
