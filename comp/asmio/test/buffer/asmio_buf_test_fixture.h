// The compile of the buffer classes' tests: pins of block types with their pads, the pads'
// data and standard descriptions, the group's DIRT values, and I/O atoms whose usage masks,
// pads and pin states the test gives the pin model directly; a phase runs one setting object
// over the atoms and answers what it wrote.
#pragma once

#include "../pin_model/asmio_pin_model_test_compile.h"

#include "../../buffer/asmio_buf.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cut_atom_io.h"

#include <utility>
#include <vector>

namespace asmio_buf_test
{

constexpr const char* BUF_SOURCE = "comp/asmio/buffer/";

using WRITES = std::vector<std::pair<long, int>>;  // (io index, value) in order

constexpr auto in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }
constexpr auto std_enum(int standard) { return static_cast<DEV_IO_STANDARD_ENUM>(standard); }

class BUF_COMPILE
{
public:
    BUF_COMPILE() { cfg_test_clear_overrides(); }
    ~BUF_COMPILE()
    {
        ASM_MODEL::s_cut_io_util = nullptr;
        ASM_MODEL::s_caddy_shack = nullptr;
        ASM_MODEL::s_netlist_faq = nullptr;
        cfg_test_clear_overrides();
    }

    // Before build(): pins 0 .. count - 1 of a block type, each with a bonded pad (unbonded
    // where listed); the pad of (block, i) sits at location(block, i).
    void pins(int block_type, int count, std::initializer_list<int> unbonded = {})
    {
        std::vector<std::uint32_t> locations;
        for (int i = 0; i < count; ++i)
            locations.push_back(location(block_type, i));
        c.gid_map(block_type, locations);
        for (int i = 0; i < count; ++i)
        {
            bool bonded = true;
            for (int u : unbonded)
                bonded = bonded && u != i;
            c.pad(pad_id(block_type, i), location(block_type, i), bonded);
        }
    }
    // The pads alone, for a block type the pin model keeps no pins of (the model takes them
    // for unbonded and leaves them out).
    void pads(int block_type, int count)
    {
        for (int i = 0; i < count; ++i)
            c.pad(pad_id(block_type, i), location(block_type, i), false);
    }
    static std::uint32_t location(int block_type, int index)
    {
        return static_cast<std::uint32_t>(block_type * 100 + index + 1);
    }
    // Pads are numbered densely in the order their pins were given.
    int pad_id(int block_type, int index)
    {
        auto id = m_pad_ids.find({block_type, index});
        if (id == m_pad_ids.end())
            id = m_pad_ids.emplace(std::make_pair(block_type, index), static_cast<int>(m_pad_ids.size())).first;
        return id->second;
    }
    void pad_bool(int block_type, int index, int item, bool value)
    {
        c.device().set_pad_bool(pad_id(block_type, index), static_cast<DEV_PAD_BOOL_DATA_ENUM>(item), value);
    }
    void pad_string(int block_type, int index, int item, const std::string& value)
    {
        c.device().set_pad_string(pad_id(block_type, index), static_cast<DEV_PAD_STRING_DATA_ENUM>(item), value);
    }
    void pad_int(int block_type, int index, int item, int value)
    {
        c.device().set_pad_int(pad_id(block_type, index), static_cast<DEV_PAD_INT_DATA_ENUM>(item), value);
    }
    void standard_bool(int block_type, int index, int standard, int item, bool value = true)
    {
        c.device().set_pad_io_standard_bool(pad_id(block_type, index), std_enum(standard),
                                            static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(item), value);
    }
    // The group's DIRT: one entry per (standard name, setting).
    void dirt_values(const ASMDB_ARCH_GROUP_BASE& group, std::initializer_list<std::pair<const char*, int>> entries)
    {
        ASMDB_DIRT* type_node = c.m_dirt.get_child(group.get_type());
        if (type_node == nullptr)
            type_node = ASMDB_BUILDER::add_child(&c.m_dirt, group.get_type());
        ASMDB_DIRT* group_node = ASMDB_BUILDER::add_child(type_node, group.get_index());
        int i = 0;
        for (const auto& [name, setting] : entries)
        {
            ASMDB_DIRT* entry = ASMDB_BUILDER::add_child(group_node, i++);
            ASMDB_BUILDER::set_string_value(ASMDB_BUILDER::add_child(entry, 25), name);
            ASMDB_BUILDER::set_int_value(ASMDB_BUILDER::add_child(entry, 24), setting);
        }
    }

    // Builds the device and the pin model, then takes the families (and the device data with
    // the SoC flag) the test asks for.
    void build(int base_family, int user_family = 0, bool soc_device = false)
    {
        model = c.build(14, soc_device);
        c.set_families(base_family, user_family);
        m_cut_io.reset(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(base_family)));
        ASM_MODEL::s_cut_io_util = m_cut_io.get();
    }

    // After build(): I/O atoms at the pad's location, recorded by the pin model as the atom
    // phase would (usage bit, pad, pin USED).
    CDB_ATOM_NODE* atom(int block_type, int index, CDB_ATOM_KIND kind, int usage_bit)
    {
        CDB_ATOM_NODE* a = c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898), "top|pin_" + std::to_string(block_type) +
                                                                                   "_" + std::to_string(index));
        CDB_TEST_NETLIST_BUILDER::add_kind(a, kind);
        CDB_TEST_NETLIST_BUILDER::set_location(a, static_cast<int>(location(block_type, index)), DEV_ELEMENT_IO_PAD);
        model->m_index_to_atom[block_type][index].set(static_cast<USAGE>(usage_bit));
        model->m_pin_type_list[block_type][static_cast<std::uint32_t>(index)] = PIN_MODEL::USED;
        return a;
    }
    CDB_ATOM_NODE* pad(int block_type, int index, int standard)
    {
        CDB_ATOM_NODE* a = atom(block_type, index, CDB_ATOM_KIND_IO_PAD, 1);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(a, 15, standard);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(a, 17, 0);
        model->m_index_to_pad[block_type][index] = a;
        return a;
    }
    CDB_ATOM_NODE* obuf(int block_type, int index) { return atom(block_type, index, CDB_ATOM_KIND_IO_OBUF, 2); }
    CDB_ATOM_NODE* ibuf(int block_type, int index) { return atom(block_type, index, CDB_ATOM_KIND_IO_IBUF, 3); }
    // A plain atom (driver, clock buffer, termination ...) with extra kinds.
    CDB_ATOM_NODE* plain(int type = 898) { return c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(type)); }
    void pin_state(int block_type, int index, PIN_MODEL::IO_PIN_TYPE state)
    {
        model->m_pin_type_list[block_type][static_cast<std::uint32_t>(index)] = state;
    }

    // One phase of `setting` over the atoms (each placed at its block index), then its end of
    // phase when it asks for it; the writes in order.  Refused writes are kept with index -1.
    WRITES run(ASM_MODEL& setting, std::initializer_list<std::pair<CDB_ATOM_NODE*, ASM_ATOM_PLACEMENT>> atoms)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(&setting);
        for (const auto& [a, placement] : atoms)
            runner.add_atom(a, placement);
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
        WRITES writes;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            writes.emplace_back(record.refused ? -1 : record.index, record.value);
        return writes;
    }
    static ASM_ATOM_PLACEMENT at(int block_type, long index) { return ASM_ATOM_PLACEMENT().at(block_type, index); }

    // Messages of a kind captured so far.
    static std::vector<MSG_TEST_RECORD> captured(MSG_TEST_KIND kind)
    {
        std::vector<MSG_TEST_RECORD> found;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == kind)
                found.push_back(record);
        return found;
    }

    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model;

private:
    std::unique_ptr<CUT_ATOM_IO> m_cut_io;
    std::map<std::pair<int, int>, int> m_pad_ids;
};

inline ASMDB_ARCH_GROUP_BASE group_of(int type, int block_type, int index = 0)
{
    return ASMDB_ARCH_GROUP_BASE(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), index,
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type));
}

}  // namespace asmio_buf_test
