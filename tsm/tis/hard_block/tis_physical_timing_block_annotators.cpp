// The annotator classes of the block types with rules of their own, and the type table.
#include "tis_physical_timing_block_annotators.h"

#include "ombrel_internal_error.h"

// Maps a netlist type number to one annotator allocated with new and returned through the base
// pointer, so later calls reach the class's overrides by virtual dispatch. The translator, API and
// three flags go unchanged to whichever constructor is chosen. No pointer to the new object is
// kept here, so its release is left to the receiver.
TIS_PHYSICAL_TIMING_ANNOTATOR* tis_create_block_annotator(int netlist_type, B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                          TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                          bool prefit_enabled, const DEV_DEVICE* device)
{
// Expands to a whole return statement, which is why no case needs a break; it also relies on the
// parameter names above, so renaming one means changing it here too.
#define TIS_MAKE(CLASS) return new CLASS(translator, api, debug, use_dmfs, prefit_enabled)
    switch (netlist_type)
    {
    case 65:
        TIS_MAKE(TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR);
    case 68:
    case 69:
    case 130:
    case 131:
    case 155:
    case 156:
        TIS_MAKE(LAB_TIMING_ANNOTATOR);
    case 80:
        TIS_MAKE(PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR);
    case 81:
        TIS_MAKE(PC_Z1454_PHYCLK_T_TIMING_ANNOTATOR);
    case 82:
        TIS_MAKE(PC_Z1453_PHYCLK_T_TIMING_ANNOTATOR);
    case 83:
        TIS_MAKE(WV_IR_IREG_ANNOTATOR);
    case 84:
        TIS_MAKE(WV_IR_OREG_ANNOTATOR);
    case 86:
        TIS_MAKE(WV_IR_CLK_GEN_ANNOTATOR);
    case 88:
        TIS_MAKE(WV_IR_IN_DLY_CHNS_ANNOTATOR);
    case 90:
        TIS_MAKE(WV_IR_DQS_CLK_GEN_ANNOTATOR);
    case 98:
        TIS_MAKE(PL_CCNT_TIMING_ANNOTATOR);
    case 99:
        TIS_MAKE(PL_CLKIN_SW_TIMING_ANNOTATOR);
    case 102:
        TIS_MAKE(PL_EXTCLK_TIMING_ANNOTATOR);
    case 103:
        // Written out because this constructor takes a sixth argument; `device` must be non-null
        // for type 103, while the other cases ignore it.
        return new PL_FPLL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled, device);
    case 104:
    case 105:
    case 106:
        TIS_MAKE(JV_FFPLL_TIMING_ANNOTATOR);
    case 109:
        TIS_MAKE(PC_Z1440_PHYCLK_T_TIMING_ANNOTATOR);
    case 110:
        TIS_MAKE(WV_IR_DQS_TOP_X2_ANNOTATOR);
    case 112:
        TIS_MAKE(WV_IR_LVL_TOP_ANNOTATOR);
    case 119:
    case 120:
    case 148:
    case 149:
        TIS_MAKE(TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR);
    case 121:
    case 150:
        TIS_MAKE(TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR);
    case 127:
    case 154:
        TIS_MAKE(TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR);
    case 145:
    case 146:
        TIS_MAKE(TIS_JV_HS_HPS_TIMING_ANNOTATOR);
    // An unlisted number is not an error: 85, for example, lands here and gets the base annotator,
    // so a new class stays unused until its type has a case above.
    default:
        TIS_MAKE(TIS_PHYSICAL_TIMING_ANNOTATOR);
    }
#undef TIS_MAKE
}
