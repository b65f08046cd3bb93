// Group-B calculator, DSP blocks: the multiplier and output-stage nodes assembled from the
// model's pieces, with their state fills.
#include <memory>
#include <string>

#include "cut_block_util.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_mac_util.h"
#include "tis_hulm_util_common.h"
#include "tis_zeroed.h"

namespace
{
constexpr int MULTIPLIER_BLOCK = 1;
constexpr int OUTPUT_STAGE_BLOCK = 2;
constexpr int GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE = 170;
constexpr int VARIANT = 35;
constexpr int P2P_NODE = 50;
constexpr int MICRO_NODE = 58;
constexpr int REGISTER_NODE = 65;
constexpr int LOOPBACK_USAGE = 487;

// The transition pairs of the assembled pieces, in the order they are added.
constexpr int PAIRS[5][2] = {{0, 0}, {61, 61}, {60, 61}, {61, 60}, {60, 60}};

DTM_NODE_ENUM ne(int value)
{
    return tis_node_enum(value);
}

// The internal-error texts of one block kind.
struct MAC_TEXTS
{
    std::string block;  // "mac_mult" or "mac_out"
    std::string owner;  // the block, "min_" before it on the MIN tree
    std::string piece;  // "" or "min_"
};

// Callers count on this not returning: they dereference a pointer right after the null check that
// calls it. A text built in the call expression stays alive until the call ends, so passing
// c_str() on is valid.
[[noreturn]] void mac_error(const std::string& text)
{
    TIS_INTERNAL_ERROR(text.c_str());
}
}  // namespace

// --- State fills -------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_mac_mult_state(TIS_GORSE_MAC_MULT_UTIL* util, CDB_ATOM_NODE* atom)
{
    // Base width 0 gives mode 72, 1 gives 177, and everything else falls to 71. The visit looks
    // for a variant node only with the first two.
    switch (CUT_MAC_UTIL::get_base_width_enum(atom))
    {
    case 0:
        util->set_mac_mode_enum(ne(72));
        break;
    case 1:
        util->set_mac_mode_enum(ne(177));
        break;
    default:
        util->set_mac_mode_enum(ne(71));
        break;
    }
    int x = 0, y = 0, z = 0;
    // Without a location the coordinate keeps the value the util was created with. The visit
    // compares it with 0 when it chooses the variant.
    if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z))
        util->set_multiplier_z_coordinate(z);
    const CDB_ATOM_ITERM* datab = atom->get_input_term_by_type(tis_in(13), 0);
    const CDB_ATOM_OTERM* source = datab != nullptr ? datab->get_source() : nullptr;
    // A missing input 13 or one without a source counts as not driven from loopback.
    util->set_datab_driven_from_loopback(source != nullptr && source->is_used_as(tis_out(LOOPBACK_USAGE)));
}

void TIS_GORSE_ATOM_CALCULATOR::set_mac_out_state(TIS_GORSE_MAC_OUT_UTIL* util, CDB_ATOM_NODE* atom)
{
    static constexpr int BIT_MODES[][2] = {{30, 71},  {31, 73},  {33, 74},  {34, 174}, {35, 75},
                                           {36, 175}, {32, 176}, {37, 76},  {39, 173}, {40, 76}};
    DTM_NODE_ENUM mode = DTM_NODE_NONE;
    // The first set bit in table order wins, so an atom with bits 30 and 40 gets mode 71. The
    // order is not numeric: bit 32 is tested after 36. Bits 37 and 40 share mode 76.
    for (const auto& bit_mode : BIT_MODES)
    {
        if (atom->test_bit(bit_mode[0]))
        {
            mode = ne(bit_mode[1]);
            break;
        }
    }
    // DTM_NODE_NONE still being there means that no bit of the table was set, and there is no
    // default mode to fall back on.
    if (mode == DTM_NODE_NONE)
        TIS_INTERNAL_ERROR("Invalid mode for the MAC_OUT");
    util->set_mac_out_mode(mode);
    util->set_round_saturation_used(CUT_MAC_UTIL::is_mac_out_rounding_used(atom) ||
                                    CUT_MAC_UTIL::is_mac_out_saturation_used(atom));
}

bool TIS_GORSE_ATOM_CALCULATOR::is_mac_mult_input_register_skipped(CDB_ATOM_NODE* mac_out) const
{
    // Follows an input of the output stage back to the atom that drives it, giving null if the
    // term or its source is missing.
    auto driver = [&](int port) -> const CDB_ATOM_NODE* {
        const CDB_ATOM_ITERM* iterm = mac_out->get_input_term_by_type(tis_in(port), 0);
        const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source() : nullptr;
        return source != nullptr ? source->get_my_node() : nullptr;
    };
    const CDB_ATOM_NODE* mac_mult_dataa_node = driver(12);
    // Both multipliers must exist. The visit calls this only for mode 174, so output stages in
    // other modes are not held to that.
    TIS_ASSERT(mac_mult_dataa_node != 0);
    const CDB_ATOM_NODE* mac_mult_datab_node = driver(13);
    TIS_ASSERT(mac_mult_datab_node != 0);
    // Up to four checks are made, inputs 12 and 13 on each of the two multipliers, and a single
    // unregistered input is enough for true.
    for (const CDB_ATOM_NODE* mult : {mac_mult_dataa_node, mac_mult_datab_node})
        for (int port : {12, 13})
            if (!CUT_MAC_UTIL::is_input_port_registered(mult, tis_in(port)))
                return true;
    return false;
}

// --- Assembly ----------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::assemble_mac_tree(DTM_NODE* block_copy, int block, DTM_NODE_ENUM mode,
                                                  const DTM_NODE* mode_node, bool min, bool multiplier) const
{
    // For the multiplier's MIN tree the texts become "mac_mult", "min_mac_mult" and "min_"; for
    // the main tree they are "mac_mult", "mac_mult" and an empty piece prefix.
    const MAC_TEXTS texts{multiplier ? "mac_mult" : "mac_out",
                          std::string(min ? "min_" : "") + (multiplier ? "mac_mult" : "mac_out"), min ? "min_" : ""};
    MEM_SEGMENT* segment = MEM_MANAGER::get_default_segment();

    // The micro node of the mode.
    const DTM_NODE* micro = mode_node != nullptr ? mode_node->get_node(ne(MICRO_NODE)) : nullptr;
    // A mode node that the visit could not find arrives here as null and is reported by this
    // check, before anything is added to block_copy.
    if (micro == nullptr)
        mac_error("micro != 0");
    DTM_NODE* micro_clone = micro->clone(segment, true, false);
    if (micro_clone == nullptr)
        mac_error("micro_clone != 0");
    // Each piece is cloned and then linked to the model node it came from; the model tree itself
    // receives no new children.
    if (!micro_clone->link_clone(const_cast<DTM_NODE*>(micro)))
        mac_error("micro_clone->link_clone(micro)");
    if (!block_copy->add_node(micro_clone))
        mac_error(texts.owner + "->add_node(micro_clone)");

    // A port-to-port and a register piece per transition pair.
    const DTM_NODE_ENUM b = ne(block);
    const DTM_NODE_ENUM m170 = ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE);
    // Five pairs with two pieces each, plus the micro node, make eleven additions per tree. A
    // visit runs this twice, once for the main tree and once for the MIN tree.
    for (const auto& pair : PAIRS)
    {
        // The pair {0, 0} has a shorter path in the model, without transition keys. Its pieces are
        // still added under in and out, both 0, like those of the other pairs.
        const bool plain = pair[0] == 0 && pair[1] == 0;
        const DTM_NODE_ENUM in = ne(pair[0]);
        const DTM_NODE_ENUM out = ne(pair[1]);
        const DTM_NODE* p2p = nullptr;
        const DTM_NODE* ff = nullptr;
        if (multiplier)
        {
            // The multiplier takes its port-to-port pieces from below mode_node, so they follow
            // the variant the visit chose. For the pair {61, 60} the path from there is 61, 60,
            // 50.
            p2p = mode_node == nullptr ? nullptr
                  : plain              ? mode_node->get_node(ne(P2P_NODE))
                                       : mode_node->get_node(in, out, ne(P2P_NODE));
            // Register pieces hang under the block, not under a mode, so all modes share them. For
            // {61, 60} the multiplier's path is 1, 61, 60, 65, and on the MIN tree 1, 170, 61, 60,
            // 65.
            if (min)
                ff = plain ? m_dtm_root_node->get_node(b, m170, ne(REGISTER_NODE))
                           : m_dtm_root_node->get_node(b, m170, in, out, ne(REGISTER_NODE));
            else
                ff = plain ? m_dtm_root_node->get_node(b, ne(REGISTER_NODE))
                           : m_dtm_root_node->get_node(b, in, out, ne(REGISTER_NODE));
        }
        else if (min)
        {
            // The output stage looks up its port-to-port pieces from the root by mode, so
            // mode_node, and with it the variant, affects only its micro node. Mode 71 with {60,
            // 61} on the MIN tree gives 2, 170, 71, 60, 61, 50.
            p2p = plain ? m_dtm_root_node->get_node(b, m170, mode, ne(P2P_NODE))
                        : m_dtm_root_node->get_node(b, m170, mode, in, out, ne(P2P_NODE));
            ff = plain ? m_dtm_root_node->get_node(b, m170, ne(REGISTER_NODE))
                       : m_dtm_root_node->get_node(b, m170, in, out, ne(REGISTER_NODE));
        }
        else
        {
            p2p = plain ? m_dtm_root_node->get_node(b, mode, ne(P2P_NODE))
                        : m_dtm_root_node->get_node(b, mode, in, out, ne(P2P_NODE));
            ff = plain ? m_dtm_root_node->get_node(b, ne(REGISTER_NODE))
                       : m_dtm_root_node->get_node(b, in, out, ne(REGISTER_NODE));
        }
        if (p2p == nullptr)
            mac_error(texts.piece + "p2p[i] != 0");
        DTM_NODE* p2p_clone = p2p->clone(segment, true, false);
        if (p2p_clone == nullptr || !p2p_clone->link_clone(const_cast<DTM_NODE*>(p2p)))
            mac_error(texts.piece + "p2p[i]->link_clone(temp_node)");
        if (ff == nullptr)
        {
            // p2p_clone is a raw pointer that no tree holds yet, so it has to be deleted before
            // mac_error leaves the method.
            delete p2p_clone;
            mac_error(texts.piece + "ff[i] != 0");
        }
        DTM_NODE* ff_clone = ff->clone(segment, true, false);
        if (ff_clone == nullptr || !ff_clone->link_clone(const_cast<DTM_NODE*>(ff)))
        {
            delete p2p_clone;
            // ff_clone may be null here, when the clone itself failed; deleting a null pointer
            // does nothing.
            delete ff_clone;
            mac_error(texts.piece + "ff[i]->link_clone(temp_node)");
        }
        if (!block_copy->add_node(ff_clone, in, out))
        {
            delete p2p_clone;
            mac_error(texts.owner + "->add_node(" + texts.piece + "ff[i], enums_input[i], enums_output[i])");
        }
        if (!block_copy->add_node(p2p_clone, in, out))
            mac_error(texts.owner + "->add_node(" + texts.piece + "p2p[i], enums_input[i], enums_output[i])");
    }
}

namespace
{
// Builds the block copy of `block` (the MIN copy when `min`); a null copy is the error text.
DTM_NODE* copy_block(const DTM_NODE* root, int block, bool min, const std::string& text)
{
    // The MIN copy starts from node 170 under the block, so it can later be added to the main copy
    // as that subtree.
    const DTM_NODE* source = min ? root->get_node(ne(block), ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE)) : root->get_node(ne(block));
    // The two flags are the reverse of those used for the pieces in assemble_mac_tree. A missing
    // source skips the clone and is reported with the same text as a failed one.
    DTM_NODE* copy = source != nullptr ? source->clone(MEM_MANAGER::get_default_segment(), false, true) : nullptr;
    if (copy == nullptr)
        mac_error(text);
    return copy;
}
}  // namespace

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_mac_mult(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_MAC_MULT_UTIL>();
    set_mac_mult_state(util, atom);
    // The state has to be filled before this call, since the util is what it is given to work
    // with. On true the visit ends without assembling any tree.
    if (reuse_equal_util(atom, util, TIS_GORSE_MAC_MULT_UTIL_ENUM))
        return;
    const DTM_NODE_ENUM mode = util->get_mac_mode_enum();
    // The variant needs z equal to 0 and mode 72 or 177. Base width 1 at z 0 thus leads to path 1,
    // 177, 35 and, for MIN, 1, 170, 177, 35; at z 2 the paths stop at 177.
    const bool variant = util->get_multiplier_z_coordinate() == 0 && (mode == 72 || mode == 177);
    const DTM_NODE_ENUM b = ne(MULTIPLIER_BLOCK);
    const DTM_NODE* max_mode = variant ? m_dtm_root_node->get_node(b, mode, ne(VARIANT)) : m_dtm_root_node->get_node(b, mode);
    const DTM_NODE* min_mode = variant ? m_dtm_root_node->get_node(b, ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE), mode, ne(VARIANT))
                                       : m_dtm_root_node->get_node(b, ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE), mode);
    DTM_NODE* mac_mult = copy_block(m_dtm_root_node, MULTIPLIER_BLOCK, false, "mac_mult != 0");
    // Ownership is taken before assembly, so an internal error raised while pieces are added frees
    // the copy.
    std::unique_ptr<DTM_NODE> owned(mac_mult);
    assemble_mac_tree(mac_mult, MULTIPLIER_BLOCK, mode, max_mode, false, true);
    DTM_NODE* min_mac_mult = copy_block(m_dtm_root_node, MULTIPLIER_BLOCK, true, "min_mac_mult != 0");
    std::unique_ptr<DTM_NODE> owned_min(min_mac_mult);
    assemble_mac_tree(min_mac_mult, MULTIPLIER_BLOCK, mode, min_mode, true, true);
    // The MIN tree becomes a child of mac_mult, so owned_min must let go of it and not delete it a
    // second time.
    if (!mac_mult->add_node(owned_min.release()))
        TIS_INTERNAL_ERROR("mac_mult->add_node(min_mac_mult)");
    // Fetching the subtree by its key confirms that it can be reached inside mac_mult, which is
    // where the first calculation takes it from.
    DTM_NODE* min = mac_mult->get_node(ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE));
    if (min == nullptr)
        TIS_INTERNAL_ERROR("mac_mult->get_node(DTM_MT_MIN) != 0");
    // The transitions are calculated twice on the same util, first against the MIN subtree and
    // then against the whole tree. The order matters: the util must end up pointing at mac_mult,
    // the node that is stored with it.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(mac_mult);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    add_util_and_timing_node(util, TIS_GORSE_MAC_MULT_UTIL_ENUM, owned.release(), atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_mac_out(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the store takes it.
    std::unique_ptr<TIS_GORSE_MAC_OUT_UTIL> held_util(tis_create_zeroed<TIS_GORSE_MAC_OUT_UTIL>());
    auto* util = held_util.get();
    set_mac_out_state(util, atom);
    // The util is released for the call because on true this visit no longer owns it. The raw
    // pointer util stays at hand so that ownership can be taken back on false.
    if (reuse_equal_util(atom, held_util.release(), TIS_GORSE_MAC_OUT_UTIL_ENUM))
        return;
    // Takes the util back, so that an error during assembly frees it.
    held_util.reset(util);
    const DTM_NODE_ENUM mode = util->get_mac_out_mode();
    // The mode test comes first, so the multipliers are inspected, and asserted to exist, only for
    // mode 174, which set_mac_out_state derives from bit 34.
    const bool variant = mode == 174 && is_mac_mult_input_register_skipped(atom);
    const DTM_NODE_ENUM b = ne(OUTPUT_STAGE_BLOCK);
    // With the variant the path is 2, 174, 35, otherwise 2 and the mode; the MIN lookup below has
    // 170 after the 2.
    const DTM_NODE* max_mode = variant ? m_dtm_root_node->get_node(b, mode, ne(VARIANT)) : m_dtm_root_node->get_node(b, mode);
    const DTM_NODE* min_mode = variant ? m_dtm_root_node->get_node(b, ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE), mode, ne(VARIANT))
                                       : m_dtm_root_node->get_node(b, ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE), mode);
    DTM_NODE* mac_out = copy_block(m_dtm_root_node, OUTPUT_STAGE_BLOCK, false, "mac_out != 0");
    std::unique_ptr<DTM_NODE> owned(mac_out);
    assemble_mac_tree(mac_out, OUTPUT_STAGE_BLOCK, mode, max_mode, false, false);
    DTM_NODE* min_mac_out = copy_block(m_dtm_root_node, OUTPUT_STAGE_BLOCK, true, "min_mac_out != 0");
    std::unique_ptr<DTM_NODE> owned_min(min_mac_out);
    assemble_mac_tree(min_mac_out, OUTPUT_STAGE_BLOCK, mode, min_mode, true, false);
    if (!mac_out->add_node(owned_min.release()))
        TIS_INTERNAL_ERROR("mac_out->add_node(min_mac_out)");
    DTM_NODE* min = mac_out->get_node(ne(GORSE_ATOM_CALCULATOR_MAC_MIN_SUBTREE));
    if (min == nullptr)
        TIS_INTERNAL_ERROR("mac_out->get_node(DTM_MT_MIN) != 0");
    // As for the multiplier, MIN is calculated first so that the util is left pointing at the full
    // mac_out tree.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(mac_out);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // The util and the tree are both released here, and the unique_ptrs then have nothing left to
    // free.
    add_util_and_timing_node(held_util.release(), TIS_GORSE_MAC_OUT_UTIL_ENUM, owned.release(), atom);
}
