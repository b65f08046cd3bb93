// The programming-algorithm library: scripted answers, real text.  A JAM object writes an
// IRSCAN of its device's bypass instruction and a DRSCAN of its data register; an SVF object
// writes the frequency and one SIR and SDR over the whole chain.
#include "pgmalgo.h"
#include "widmorel_test.h"

#include <cstring>

namespace {

// What the library answers from: the widmorel_test_ functions fill it, and the PGMALGO calls read
// it and log created keys in it.
struct SCRIPT
{
    std::map<std::string, std::vector<WIDMOREL_TEST_OPERATION>> keys;  // by prefix
    std::map<int, std::pair<unsigned long, std::uint32_t>> devices;    // by family
    std::vector<unsigned char> emulation;
    WIDMOREL_TEST_HOOK hook = nullptr;
    std::vector<std::string> created;
};

// Built at the first call and shared by the whole process. Pointers into it last only until the
// entry they point to is replaced or the script is reset.
SCRIPT& script()
{
    static SCRIPT s;
    return s;
}

// The key must equal prefix plus action exactly: prefix "X:JTAG:" (7 characters) and action
// "ERASE" (5) match only that 12-character key. A prefix that fits without a matching action does
// not end the search, as another prefix may fit too.
const WIDMOREL_TEST_OPERATION* find_operation(const std::string& key)
{
    for (const auto& [prefix, ops] : script().keys)
    {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        for (const auto& op : ops)
        {
            if (key.size() == prefix.size() + op.action.size() && key.compare(prefix.size(), std::string::npos, op.action) == 0)
                return &op;
        }
    }
    return nullptr;
}

// `n` bits of one value as "$" hex digits, ceil(n / 4) of them.
std::string hex_digits(unsigned long n, bool ones)
{
    // Rounds up to whole digits: 10 bits give (10 + 3) / 4 = 3 digits, 0 bits an empty string.
    return std::string((n + 3) / 4, ones ? 'F' : '0');
}

// An algorithm object that works from its own copy of the scripted operation, so scripting the
// prefix again does not affect it. The chain and the stream are borrowed and must live until
// generate has run.
class SCRIPTED_ALGO final : public PGMALGO
{
public:
    SCRIPTED_ALGO(const WIDMOREL_TEST_OPERATION& op, std::string key, std::vector<PGMALGO_ELEMENT*>* chain,
                  unsigned long index, PGMALGO_API_TYPE api, long value, std::ostream* out)
        : m_op(op), m_chain(chain), m_index(index), m_api(api), m_value(value), m_out(out)
    {
        m_object_name = key;
        m_object_jstr = PGMALGO_DYN_JSTR::get_instance().register_jstr(key, false, false);
        m_action_name = op.action;
    }

    bool generate() override
    {
        // Checked before the hook and before any output, so a refused run leaves the stream
        // untouched.
        if (m_op.fail_generate || m_out == nullptr || m_chain == nullptr || m_index >= m_chain->size())
            return false;
        PGMALGO_ELEMENT* element = (*m_chain)[m_index];
        // The hook runs before the lengths are read, so what it changes in the chain's elements
        // shows in the text.
        if (script().hook != nullptr)
            script().hook(m_chain, m_op.apis, element);
        if (m_api == PGMALGO_API_JAM)
        {
            // A length of 0 becomes 1, so each scan has at least one bit and one digit. With 10
            // instruction bits and no data length the text is "IRSCAN 10, $FFF;" and "DRSCAN 1,
            // $0;".
            const unsigned long ir = element->m_jtag_info.m_ir_length ? element->m_jtag_info.m_ir_length : 1;
            const unsigned long dr = element->get_n_dr_bits() ? element->get_n_dr_bits() : 1;
            *m_out << "IRSCAN " << ir << ", $" << hex_digits(ir, true) << ";\n"
                   << "DRSCAN " << dr << ", $" << hex_digits(dr, false) << ";\n";
        }
        else
        {
            // All instruction registers are summed, but only this element adds its full data
            // length; the others count one bit each, the length of a JTAG bypass register. With
            // instruction lengths 10 and 4 and a 32-bit data register here, SIR is 14 bits (FFFF)
            // and SDR 33 bits (nine zeros).
            unsigned long ir = 0;
            unsigned long dr = 0;
            for (const PGMALGO_ELEMENT* e : *m_chain)
            {
                ir += e->m_jtag_info.m_ir_length;
                dr += e == element ? (e->get_n_dr_bits() ? e->get_n_dr_bits() : 1) : 1;
            }
            *m_out << "FREQUENCY " << m_value << " HZ;\n"
                   << "SIR " << ir << " TDI (" << hex_digits(ir, true) << ");\n"
                   << "SDR " << dr << " TDI (" << hex_digits(dr, false) << ");\n";
        }
        // Also false when the stream had already failed before this call.
        return m_out->good();
    }

private:
    WIDMOREL_TEST_OPERATION m_op;
    std::vector<PGMALGO_ELEMENT*>* m_chain;
    unsigned long m_index;
    PGMALGO_API_TYPE m_api;
    long m_value;
    std::ostream* m_out;
};

}  // namespace

// The list order is kept; `front` puts the new pair ahead of those added before.
void PGMALGO_JTAG_INFO::add_idcode(std::uint32_t idcode, std::uint32_t mask, bool front)
{
    if (front)
        m_idcodes.insert(m_idcodes.begin(), {idcode, mask});
    else
        m_idcodes.emplace_back(idcode, mask);
}

PGMALGO_ELEMENT::PGMALGO_ELEMENT(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, PGMALGO_JTAG_INFO info,
                                 unsigned long position, unsigned long, unsigned char*)
    : m_family(family), m_device(device), m_jtag_info(std::move(info)), m_position(static_cast<std::uint32_t>(position))
{
    // The device word is looked up once, here, so the family must be set up before its elements
    // are built; otherwise the word stays 0.
    const auto it = script().devices.find(static_cast<int>(family));
    if (it != script().devices.end())
        m_device_word = it->second.second;
}

PGMALGO_ELEMENT::~PGMALGO_ELEMENT() = default;

// Looked up at each call, unlike the device word, so a later widmorel_test_set_device changes the
// answer for existing elements. A family without an entry gives 0.
unsigned long PGMALGO_ELEMENT::get_n_dr_bits() const
{
    const auto it = script().devices.find(static_cast<int>(m_family));
    return it != script().devices.end() ? it->second.first : 0;
}

PGMALGO_INFO::~PGMALGO_INFO() = default;
PGMALGO::~PGMALGO() = default;

// The scripted prefix alone decides which keys are added and their engine type. An unknown prefix
// adds nothing, and a key already in the map gets the new type.
void PGMALGO::gen_operation_keys(unsigned, std::string prefix, PGMALGO_ENGINE_TYPE,
                                 std::map<std::string, PGMALGO_ENGINE_TYPE>* keys)
{
    const auto it = script().keys.find(prefix);
    if (it == script().keys.end() || keys == nullptr)
        return;
    PGMALGO_ENGINE_TYPE type = PGMALGO_ENGINE_SDM;
    for (int t = 0; t <= 3; ++t)
    {
        // The colons on both sides make the type name match only as a whole part: "X:QSPI:" gives
        // type 2. A prefix that names no type keeps SDM.
        if (prefix.find(":" + PGMALGO_STRING::get_engine_type_name(PGMALGO_ENGINE_TYPE(t)) + ":") != std::string::npos)
            type = PGMALGO_ENGINE_TYPE(t);
    }
    for (const auto& op : it->second)
        (*keys)[prefix + op.action] = type;
}

// An unknown key answers flags 0, so bit 31 is clear and it does not count as an operation that
// needs no bitstream.
PGMALGO_DB_INFO PGMALGO::get_algo_db_info(std::string key)
{
    PGMALGO_DB_INFO info;
    if (const WIDMOREL_TEST_OPERATION* op = find_operation(key))
        info.m_flags = op->db_flags;
    return info;
}

void PGMALGO::create_emu_bitstream(unsigned char** data, unsigned long* length)
{
    *data = nullptr;
    *length = 0;
    // Both results are cleared by now, so an empty emulation bitstream leaves null and 0.
    if (script().emulation.empty())
        return;
    *data = new unsigned char[script().emulation.size()];
    std::memcpy(*data, script().emulation.data(), script().emulation.size());
    *length = script().emulation.size();
}

PGMALGO* PGMALGO::create_algo_object(std::string key, std::vector<PGMALGO_ELEMENT*>* chain, unsigned long index,
                                     JSRV_CHAIN*, PGMALGO_ENGINE_TYPE, PGMALGO_API_TYPE api, void (*)(unsigned), bool*,
                                     long value, std::ostream* out)
{
    // Logged before the lookup, so keys that end in null are listed too. A JAM request for
    // "X:JTAG:ERASE" is logged as "1 X:JTAG:ERASE".
    script().created.push_back(std::to_string(int(api)) + " " + key);
    const WIDMOREL_TEST_OPERATION* op = find_operation(key);
    if (op == nullptr || op->fail_create)
        return nullptr;
    return new SCRIPTED_ALGO(*op, key, chain, index, api, value, out);
}

std::string PGMALGO_STRING::get_engine_type_name(PGMALGO_ENGINE_TYPE type)
{
    switch (type)
    {
    case PGMALGO_ENGINE_SDM:
        return "SDM";
    case PGMALGO_ENGINE_JTAG:
        return "JTAG";
    case PGMALGO_ENGINE_QSPI:
        return "QSPI";
    case PGMALGO_ENGINE_TEST:
        return "TEST";
    }
    return "UNKNOWN";
}

PGMALGO_DYN_JSTR& PGMALGO_DYN_JSTR::get_instance()
{
    static PGMALGO_DYN_JSTR instance;
    return instance;
}

void PGMALGO_DYN_JSTR::clear_jstr()
{
    m_names.clear();
}

// Registering a name again returns its first short name. Entries are only ever cleared all
// together, so the count plus one is unused: the third new name becomes "U3".
std::string PGMALGO_DYN_JSTR::register_jstr(std::string name, bool, bool)
{
    const auto it = m_names.find(name);
    if (it != m_names.end())
        return it->second;
    const std::string short_name = "U" + std::to_string(m_names.size() + 1);
    m_names.emplace(std::move(name), short_name);
    return short_name;
}

std::string PGMALGO_DYN_JSTR::find_jstr(std::string name, bool) const
{
    const auto it = m_names.find(name);
    return it != m_names.end() ? it->second : std::string();
}

// The short names live in their own object, so they are cleared separately; numbering starts again
// at "U1".
void widmorel_test_reset()
{
    script() = SCRIPT();
    PGMALGO_DYN_JSTR::get_instance().clear_jstr();
}

// Replaces the prefix's whole list rather than adding to it.
void widmorel_test_script_keys(const std::string& prefix, std::vector<WIDMOREL_TEST_OPERATION> ops)
{
    script().keys[prefix] = std::move(ops);
}

void widmorel_test_set_device(int family, unsigned long dr_bits, std::uint32_t device_word)
{
    script().devices[family] = {dr_bits, device_word};
}

void widmorel_test_set_emulation_bitstream(const std::vector<unsigned char>& bytes)
{
    script().emulation = bytes;
}

// Null turns the hook off; it is looked up when an object generates, not when it is created.
void widmorel_test_set_hook(WIDMOREL_TEST_HOOK hook)
{
    script().hook = hook;
}

// Returns a copy, which later create_algo_object calls do not extend.
std::vector<std::string> widmorel_test_created()
{
    return script().created;
}
