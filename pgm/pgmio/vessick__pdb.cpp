// Persistent classes of the programming library: the records of the member types, the
// class records, and the serialisers, each one routine that writes when the segment
// writes and reads when it reads.
#include "vessick_internal_error.h"
#include "pgmio_jtag_info.h"

#include "pdb.h"

namespace
{
using PGMIO_PDB_SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

void pgmio_pdb_serialize_u8(PDB_BASE_SEGMENT& seg, void* p)
{
    static_cast<PGMIO_PDB_SEGMENT&>(seg).value_u8(*static_cast<unsigned char*>(p));
}

// Member types, built before the class records.
PDB_ELEMENT_THUNK<unsigned char> s_pgmio_pdb_u8_thunk(&pgmio_pdb_serialize_u8, PGMIO_MODULE_TAG, __FILE__, __LINE__);
}  // namespace

// ---------------------------------------------------------------------------
// PGM_BIT_ARRAY
// ---------------------------------------------------------------------------
PDB_CLASS_THUNK<PGM_BIT_ARRAY> PGM_BIT_ARRAY::s_thunk(0x65E5EA68u, PGMIO_MODULE_TAG, __FILE__, __LINE__);

void PGM_BIT_ARRAY::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<PGMIO_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* PGM_BIT_ARRAY::pdb_thunk_info() const
{
    return &s_thunk;
}

void* PGM_BIT_ARRAY::pdb_this_ptr() const
{
    return const_cast<PGM_BIT_ARRAY*>(this);
}

const PDB_STATIC_THUNK_INFO* PGM_BIT_ARRAY::operator<<(PDB_MAGIC) const
{
    return &s_thunk;
}

void PGM_BIT_ARRAY::operator<<(PGMIO_PDB_SEGMENT& seg)
{
    const std::uint64_t context = seg.m_context;
    const std::int64_t displacement = seg.m_displacement;
    const bool reading = seg.m_is_reading;
    // Reading replaces what the array held.
    if (reading)
        erase();
    // A wrapper owns no buffer; it is written as its owned copy, so that its bits are kept.
    unsigned n_bytes = m_n_bytes_allocated;
    if (!reading && n_bytes == 0 && m_n_bits != 0)
        n_bytes = (m_n_bits + 7) / 8;

    seg.begin_object(&s_thunk, this);
    seg.m_line = __LINE__;
    seg.m_member_name = "m_n_bits";
    seg.value_u32(m_n_bits);
    seg.m_line = __LINE__;
    seg.m_member_name = "m_n_bytes_allocated";
    seg.value_u32(n_bytes);
    seg.m_line = __LINE__;
    seg.m_member_name = "m_data";
    seg.count_u32(n_bytes);
    // The bytes must hold every bit; an archive that says otherwise is damaged.
    if ((std::uint64_t(m_n_bits) + 7) / 8 > n_bytes)
    {
        if (reading)
            m_n_bits = 0;
        pdb_internal_error("((m_n_bits + 7) / 8) <= m_n_bytes_allocated");
    }
    seg.dynamic_array(m_data, &s_pgmio_pdb_u8_thunk, n_bytes, false);
    if (reading)
    {
        if (n_bytes == 0 && m_data != nullptr)
        {
            delete[] m_data;
            m_data = nullptr;
        }
        else if (n_bytes != 0 && m_data == nullptr)
        {
            m_n_bits = 0;
            n_bytes = 0;
            pdb_internal_error("m_data != NULL");
        }
        m_n_bytes_allocated = n_bytes;
    }
    seg.m_displacement = displacement;
    seg.m_context = context;
    seg.end_object();
}
