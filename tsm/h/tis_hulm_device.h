// The util registry of device-family group A (families 14, 15, 17, 47, 53 and 61).
//
// One TIS_HULM_DEVICE belongs to each timing store (TIS_MANAGER_IMPL::get_device).  It owns every
// util that the group-A calculator registered, sorted by util type, so that an atom whose
// configuration equals an earlier one reuses the earlier util and its timing node.  Logic-cell
// utils (type 6) are filed in a multimap by their key (TIS_UTIL::get_key); every other type
// keeps its utils in a sequence in creation order.
//
// The key multimap keeps the order of insertion: utils of one key lie together, in the order
// they were filed, and the keys in the order of their first util.  So the keyed search, the
// dumps and a device read back from a file visit the utils in the same order.
//
// Counts and positions are 16-bit: a type holds at most 32767 utils.  A util type outside
// 0 .. 41, an index outside its sequence, a keyed operation on a type other than 6 and an entry
// filed under a key that is no longer its util's are fatal internal errors: callers pass their
// own values.
//
// Threads: a device belongs to the one thread that builds or reads its store.
#pragma once

#include <list>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

// The util type of a group-A util: the registry sequence it lives in.
enum TIS_HULM_UTIL_TYPE : int
{
    TIS_HULM_IO_PAD_UTIL_ENUM = 0,
    TIS_HULM_IO_IBUF_UTIL_ENUM = 1,
    TIS_HULM_IO_OBUF_UTIL_ENUM = 2,
    TIS_HULM_DDIO_OUT_UTIL_ENUM = 4,
    TIS_HULM_DDIO_OE_UTIL_ENUM = 5,
    TIS_HULM_LCELL_COMB_UTIL_ENUM = 6,
    TIS_HULM_FF_UTIL_ENUM = 7,
    TIS_HULM_EC_UTIL_ENUM = 8,
    TIS_HULM_MAC_OUT_UTIL_ENUM = 9,
    TIS_HULM_MAC_MULT_UTIL_ENUM = 10,
    TIS_HULM_CLK_BUF_UTIL_ENUM = 11,
    TIS_HULM_PLL_UTIL_ENUM = 12,
    TIS_HULM_JTAG_UTIL_ENUM = 13,
    TIS_HULM_CRC_UTIL_ENUM = 14,
    TIS_HULM_RU_UTIL_ENUM = 15,
    TIS_HULM_APF_UTIL_ENUM = 16,
    TIS_HULM_OSC_UTIL_ENUM = 17,
    TIS_HULM_TERMINATION_UTIL_ENUM = 18,
    TIS_LARKSPUR_HSSI_CMU_UTIL_ENUM = 19,
    TIS_LARKSPUR_HSSI_RX_PCS_UTIL_ENUM = 20,
    TIS_LARKSPUR_HSSI_RX_PMA_UTIL_ENUM = 21,
    TIS_LARKSPUR_HSSI_TX_PCS_UTIL_ENUM = 22,
    TIS_LARKSPUR_HSSI_TX_PMA_UTIL_ENUM = 23,
    TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL_ENUM = 24,
    TIS_QUILLSTOKE_DDIO_IN_UTIL_ENUM = 25,
    TIS_QUILLSTOKE_DDIO_OE_UTIL_ENUM = 26,
    TIS_QUILLSTOKE_DDIO_OUT_UTIL_ENUM = 27,
    TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL_ENUM = 28,
    TIS_QUILLSTOKE_PHY_CLKBUF_UTIL_ENUM = 29,
    TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL_ENUM = 30,
    TIS_QUILLSTOKE_UNVM_UTIL_ENUM = 31,
    TIS_QUILLSTOKE_ADCBLOCK_UTIL_ENUM = 32,
    // Blocks without a model of their own (plain TIS_UTIL).
    TIS_HULM_DEFAULT_UTIL_ENUM = 41,
    // The count; the default visit passes it and files its utils under TIS_HULM_DEFAULT_UTIL_ENUM.
    TIS_HULM_UTIL_TYPE_MAX = 42
};

// A multimap from util key to util that keeps the order of insertion (see above): a list of the
// entries, and per key the first and the last of its entries.
class OMBREL_EXPORT TIS_HULM_UTIL_MULTIMAP
{
public:
    using value_type = std::pair<const unsigned, TIS_UTIL*>;
    using iterator = std::list<value_type>::iterator;
    using const_iterator = std::list<value_type>::const_iterator;

    TIS_HULM_UTIL_MULTIMAP() = default;
    // The per-key look-ups point into the list of entries: a copy would keep pointing into the
    // source's list.  A move carries the list's nodes, so its look-ups stay valid.
    TIS_HULM_UTIL_MULTIMAP(const TIS_HULM_UTIL_MULTIMAP&) = delete;
    TIS_HULM_UTIL_MULTIMAP& operator=(const TIS_HULM_UTIL_MULTIMAP&) = delete;
    TIS_HULM_UTIL_MULTIMAP(TIS_HULM_UTIL_MULTIMAP&&) noexcept = default;
    TIS_HULM_UTIL_MULTIMAP& operator=(TIS_HULM_UTIL_MULTIMAP&&) = default;
    ~TIS_HULM_UTIL_MULTIMAP() = default;

    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    std::size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }

    // Every entry of the key, in the order they were inserted; an empty range at end() when
    // there is none.
    std::pair<iterator, iterator> equal_range(unsigned key);
    // Files the util under the key, after the key's last entry.
    iterator insert(unsigned key, TIS_UTIL* util);
    void clear();

private:
    std::list<value_type> m_elements;
    std::unordered_map<unsigned, std::pair<iterator, iterator>> m_buckets;
};

class OMBREL_EXPORT TIS_HULM_DEVICE : public TIS_DEVICE
{
public:
    using UTIL_VECTOR = std::vector<TIS_UTIL*>;
    using HASH_UTIL_RANGE = std::pair<TIS_HULM_UTIL_MULTIMAP::iterator, TIS_HULM_UTIL_MULTIMAP::iterator>;

    // For the persistence reader, which fills both arrays: creates neither.
    TIS_HULM_DEVICE();
    // The 42 sequences, each with room for `size` utils, and the 42 multimaps.  A negative size
    // is a fatal internal error.
    explicit TIS_HULM_DEVICE(short size);
    // Deletes every util it holds.
    ~TIS_HULM_DEVICE() override;
    TIS_HULM_DEVICE(const TIS_HULM_DEVICE&) = delete;
    TIS_HULM_DEVICE& operator=(const TIS_HULM_DEVICE&) = delete;

    // Saving and reading the registry: the timing store's serialisers.
    TIS_PDB_PERSISTENT_CLASS(TIS_HULM_DEVICE)
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    // "\nDumping TIS_UTILs...\n", then every util by type; type 6 through dump_hash_tis_utils.
    void dump_tis_utils(std::ostream& out) override;
    // "\nDumping HASH TIS_UTILs...\n", then the logic-cell utils in their multimap's order.
    void dump_hash_tis_utils(std::ostream& out) override;

    short get_num_utils(TIS_HULM_UTIL_TYPE util_enum) const;
    TIS_UTIL* get_util(TIS_HULM_UTIL_TYPE util_enum, short index) const;
    // Deletes the util at the index (if any) and stores `util` there; true.
    bool set_util(TIS_HULM_UTIL_TYPE util_enum, short index, TIS_UTIL* util);
    // Appends the util (the device owns it from now on) and returns its position.
    short add_util(TIS_HULM_UTIL_TYPE util_enum, TIS_UTIL* util);

    // Type 6 only: the logic-cell utils filed under the key.
    HASH_UTIL_RANGE get_hash_util_range(TIS_HULM_UTIL_TYPE util_enum, unsigned key);
    // Type 6 only: whether this very util is filed under its key.
    bool util_exists_in_hash(TIS_HULM_UTIL_TYPE util_enum, const TIS_UTIL* util);
    // Type 6 only: files the util under its key unless it is filed already (the device owns it
    // from now on); true.
    bool add_hash_util(TIS_HULM_UTIL_TYPE util_enum, TIS_UTIL* util);

private:
    const UTIL_VECTOR& utils_of(TIS_HULM_UTIL_TYPE util_enum) const;
    TIS_HULM_UTIL_MULTIMAP& hash_utils_of(TIS_HULM_UTIL_TYPE util_enum);

    std::unique_ptr<UTIL_VECTOR[]> m_utils;
    std::unique_ptr<TIS_HULM_UTIL_MULTIMAP[]> m_hash_utils;
};
