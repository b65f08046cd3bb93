/*
 * Keeps the working record of one delay tree node and recycles such records through a free chain.
 * A record made without a node serves as the head: take() pops a record from behind it or
 * allocates one, and give_back() empties the waveforms and pushes the record back. The flag
 * m_in_pool tells whether m_link is to be followed as a chain or belongs to a node. Each record
 * owns its two waveform lists, which may be replaced by calling discard_waveforms() and then
 * set_waveforms().
 */
#include "tis_re_delay_tree_transient_node.h"

#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"

TIS_RE_DELAY_TREE_TRANSIENT_NODE::TIS_RE_DELAY_TREE_TRANSIENT_NODE(TIS_RE_DELAY_TREE_NODE* node)
    : m_rise_waveform(new NLSPC_WAVE_POINT_LIST()), m_fall_waveform(new NLSPC_WAVE_POINT_LIST())
{
    // Comes before the flag is set, because reset() clears m_in_pool.
    reset(node);
    // A record made without a node heads (or ends) a free chain.
    m_in_pool = node == nullptr;
}

TIS_RE_DELAY_TREE_TRANSIENT_NODE::~TIS_RE_DELAY_TREE_TRANSIENT_NODE()
{
    delete m_rise_waveform;
    delete m_fall_waveform;
    // The chain behind a pooled record, without recursion.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* next = m_in_pool ? m_link.next : nullptr;
    while (next != nullptr)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = next;
        next = record->m_link.next;
        // Unlinked before deletion so that the record's own destructor finds no chain to follow.
        record->m_link.next = nullptr;
        delete record;
    }
}

// Leaves the waveform lists alone, so a recycled record keeps its own.
void TIS_RE_DELAY_TREE_TRANSIENT_NODE::reset(TIS_RE_DELAY_TREE_NODE* node)
{
    m_link.node = node;
    m_max_rise_delay = 0.0f;
    m_max_fall_delay = 0.0f;
    m_min_rise_delay = TIS_RC_ILLEGAL_FLOAT;
    m_min_fall_delay = TIS_RC_ILLEGAL_FLOAT;
    m_power_value = 0.0f;
    m_table_rise_delay = 0.0f;
    m_table_fall_delay = 0.0f;
    m_is_clock = false;
    m_is_simulated_min = false;
    m_load_index = TIS_RC_NO_INDEX;
    m_measurement_index = 0;
    m_driver_index = 0;
    m_in_pool = false;
}

TIS_RE_DELAY_TREE_TRANSIENT_NODE* TIS_RE_DELAY_TREE_TRANSIENT_NODE::take(TIS_RE_DELAY_TREE_NODE* node)
{
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = m_link.next;
    if (record == nullptr)
        return new TIS_RE_DELAY_TREE_TRANSIENT_NODE(node);
    // The successor must be read before reset() overwrites m_link. With head, A, B, this returns A
    // and leaves head, B.
    m_link.next = record->m_link.next;
    record->reset(node);
    return record;
}

// A null record is ignored, and the caller's pointer is cleared so it cannot be used after the
// return.
void TIS_RE_DELAY_TREE_TRANSIENT_NODE::give_back(TIS_RE_DELAY_TREE_TRANSIENT_NODE*& record,
                                                 NLSPC_WAVE_POINT_LIST* free_list)
{
    if (record == nullptr)
        return;
    if (record->m_rise_waveform != nullptr)
        record->m_rise_waveform->free_list(free_list);
    if (record->m_fall_waveform != nullptr)
        record->m_fall_waveform->free_list(free_list);
    // A record whose waveforms were discarded gets new lists: every pooled record has two.
    if (record->m_rise_waveform == nullptr)
        record->m_rise_waveform = new NLSPC_WAVE_POINT_LIST();
    if (record->m_fall_waveform == nullptr)
        record->m_fall_waveform = new NLSPC_WAVE_POINT_LIST();
    record->m_link.next = m_link.next;
    record->m_in_pool = true;
    m_link.next = record;
    record = nullptr;
}

int TIS_RE_DELAY_TREE_TRANSIENT_NODE::get_num_free() const
{
    int count = 0;
    for (const TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = m_link.next; record != nullptr; record = record->m_link.next)
        ++count;
    return count;
}

// Leaves both pointers null, as set_waveforms() requires.
void TIS_RE_DELAY_TREE_TRANSIENT_NODE::discard_waveforms(NLSPC_WAVE_POINT_LIST* free_list)
{
    for (NLSPC_WAVE_POINT_LIST** list : {&m_rise_waveform, &m_fall_waveform})
    {
        if (*list == nullptr)
            continue;
        (*list)->free_list(free_list);
        delete *list;
        *list = nullptr;
    }
}

// Takes ownership of both lists, which the destructor deletes. Note the order: fall comes first.
void TIS_RE_DELAY_TREE_TRANSIENT_NODE::set_waveforms(NLSPC_WAVE_POINT_LIST* fall, NLSPC_WAVE_POINT_LIST* rise)
{
    TIS_ASSERT(m_rise_waveform == nullptr && m_fall_waveform == nullptr);
    m_fall_waveform = fall;
    m_rise_waveform = rise;
}

void TIS_RE_DELAY_TREE_TRANSIENT_NODE::set_load_index(int index)
{
    if (index < 0 && index != TIS_RC_NO_INDEX)
    {
        tis_debug_printf("Load index = %d, out of bound", index);
        TIS_INTERNAL_ERROR("Load index is out of bound");
    }
    // The index is stored as a short; 40000 would wrap to -25536 in 16 bits.
    TIS_ASSERT(index <= 32767);
    m_load_index = static_cast<short>(index);
}

void TIS_RE_DELAY_TREE_TRANSIENT_NODE::set_measurement_index(int index)
{
    if (index < 0 && index != TIS_RC_NO_INDEX)
    {
        tis_debug_printf("Measurement index = %d, out of bound", index);
        TIS_INTERNAL_ERROR("Measurement index is out of bound");
    }
    TIS_ASSERT(index <= 32767);
    m_measurement_index = static_cast<short>(index);
}

void TIS_RE_DELAY_TREE_TRANSIENT_NODE::set_driver_index(int index)
{
    if (index > 7)
        TIS_INTERNAL_ERROR("Driver Index is too large to be stored in TIS_RE_DELAY_TREE_TRANSIENT_NODE");
    // The mask leaves 0 to 7 unchanged.
    m_driver_index = static_cast<unsigned>(index) & 0xFu;
}
