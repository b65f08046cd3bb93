// Hard-block netlist data of the netlist database: ports of atoms and routing elements as the
// hard-block libraries see them (U2B_PORT), the atoms of one block (U2B_ATOM_CONTENT), a
// block's content (U2B_BCM_CONTENT) and the chip's hard-block netlist (U2B_BCM_NETLIST).
//
// The U2B classes are split by what they describe: this library holds these data types;
// the block configurations (U2B_CONFIG*) are in brackleyo, the translators from atoms to block
// content (U2B_TRANSLATOR*) in caddowen.
//
// Threads: the const members only read; several threads may read an object at once, without a
// lock, while no thread changes it.  Changes go one thread at a time.
#pragma once

#include "cdb_atom_netlist.h"
#include "db_port_id.h"
#include "dstr_translator_enums_auto.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define WADSLEYN_EXPORT __attribute__((visibility("default")))

enum U2B_PORT_META_TYPE : int
{
    U2B_PORT_TYPE_NONE = -1,
    U2B_PORT_TYPE_ATOM_PORT = 0,
    U2B_PORT_TYPE_RE_PORT = 6
};

// A logical port: a port of an atom (id = atom id) or of a routing element (id = gid).
class WADSLEYN_EXPORT U2B_PORT
{
public:
    // No port (meta type -1).
    U2B_PORT() = default;
    // A port of an atom.
    U2B_PORT(unsigned atom_id, const DB_PORT_ID& port);
    // A buried port of an atom.
    U2B_PORT(unsigned atom_id, int buried_port_type, int index);
    // A port of a routing element.
    static U2B_PORT make_re_port(unsigned gid, DEV_ELEMENT_ENUM re_type, int index);

    unsigned get_id() const { return m_id; }
    unsigned get_atom_id() const { return m_id; }
    int get_port_meta_type() const { return m_meta_type; }
    int get_index() const { return m_index; }
    const DB_PORT_ID& get_db_port() const { return m_db_port; }
    // The port type of an atom's input port; -1 for any other port.
    int get_db_input_port_type() const;
    DEV_ELEMENT_ENUM get_re_port_type() const { return m_re_type; }

    bool operator==(const U2B_PORT& other) const;
    bool operator<(const U2B_PORT& other) const;

private:
    unsigned m_id = 0;
    int m_meta_type = U2B_PORT_TYPE_NONE;
    int m_index = -1;
    DB_PORT_ID m_db_port;
    DEV_ELEMENT_ENUM m_re_type = DEV_ELEMENT_ENUM(0);
};

// The atoms of one block, in order.
class WADSLEYN_EXPORT U2B_ATOM_CONTENT : public std::vector<const CDB_ATOM_NODE*>
{
};

// The content of one hard block: its netlist type and name.
class WADSLEYN_EXPORT U2B_BCM_CONTENT
{
public:
    U2B_BCM_CONTENT(int netlist_type, std::string name) : m_netlist_type(netlist_type), m_name(std::move(name)) {}
    virtual ~U2B_BCM_CONTENT();
    int get_netlist_type() const { return m_netlist_type; }
    const std::string& get_name() const { return m_name; }

private:
    int m_netlist_type;
    std::string m_name;
};

// The chip's hard-block netlist: blocks with their content and atoms; owns the contents.
class WADSLEYN_EXPORT U2B_BCM_NETLIST
{
public:
    U2B_BCM_NETLIST();
    ~U2B_BCM_NETLIST();
    // Adds a block (content may be null) whose atoms have the given ids; an atom id already in
    // another block stays with that block.  Returns the block's index.
    int add_block(std::unique_ptr<U2B_BCM_CONTENT> content, const U2B_ATOM_CONTENT& atoms,
                  const std::vector<unsigned>& atom_ids);
    // Index of the block that holds an atom, or -1.
    int get_index(unsigned atom_id) const;
    const std::vector<U2B_BCM_CONTENT*>& get_bcm_info() const { return m_contents; }
    const std::vector<U2B_ATOM_CONTENT>& get_atom_info() const { return m_atoms; }

private:
    std::vector<U2B_BCM_CONTENT*> m_contents;
    std::vector<U2B_ATOM_CONTENT> m_atoms;
    std::vector<std::pair<unsigned, int>> m_index;  // sorted by atom id
};
