// Util and device bases.
#include "tis_util.h"

#include <cmath>
#include <cstring>

#include "astr_names.h"
#include "cga_interface.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_word.h"

// Tests a window of 0.2 instead of one exact value, so the marker is still found after a small
// rounding error. Both bounds count: -123456789.9 answers true and -123456789.0 false. NaN fails
// both comparisons and answers false.
bool tis_is_illegal_float(double value)
{
    return value >= -123456790.0 && value <= -123456789.8;
}

// --- TIS_UTIL --------------------------------------------------------------------------------

TIS_UTIL::TIS_UTIL() : TIS_UTIL(nullptr, -1, nullptr, 0) {}

// Leaves the node null. On such a util add_offset returns without effect, while replace_p2p_delay
// asserts unless the delay it is given is DTM_ILLEGAL_DELAY.
TIS_UTIL::TIS_UTIL(int index, TIS_MANAGER_IMPL* manager, unsigned key) : TIS_UTIL(nullptr, index, manager, key) {}

TIS_UTIL::TIS_UTIL(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager, unsigned key)
    : m_dtm_node(node), m_index(index), m_key(key), m_manager(manager)
{
}

// The node and the manager are borrowed: their pointers are cleared here, not deleted.
TIS_UTIL::~TIS_UTIL()
{
    m_dtm_node = nullptr;
    m_manager = nullptr;
    m_index = 0;
    m_key = 0;
}



// The result points at the TIS_UTIL part of the object with const dropped, so a void pointer from
// here has to be cast back to TIS_UTIL before it goes to a derived class.
void* TIS_UTIL::pdb_this_ptr() const
{
    return const_cast<TIS_UTIL*>(this);
}

void TIS_UTIL::calc_util(DTM_NODE_ENUM, DTM_NODE_ENUM) {}

void TIS_UTIL::dump_util(std::ostream&) {}

// The base has no data to compare and answers false even for a util and itself; a class that wants
// equality has to override this.
bool TIS_UTIL::util_equals(const TIS_UTIL*) const
{
    return false;
}

// The base understands no words. False tells the caller that nothing was taken from the vector.
bool TIS_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return false;
}

namespace
{
// add_offset for one port-kind pair: the arc must exist; its delay grows by `adder`.
template <class IN, class OUT>
void add_offset_to_arc(DTM_NODE* m_dtm_node, int adder, IN input, OUT output, DTM_NODE_ENUM node_enum0,
                       DTM_NODE_ENUM node_enum1)
{
    // Without a node there is no arc to shift, and the call ends silently before the assertion
    // below.
    if (m_dtm_node == nullptr)
        return;
    const int base = m_dtm_node->get_p2p_node_delay(input, output, DTM_NONE, node_enum0, node_enum1);
    // The illegal marker means the arc is missing. Adding to it would give a number that no longer
    // compares equal to the marker and would pass for a real delay.
    TIS_ASSERT(base != DTM_ILLEGAL_DELAY);
    // The stored value is the sum, not the adder: an arc of 120 with an adder of -20 becomes 100.
    // Repeated calls therefore accumulate.
    if (m_dtm_node->set_p2p_node_delay(base + adder, input, output, node_enum0, node_enum1))
        return;
    // Reached only when the set call answered false; if the arc cannot be added either, the
    // assertion reports it.
    TIS_ASSERT(m_dtm_node->add_p2p_node_delay(base + adder, input, output, DTM_NONE, node_enum0, node_enum1));
}

template <class IN, class OUT>
void replace_arc(DTM_NODE* node, int delay, IN input, OUT output, DTM_NODE_ENUM node_enum0, DTM_NODE_ENUM node_enum1)
{
    // An illegal delay means there is no replacement, so an existing arc keeps its value. This
    // test comes before the node assertion, which lets a util without a node pass an illegal
    // delay.
    if (delay == DTM_ILLEGAL_DELAY)
        return;
    TIS_ASSERT(node != 0);
    // Here the arc need not exist, unlike in add_offset_to_arc: it is overwritten if the set call
    // accepts it and created otherwise. The old delay plays no part in the new one.
    if (!node->set_p2p_node_delay(delay, input, output, DTM_NONE, node_enum0, node_enum1))
        node->add_p2p_node_delay(delay, input, output, DTM_NONE, node_enum0, node_enum1);
}
}  // namespace

void TIS_UTIL::add_offset(int adder, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                          DTM_NODE_ENUM node_enum1)
{
    add_offset_to_arc(m_dtm_node, adder, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::add_offset(int adder, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                          DTM_NODE_ENUM node_enum1)
{
    add_offset_to_arc(m_dtm_node, adder, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::add_offset(int adder, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                          DTM_NODE_ENUM node_enum1)
{
    add_offset_to_arc(m_dtm_node, adder, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::add_offset(int adder, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_NODE_ENUM node_enum0,
                          DTM_NODE_ENUM node_enum1)
{
    add_offset_to_arc(m_dtm_node, adder, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::replace_p2p_delay(int delay, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                 DTM_NODE_ENUM node_enum0, DTM_NODE_ENUM node_enum1)
{
    replace_arc(m_dtm_node, delay, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::replace_p2p_delay(int delay, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                 DTM_NODE_ENUM node_enum0, DTM_NODE_ENUM node_enum1)
{
    replace_arc(m_dtm_node, delay, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::replace_p2p_delay(int delay, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output,
                                 DTM_NODE_ENUM node_enum0, DTM_NODE_ENUM node_enum1)
{
    replace_arc(m_dtm_node, delay, input, output, node_enum0, node_enum1);
}

void TIS_UTIL::replace_p2p_delay(int delay, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output,
                                 DTM_NODE_ENUM node_enum0, DTM_NODE_ENUM node_enum1)
{
    replace_arc(m_dtm_node, delay, input, output, node_enum0, node_enum1);
}

// --- TIS_UTIL_WITH_DELAY_CHAIN_INFO ----------------------------------------------------------

TIS_UTIL_WITH_DELAY_CHAIN_INFO::TIS_UTIL_WITH_DELAY_CHAIN_INFO() : TIS_UTIL() {}

TIS_UTIL_WITH_DELAY_CHAIN_INFO::TIS_UTIL_WITH_DELAY_CHAIN_INFO(int index, TIS_MANAGER_IMPL* manager, unsigned key)
    : TIS_UTIL(index, manager, key)
{
}

TIS_UTIL_WITH_DELAY_CHAIN_INFO::TIS_UTIL_WITH_DELAY_CHAIN_INFO(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager,
                                                               unsigned key)
    : TIS_UTIL(node, index, manager, key)
{
}

TIS_UTIL_WITH_DELAY_CHAIN_INFO::~TIS_UTIL_WITH_DELAY_CHAIN_INFO() = default;



void TIS_UTIL_WITH_DELAY_CHAIN_INFO::set_delay_chain_setting(CGA_UINT_DATA_ENUM chain, int value)
{
    // Creates the entry or overwrites the earlier value, so the last call for a chain wins.
    m_delay_chain_delay_settings[chain] = value;
}

// Answers -1 for a chain that was never set, which cannot be told from a chain set to -1.
// util_delay_chains_equals relies on this and treats the two as equal.
int TIS_UTIL_WITH_DELAY_CHAIN_INFO::get_delay_chain_setting(CGA_UINT_DATA_ENUM chain) const
{
    const auto it = m_delay_chain_delay_settings.find(chain);
    return it != m_delay_chain_delay_settings.end() ? it->second : -1;
}

bool TIS_UTIL_WITH_DELAY_CHAIN_INFO::util_delay_chains_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // The cast is unchecked: the caller must pass a util that really derives from this class.
    const auto* other = static_cast<const TIS_UTIL_WITH_DELAY_CHAIN_INFO*>(util);
    // Both ways round: a chain that only one util holds must read -1 in it.
    for (const auto& [chain, value] : m_delay_chain_delay_settings)
    {
        if (other->get_delay_chain_setting(chain) != value)
            return false;
    }
    // With chain X at 3 here, and X at 3 and Y at 2 in the other util, the first loop finds no
    // difference; this one reads -1 for Y here, compares it with 2 and answers false.
    for (const auto& [chain, value] : other->m_delay_chain_delay_settings)
    {
        if (get_delay_chain_setting(chain) != value)
            return false;
    }
    return true;
}

// Takes one setting as three words: DELAYCHAIN, the name of the chain and a decimal value. Further
// words are ignored, and report and node are only checked for null. Each rejected vector gives a
// debug line and false, with the stored settings unchanged.
bool TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(DTM_TCL_REPORT* report,
                                                     const std::vector<std::string*>* str_vector, DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    const std::vector<std::string*>& words = *str_vector;
    if (words.empty() || words[0] == nullptr)
    {
        tis_debug_printf("Wrong vector size");
        return false;
    }
    // Compares the first ten characters only, so a longer word with this start is accepted; a
    // shorter word differs and is rejected.
    if (words[0]->compare(0, 10, "DELAYCHAIN") != 0)
    {
        tis_debug_printf("First string should be DELAYCHAIN but it is %s", words[0]->c_str());
        return false;
    }
    if (words.size() < 3 || words[1] == nullptr || words[2] == nullptr)
    {
        tis_debug_printf("Wrong DELAYCHAIN vector size");
        return false;
    }
    // The name is checked before it is converted below, so an unknown name never becomes a key of
    // the settings.
    if (!astr_exists_cga_uint_data_enum_by_string(words[1]->c_str()))
    {
        tis_debug_printf("No such enum: %s", words[1]->c_str());
        return false;
    }
    int value = 0;
    if (!tis_read_decimal_word(words[2]->c_str(), &value))
    {
        tis_debug_printf("Value out of range: %s", words[2]->c_str());
        return false;
    }
    set_delay_chain_setting(astr_get_cga_uint_data_enum_by_string(words[1]->c_str()), value);
    tis_debug_printf("setting %s to %d", words[1]->c_str(), value);
    return true;
}

void TIS_UTIL_WITH_DELAY_CHAIN_INFO::dump_delay_chain_info(std::ostream& out)
{
    out << "\tDelay Chain Settings:\n";
    for (const auto& [chain, value] : m_delay_chain_delay_settings)
        out << "\t\t" << astr_get_debug_string(chain) << ": " << value << "\n";
}

// --- TIS_UTIL_WITH_IO_TYPE -------------------------------------------------------------------

TIS_UTIL_WITH_IO_TYPE::TIS_UTIL_WITH_IO_TYPE() : TIS_UTIL(), m_dtm_io_type(DTM_NODE_NONE) {}

// The type stays DTM_NODE_NONE until push_string_set reads a SIDE entry.
TIS_UTIL_WITH_IO_TYPE::TIS_UTIL_WITH_IO_TYPE(int index, TIS_MANAGER_IMPL* manager, unsigned key)
    : TIS_UTIL(index, manager, key), m_dtm_io_type(DTM_NODE_NONE)
{
}

TIS_UTIL_WITH_IO_TYPE::TIS_UTIL_WITH_IO_TYPE(DTM_NODE* node, int index, TIS_MANAGER_IMPL* manager, unsigned key)
    : TIS_UTIL(node, index, manager, key), m_dtm_io_type(DTM_NODE_NONE)
{
}

TIS_UTIL_WITH_IO_TYPE::~TIS_UTIL_WITH_IO_TYPE() = default;



bool TIS_UTIL_WITH_IO_TYPE::util_io_type_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // As with the delay chains, the cast trusts the caller to pass a util of this class. Two utils
    // whose type was never set compare equal.
    return static_cast<const TIS_UTIL_WITH_IO_TYPE*>(util)->m_dtm_io_type == m_dtm_io_type;
}

// Takes two words, SIDE and the name of a node enum, and ignores the rest. A vector rejected by
// the checks leaves the type as it was.
bool TIS_UTIL_WITH_IO_TYPE::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    const std::vector<std::string*>& words = *str_vector;
    if (words.empty() || words[0] == nullptr)
    {
        tis_debug_printf("Wrong vector size");
        return false;
    }
    // A prefix test on four characters, as for DELAYCHAIN.
    if (words[0]->compare(0, 4, "SIDE") != 0)
    {
        tis_debug_printf("First string should be SIDE but it is %s", words[0]->c_str());
        return false;
    }
    if (words.size() < 2 || words[1] == nullptr)
    {
        tis_debug_printf("Wrong SIDE argument");
        return false;
    }
    m_dtm_io_type = DTM_STRING::get_dtm_node_enum(words[1]->c_str());
    return true;
}

void TIS_UTIL_WITH_IO_TYPE::dump_io_type(std::ostream& out)
{
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
}

// --- TIS_DEVICE ------------------------------------------------------------------------------

TIS_DEVICE::~TIS_DEVICE() = default;



void* TIS_DEVICE::pdb_this_ptr() const
{
    return const_cast<TIS_DEVICE*>(this);
}

// The base device holds no utils to print, so both dumps write nothing unless overridden.
void TIS_DEVICE::dump_tis_utils(std::ostream&) {}

void TIS_DEVICE::dump_hash_tis_utils(std::ostream&) {}
