// Bases of the timing service's utils and family devices.
//
// A util records one distinct configuration of one kind of atom.  The family calculators fill
// a util from an atom's settings and compare it with the utils already known; only a new
// configuration gets a cloned timing node, into which the util computes its delays
// (calc_util), and equal atoms share that node.  The store (TIS_MANAGER_IMPL) owns the node and
// gives the util its index; the family device (a TIS_DEVICE) keeps the util.  A util never
// frees its node or its store.
//
// TIS_UTIL_WITH_DELAY_CHAIN_INFO adds delay-chain settings (configuration-data enumeration to
// setting), TIS_UTIL_WITH_IO_TYPE the I/O side or type of the atom.  Both accept the timing
// model's scripting command through push_string_set: {"DELAYCHAIN", <chain name>, <number>}
// and {"SIDE", <node enumeration name>}.  The words come from the analyser's command line: a
// malformed set is refused with a debug trace and false, and leaves the util unchanged.
//
// Node indexes are 32-bit; -1 means "not registered".
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dtm.h"
#include "ombrel_export.h"
#include "pdb.h"

enum CGA_UINT_DATA_ENUM : int;

class TIS_MANAGER_IMPL;

// The persistence members of a family util or device class: its serialiser (reached through
// serialize), its record and the record of its objects.
#define TIS_PDB_PERSISTENT_CLASS(NAME)                                 \
    void serialize(PDB_SEGMENT& seg) override;                         \
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;     \
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);      \
    static PDB_CLASS_THUNK<NAME> s_thunk;

// True for a value in the closed band -123456790.0 .. -123456789.8 (the unset power value);
// false for every other value, NaN included.
OMBREL_EXPORT bool tis_is_illegal_float(double value);

class OMBREL_EXPORT TIS_UTIL : public PDB_VIRTUAL_OBJECT
{
public:
    TIS_UTIL();
    TIS_UTIL(int index, TIS_MANAGER_IMPL* manager, unsigned key);
    TIS_UTIL(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager, unsigned key);
    // Forgets node, index, key and manager; frees nothing.
    ~TIS_UTIL() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_UTIL> s_thunk;
    // A refused read destroys the util; it forgets its node and its store, which it never frees.
    void pdb_unlink() noexcept
    {
        m_dtm_node = nullptr;
        m_manager = nullptr;
    }
    void* pdb_this_ptr() const override;

    virtual void set_dtm_timing_node(DTM_NODE* node) { m_dtm_node = node; }
    virtual void set_index(int index) { m_index = index; }
    virtual void set_key(unsigned key) { m_key = key; }
    virtual void set_manager(TIS_MANAGER_IMPL* manager) { m_manager = manager; }
    virtual int get_index() const { return m_index; }
    virtual DTM_NODE* get_dtm_timing_node() const { return m_dtm_node; }
    virtual unsigned get_key() const { return m_key; }
    virtual TIS_MANAGER_IMPL* get_manager() const { return m_manager; }
    virtual unsigned generate_key() const { return 0; }
    // Computes the util's delays for one pair of input and output transitions.
    virtual void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    virtual void dump_util(std::ostream& out);
    virtual bool util_equals(const TIS_UTIL* other) const;
    virtual bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, DTM_NODE* node);

protected:
    // Adds `adder` to an arc of the util's node (nothing without a node).  The arc must exist.
    virtual void add_offset(int adder, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                            DTM_NODE_ENUM node_enum1);
    virtual void add_offset(int adder, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                            DTM_NODE_ENUM node_enum1);
    virtual void add_offset(int adder, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                            DTM_NODE_ENUM node_enum1);
    virtual void add_offset(int adder, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                            DTM_NODE_ENUM node_enum1);

    // Writes a computed delay into the util's node, adding the arc when it is missing;
    // DTM_ILLEGAL_DELAY leaves the arc as it was.
    void replace_p2p_delay(int delay, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                           DTM_NODE_ENUM node_enum1);
    void replace_p2p_delay(int delay, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                           DTM_NODE_ENUM node_enum1);
    void replace_p2p_delay(int delay, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                           DTM_NODE_ENUM node_enum1);
    void replace_p2p_delay(int delay, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                           DTM_NODE_ENUM node_enum1);

    DTM_NODE* m_dtm_node;
    int m_index;
    unsigned m_key;
    TIS_MANAGER_IMPL* m_manager;
};

class OMBREL_EXPORT TIS_UTIL_WITH_DELAY_CHAIN_INFO : public TIS_UTIL
{
public:
    TIS_UTIL_WITH_DELAY_CHAIN_INFO();
    TIS_UTIL_WITH_DELAY_CHAIN_INFO(int index, TIS_MANAGER_IMPL* manager, unsigned key);
    TIS_UTIL_WITH_DELAY_CHAIN_INFO(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager, unsigned key);
    ~TIS_UTIL_WITH_DELAY_CHAIN_INFO() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_UTIL_WITH_DELAY_CHAIN_INFO> s_thunk;
    // {"DELAYCHAIN...", <CGA_UINT_DATA_ENUM name>, <decimal>}: stores the setting.
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    // "\tDelay Chain Settings:\n", then "\t\t<chain>: <value>\n" by ascending chain.
    virtual void dump_delay_chain_info(std::ostream& out);

    // Stores the value of the chain, replacing an earlier one.
    void set_delay_chain_setting(CGA_UINT_DATA_ENUM chain, int value);
    // The stored value; -1 when the chain has none.
    int get_delay_chain_setting(CGA_UINT_DATA_ENUM chain) const;
    // True when every chain that either util holds gives the same setting in both (-1 where
    // it is absent), whichever util is asked.
    bool util_delay_chains_equals(const TIS_UTIL* other) const;

private:
    std::map<CGA_UINT_DATA_ENUM, int> m_delay_chain_delay_settings;
};

class OMBREL_EXPORT TIS_UTIL_WITH_IO_TYPE : public TIS_UTIL
{
public:
    TIS_UTIL_WITH_IO_TYPE();
    TIS_UTIL_WITH_IO_TYPE(int index, TIS_MANAGER_IMPL* manager, unsigned key);
    TIS_UTIL_WITH_IO_TYPE(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager, unsigned key);
    ~TIS_UTIL_WITH_IO_TYPE() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_UTIL_WITH_IO_TYPE> s_thunk;
    // {"SIDE...", <node enumeration name>}: sets the I/O type.
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    // "\tm_dtm_io_type = <debug name>\n".
    virtual void dump_io_type(std::ostream& out);

    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    bool util_io_type_equals(const TIS_UTIL* other) const;

private:
    DTM_NODE_ENUM m_dtm_io_type;
};

// Base of the family devices, the registries that hold a design's utils.
class OMBREL_EXPORT TIS_DEVICE : public PDB_VIRTUAL_OBJECT
{
public:
    TIS_DEVICE() = default;
    ~TIS_DEVICE() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_DEVICE> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
    void* pdb_this_ptr() const override;
    virtual void dump_tis_utils(std::ostream& out);
    virtual void dump_hash_tis_utils(std::ostream& out);
};
