// The util registry of device-family group B (families 7, 45, 54 and 55).
//
// One TIS_GORSE_DEVICE belongs to each timing store (TIS_MANAGER_IMPL::get_device).  It keeps one
// sequence of utils per util type, in the order the group-B calculator registered them, and owns
// every util it holds.  An atom whose configuration equals a registered util of its type shares
// that util's timing node (TIS_GORSE_ATOM_CALCULATOR::util_exist searches the sequence).
//
// Counts and positions are 32-bit: a design may hold more utils of one type than a 16-bit count
// can name.  A util type outside 0 .. 52 and a position outside its sequence are fatal internal
// errors: callers pass their own values.
//
// Threads: a device belongs to the one thread that builds or reads its store.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

// The util type of a group-B util: the registry sequence it lives in.
enum TIS_GORSE_UTIL_TYPE : int
{
    TIS_GORSE_IO_PAD_UTIL_ENUM = 0,
    TIS_GORSE_IO_IBUF_UTIL_ENUM = 1,
    TIS_GORSE_IO_OBUF_UTIL_ENUM = 2,
    TIS_GORSE_DDIO_IN_UTIL_ENUM = 3,
    TIS_GORSE_DDIO_OUT_UTIL_ENUM = 4,
    TIS_GORSE_DDIO_OE_UTIL_ENUM = 5,
    TIS_GORSE_LCELL_COMB_UTIL_ENUM = 6,
    TIS_GORSE_FF_UTIL_ENUM = 7,
    TIS_GORSE_LUTRAM_UTIL_ENUM = 8,
    TIS_GORSE_EC_UTIL_ENUM = 9,
    TIS_GORSE_MAC_OUT_UTIL_ENUM = 10,
    TIS_GORSE_MAC_MULT_UTIL_ENUM = 11,
    TIS_GORSE_CLK_BUF_UTIL_ENUM = 12,
    TIS_GORSE_CLK_SELECT_UTIL_ENUM = 13,
    TIS_GORSE_PLL_UTIL_ENUM = 14,
    TIS_GORSE_JTAG_UTIL_ENUM = 15,
    TIS_GORSE_CRC_UTIL_ENUM = 16,
    TIS_GORSE_RU_UTIL_ENUM = 17,
    TIS_GORSE_TSD_UTIL_ENUM = 18,
    TIS_GORSE_BIASGEN_UTIL_ENUM = 19,
    TIS_GORSE_TERMINATION_UTIL_ENUM = 20,
    TIS_GORSE_TERMINATION_LOGIC_UTIL_ENUM = 21,
    TIS_GORSE_SPIBLOCK_UTIL_ENUM = 22,
    TIS_MARBECK_CONTROLLER_UTIL_ENUM = 23,
    TIS_MARBECK_OSCILLATOR_UTIL_ENUM = 24,
    TIS_GORSE_DLL_OFFSET_CTRL_UTIL_ENUM = 25,
    TIS_GORSE_DLL_UTIL_ENUM = 26,
    TIS_GORSE_DQS_DELAY_CHAIN_UTIL_ENUM = 27,
    TIS_GORSE_DQS_ENABLE_UTIL_ENUM = 28,
    TIS_GORSE_DQS_ENABLE_CTRL_UTIL_ENUM = 29,
    TIS_GORSE_DELAY_CHAIN_UTIL_ENUM = 30,
    TIS_GORSE_IO_CLOCK_DIVIDER_UTIL_ENUM = 31,
    TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL_ENUM = 32,
    TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL_ENUM = 33,
    TIS_GORSE_HALF_RATE_INPUT_UTIL_ENUM = 34,
    TIS_GORSE_DQS_CONFIG_UTIL_ENUM = 35,
    TIS_GORSE_IO_CONFIG_UTIL_ENUM = 36,
    TIS_GORSE_LVDS_RX_UTIL_ENUM = 37,
    TIS_GORSE_LVDS_TX_UTIL_ENUM = 38,
    TIS_GORSE_PSEUDO_DIFF_OUT_UTIL_ENUM = 39,
    TIS_MARBECK_DDIO_IN_UTIL_ENUM = 40,
    TIS_GGX_LCELL_COMB_UTIL_ENUM = 41,
    TIS_GGX_HSSI_TX_PCS_UTIL_ENUM = 42,
    TIS_GGX_HSSI_RX_PCS_UTIL_ENUM = 43,
    TIS_GGX_HSSI_CMU_UTIL_ENUM = 44,
    TIS_GGX_HSSI_PCIE_HIP_UTIL_ENUM = 45,
    TIS_GGX_HSSI_TX_PMA_UTIL_ENUM = 46,
    TIS_GGX_HSSI_RX_PMA_UTIL_ENUM = 47,
    // 48 .. 50 hold no utils; they keep the numbers around them.
    TIS_GGX_HSSI_PLL_UTIL_ENUM = 51,
    // Blocks without a model of their own (plain TIS_UTIL).
    TIS_GORSE_GENERIC_UTIL_ENUM = 52,
    // The count; the default visit passes it and files its utils under TIS_GORSE_GENERIC_UTIL_ENUM.
    TIS_GORSE_UTIL_TYPE_MAX = 53
};

class OMBREL_EXPORT TIS_GORSE_DEVICE : public TIS_DEVICE
{
public:
    using UTIL_VECTOR = std::vector<TIS_UTIL*>;

    // For the persistence reader, which fills the sequences: creates none.
    TIS_GORSE_DEVICE();
    // The 53 sequences, each with room for `size` utils.  A negative size is a fatal internal
    // error.
    explicit TIS_GORSE_DEVICE(short size);
    // Deletes every util it holds.
    ~TIS_GORSE_DEVICE() override;
    TIS_GORSE_DEVICE(const TIS_GORSE_DEVICE&) = delete;
    TIS_GORSE_DEVICE& operator=(const TIS_GORSE_DEVICE&) = delete;

    // Saving and reading the registry come with the store's persistence.
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_DEVICE)
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    // "\nDumping TIS_UTILs...\n", then every util by type and position.
    void dump_tis_utils(std::ostream& out) override;

    int get_num_utils(TIS_GORSE_UTIL_TYPE util_enum) const;
    // The util at the position (null after set_util with null).
    TIS_UTIL* get_util(TIS_GORSE_UTIL_TYPE util_enum, int index) const;
    // Deletes the util at the position (unless it is `util` itself) and stores `util` there,
    // which the device owns from now on; true.
    bool set_util(TIS_GORSE_UTIL_TYPE util_enum, int index, TIS_UTIL* util);
    // Appends the util (the device owns it from now on) and returns its position.
    int add_util(TIS_GORSE_UTIL_TYPE util_enum, TIS_UTIL* util);

private:
    const UTIL_VECTOR& utils_of(TIS_GORSE_UTIL_TYPE util_enum) const;

    std::unique_ptr<UTIL_VECTOR[]> m_utils;
};
