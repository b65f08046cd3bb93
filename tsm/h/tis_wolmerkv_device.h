// The util registry of device-family group C (families 8, 9, 12, 18 and 51).
//
// One TIS_WOLMERKV_DEVICE belongs to each timing store of a group-C family.  It owns every util
// that the group-C calculator registered, in one sequence per util type (TIS_WOLMERKV_UTIL_TYPE),
// in the order they were added, so that an atom whose configuration equals an earlier one
// reuses the earlier util and its timing node.  The 37 types without a util class keep their
// numbers and stay empty; type 104 collects the plain utils of atoms the calculator does not
// model.
//
// Counts and positions are 32-bit (type 104 may hold one util per atom).  A util type outside
// 0 .. 104 and a position outside its sequence are fatal internal errors: callers pass their
// own values.
//
// Threads: a device belongs to the one thread that builds or reads its store.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

// The util type of a group-C util: the registry sequence it lives in.
enum TIS_WOLMERKV_UTIL_TYPE : int
{
    TIS_WOLMERKV_IO_PAD_UTIL_ENUM = 0,
    TIS_WOLMERKV_IO_IBUF_UTIL_ENUM = 1,
    TIS_WOLMERKV_IO_OBUF_UTIL_ENUM = 2,
    TIS_WOLMERKV_LCELL_COMB_UTIL_ENUM = 3,
    TIS_WOLMERKV_FF_UTIL_ENUM = 4,
    TIS_WOLMERKV_MAC_UTIL_ENUM = 5,
    TIS_WOLMERKV_LUTRAM_UTIL_ENUM = 6,
    TIS_WOLMERKV_CLKBUF_UTIL_ENUM = 9,
    TIS_WOLMERKV_CLKSELECT_UTIL_ENUM = 10,
    TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL_ENUM = 11,
    TIS_WOLMERKV_RAM_UTIL_ENUM = 12,
    TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL_ENUM = 13,
    TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM = 14,
    TIS_WOLMERKV_SPIBLOCK_UTIL_ENUM = 15,
    TIS_WOLMERKV_RUBLOCK_UTIL_ENUM = 16,
    TIS_WOLMERKV_CRCBLOCK_UTIL_ENUM = 17,
    TIS_WOLMERKV_JTAG_UTIL_ENUM = 19,
    TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL_ENUM = 20,
    TIS_WOLMERKV_DELAY_CHAIN_UTIL_ENUM = 21,
    TIS_WOLMERKV_DLL_UTIL_ENUM = 22,
    TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL_ENUM = 23,
    TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL_ENUM = 24,
    TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL_ENUM = 25,
    TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL_ENUM = 26,
    TIS_WOLMERKV_HALF_RATE_INPUT_UTIL_ENUM = 27,
    TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL_ENUM = 28,
    TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL_ENUM = 29,
    TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL_ENUM = 30,
    TIS_WOLMERKV_READ_FIFO_UTIL_ENUM = 31,
    TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL_ENUM = 32,
    TIS_WOLMERKV_BIAS_BLOCK_UTIL_ENUM = 33,
    TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL_ENUM = 34,
    TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL_ENUM = 35,
    TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL_ENUM = 36,
    TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM = 37,
    TIS_WOLMERKV_DQS_CONFIG_UTIL_ENUM = 38,
    TIS_WOLMERKV_IO_CONFIG_UTIL_ENUM = 39,
    TIS_WOLMERKV_LVDS_RX_UTIL_ENUM = 40,
    TIS_WOLMERKV_LVDS_TX_UTIL_ENUM = 41,
    TIS_WOLMERKV_TSDBLOCK_UTIL_ENUM = 42,
    TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM = 43,
    TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL_ENUM = 44,
    TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL_ENUM = 45,
    TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL_ENUM = 46,
    TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM = 47,
    TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL_ENUM = 48,
    TIS_WOLMERKV_PLL_RECONFIG_UTIL_ENUM = 49,
    TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL_ENUM = 50,
    TIS_WOLMERKV_DDIO_IN_UTIL_ENUM = 51,
    TIS_WOLMERKV_DDIO_OE_UTIL_ENUM = 52,
    TIS_WOLMERKV_DDIO_OUT_UTIL_ENUM = 53,
    TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL_ENUM = 54,
    TIS_WOLMERKV_TERMINATION_UTIL_ENUM = 55,
    TIS_WOLMERKV_TERMINATION_LOGIC_UTIL_ENUM = 56,
    TIS_WOLMERKV_PLL_UTIL_ENUM = 57,
    TIS_WOLMERKV_GENERIC_PLL_UTIL_ENUM = 58,
    TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL_ENUM = 86,
    TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL_ENUM = 87,
    TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL_ENUM = 88,
    TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL_ENUM = 96,
    TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL_ENUM = 97,
    TIS_JEBROV_SERDES_DPA_UTIL_ENUM = 98,
    TIS_JEBROV_IR_FIFO_USERDES_UTIL_ENUM = 99,
    TIS_WOLMERKV_OSC_UTIL_ENUM = 100,
    TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL_ENUM = 101,
    TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM = 102,
    TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM = 103,
    // Plain TIS_UTIL objects of atoms that the group-C calculator does not model.
    TIS_WOLMERKV_GENERIC_UTIL_ENUM = 104,
    // The count; the default visit passes it and files its utils under TIS_WOLMERKV_GENERIC_UTIL_ENUM.
    TIS_WOLMERKV_UTIL_TYPE_MAX = 105
};

class OMBREL_EXPORT TIS_WOLMERKV_DEVICE : public TIS_DEVICE
{
public:
    using UTIL_VECTOR = std::vector<TIS_UTIL*>;

    // For the persistence reader, which fills the sequences: creates none.
    TIS_WOLMERKV_DEVICE();
    // The 105 sequences, each with room for `size` utils.  A negative size is a fatal internal
    // error.
    explicit TIS_WOLMERKV_DEVICE(short size);
    // Deletes every util it holds, sequence by sequence in type order.
    ~TIS_WOLMERKV_DEVICE() override;
    TIS_WOLMERKV_DEVICE(const TIS_WOLMERKV_DEVICE&) = delete;
    TIS_WOLMERKV_DEVICE& operator=(const TIS_WOLMERKV_DEVICE&) = delete;

    // Saving and reading the registry come with the store's persistence.
    TIS_PDB_PERSISTENT_CLASS(TIS_WOLMERKV_DEVICE)
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    // "\nDumping TIS_UTILs...\n", then every util, sequence by sequence in type order.
    void dump_tis_utils(std::ostream& out) override;
    // Group C files no util by key: writes nothing.
    void dump_hash_tis_utils(std::ostream& out) override;

    int get_num_utils(TIS_WOLMERKV_UTIL_TYPE util_enum) const;
    TIS_UTIL* get_util(TIS_WOLMERKV_UTIL_TYPE util_enum, int index) const;
    // Deletes the util at the index (unless it is `util` itself) and stores `util` there; true.
    bool set_util(TIS_WOLMERKV_UTIL_TYPE util_enum, int index, TIS_UTIL* util);
    // Appends the util (the device owns it from now on) and returns its position.
    int add_util(TIS_WOLMERKV_UTIL_TYPE util_enum, TIS_UTIL* util);

private:
    UTIL_VECTOR& utils_of(TIS_WOLMERKV_UTIL_TYPE util_enum) const;

    std::unique_ptr<UTIL_VECTOR[]> m_utils;
};
