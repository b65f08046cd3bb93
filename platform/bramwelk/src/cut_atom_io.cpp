#include "cut_atom_io.h"

#include <set>

namespace
{

// The first atom driving one of `atom`'s inputs that passes `test`.
template <class TEST>
CDB_ATOM_NODE* find_driver(const CDB_ATOM_NODE* atom, TEST test)
{
    for (const auto& iterm : atom->get_iterms())
    {
        const CDB_ATOM_OTERM* source = iterm->get_source();
        if (source != nullptr && test(source->get_my_node()))
            return source->get_my_node();
    }
    return nullptr;
}

// The first atom driven by one of `atom`'s outputs that passes `test`.
template <class TEST>
CDB_ATOM_NODE* find_fanout(const CDB_ATOM_NODE* atom, TEST test)
{
    for (const auto& oterm : atom->get_oterms())
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            if (test(fanout->get_my_node()))
                return fanout->get_my_node();
        }
    }
    return nullptr;
}

bool is_pad(const CDB_ATOM_NODE* a) { return a->is_io_pad(); }
bool is_ibuf(const CDB_ATOM_NODE* a) { return a->is_io_ibuf(); }
bool is_obuf(const CDB_ATOM_NODE* a) { return a->is_io_obuf(); }

// The output buffer reached from an output-side atom, through other output-side atoms
// (delay chains, output-enable DDIOs, registers); each atom is visited once.
CDB_ATOM_NODE* output_buffer_below(const CDB_ATOM_NODE* atom, std::set<const CDB_ATOM_NODE*>& seen)
{
    if (!seen.insert(atom).second)
        return nullptr;
    if (CDB_ATOM_NODE* obuf = find_fanout(atom, is_obuf))
        return obuf;
    for (const auto& oterm : atom->get_oterms())
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            const CDB_ATOM_NODE* next = fanout->get_my_node();
            if (next->is_ddio_out() || next->is_ddio_oe() || next->is_delay_chain() || next->is_io_reg())
            {
                if (CDB_ATOM_NODE* obuf = output_buffer_below(next, seen))
                    return obuf;
            }
        }
    }
    return nullptr;
}

}  // namespace

CUT_ATOM_IO* CUT_ATOM_IO::create_util(DEV_FAMILY_ENUM family, void*, bool) { return new CUT_ATOM_IO(family); }

CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool true_pad) const
{
    if (buffer == nullptr || !true_pad)
        return nullptr;
    if (buffer->is_io_ibuf())
        return find_driver(buffer, is_pad);
    if (buffer->is_io_obuf())
        return find_fanout(buffer, is_pad);
    return nullptr;
}

namespace
{

CDB_ATOM_NODE* pad_of_io_side_atom(const CUT_ATOM_IO& io, const CDB_ATOM_NODE* ddio)
{
    if (CDB_ATOM_NODE* ibuf = find_driver(ddio, is_ibuf))
        return io.get_pad_from_buffer(ibuf, true);
    std::set<const CDB_ATOM_NODE*> seen;
    return io.get_pad_from_buffer(output_buffer_below(ddio, seen), true);
}

}  // namespace

CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_ddio(const CDB_ATOM_NODE* ddio, bool true_pad) const
{
    if (ddio == nullptr || !true_pad || !(ddio->is_ddio_in() || ddio->is_ddio_out() || ddio->is_ddio_oe()))
        return nullptr;
    return pad_of_io_side_atom(*this, ddio);
}

CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_io_ff(const CDB_ATOM_NODE* io_ff, bool true_pad) const
{
    if (io_ff == nullptr || !true_pad || !io_ff->is_io_reg())
        return nullptr;
    return pad_of_io_side_atom(*this, io_ff);
}


CDB_ATOM_NODE* CUT_ATOM_IO::get_input_buffer(const CDB_ATOM_NODE* pad) const
{
    return pad != nullptr ? find_fanout(pad, is_ibuf) : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_IO::get_output_buffer(const CDB_ATOM_NODE* pad) const
{
    return pad != nullptr ? find_driver(pad, is_obuf) : nullptr;
}
