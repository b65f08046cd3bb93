/*
 * Writes an atom netlist out as text, one line per atom, so that it can be read or compared. The
 * public calls check that there is a chip with a netlist, walk its nodes and let the helpers
 * append each atom's line to one growing string. Each end of a connection is written as atom id,
 * port type and literal index, so an input's source on one line can be matched with the output on
 * another. Nothing in the netlist is changed.
 */
#include "cut_atom_dumper.h"

#include "platform_file_write.h"

#include <cstdio>

namespace
{

// Keeps a name on one line and its end unambiguous: a"b becomes "a\"b", and a line feed becomes
// \x0a.
void append_quoted(std::string& out, const std::string& text)
{
    out += '"';
    // Read as unsigned: a byte such as 0xe9 in a signed char would be widened to a negative int
    // and not print as two hex digits.
    for (const unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c >= 0x20 && c < 0x7f)
        {
            out += static_cast<char>(c);
        }
        else
        {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
}

std::string end_name(int atom, int port, int literal)
{
    return std::to_string(atom) + "." + std::to_string(port) + "." + std::to_string(literal);
}

// An inverted input 3.0 driven by output 1.0 of atom 7 reads " in 3.0=7.1.0~".
void append_atom(std::string& out, const CDB_ATOM_NODE& atom)
{
    out += std::to_string(atom.get_id());
    out += ' ';
    out += cdb_get_atom_type_debug_string(atom.get_atom_type());
    out += ' ';
    append_quoted(out, atom.get_instance_name().get_hierarchy_path());
    out += " loc " + std::to_string(atom.get_location_index()) + " " + std::to_string(atom.get_location_element());
    out += " mode " + std::to_string(atom.get_physical_implementation());
    for (const auto& iterm : atom.get_iterms())
    {
        out += " in " + std::to_string(iterm->get_port_type()) + "." + std::to_string(iterm->get_literal_index()) + "=";
        // A source wins over the ties; "-" marks an input that is neither driven nor tied.
        if (const CDB_ATOM_OTERM* source = iterm->get_source())
            out += end_name(source->get_my_node()->get_id(), source->get_port_type(), source->get_literal_index());
        else
            out += iterm->is_vcc() ? "VCC" : iterm->is_gnd() ? "GND" : "-";
        if (iterm->is_inverted())
            out += '~';
    }
    for (const auto& oterm : atom.get_oterms())
    {
        // An output without fanouts ends at the ">".
        out += " out " + std::to_string(oterm->get_port_type()) + "." + std::to_string(oterm->get_literal_index()) + ">";
        bool first = true;
        for (const CDB_ATOM_ITERM* sink : oterm->get_fanouts())
        {
            if (!first)
                out += ',';
            first = false;
            out += end_name(sink->get_my_node()->get_id(), sink->get_port_type(), sink->get_literal_index());
        }
    }
    out += '\n';
}

}  // namespace

std::string CUT_ATOM_DUMPER::get_dump(bool hierarchical) const
{
    const CDB_ATOM_NETLIST* netlist = m_chip != nullptr ? m_chip->get_atom_netlist() : nullptr;
    std::string out;
    if (netlist == nullptr)
        return out;
    for (auto it = netlist->begin_node_list(hierarchical ? 1 : 0); it != netlist->end_node_list(); ++it)
        append_atom(out, **it);
    return out;
}

bool CUT_ATOM_DUMPER::dump_current_atom_netlist(const std::string& path, bool hierarchical) const
{
    // Checked here although get_dump copes with null, since its empty text would otherwise replace
    // the file at `path`.
    if (m_chip == nullptr || m_chip->get_atom_netlist() == nullptr || path.empty())
        return false;
    return platform_replace_file(path, get_dump(hierarchical)) == PLATFORM_WRITE_OK;
}
