// The JSON device-programming description: read from a JSON text into bit-section
// descriptions of the packet container, and printed back as text.  The text is outside input:
// every value is checked for its type and for the range of the field it goes to, and every
// failure leaves as std::runtime_error.
#include "pgmio_pof2_sys.h"

#include "vessick_internal_error.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace
{
using JSON = nlohmann::json;

// Section numbers and their keys in the description.
const char* const SECTION_KEYS[] = {"OPTION", "OPTION", "CRAM", "IO_CSR", "ERAM", "AUX_CSR", "MAX_SECTION"};

// Holds the device name, version and an ordered list of section descriptions. It owns the
// descriptions through raw pointers: add_section puts them in, the destructor deletes them, and
// get_section_def lends them out.
class PGMIO_POF2_DEVPROG final : public PGMIO_IPOF2_DEVPROG
{
public:
    PGMIO_POF2_DEVPROG() : m_factory(pgmio_pof2_get_factory()) {}
    ~PGMIO_POF2_DEVPROG() override
    {
        for (PGMIO_IPOF2_BITSDEF* section : m_sections)
            delete section;
    }
    // A copy would share the raw pointers and delete the sections twice.
    PGMIO_POF2_DEVPROG(const PGMIO_POF2_DEVPROG&) = delete;
    PGMIO_POF2_DEVPROG& operator=(const PGMIO_POF2_DEVPROG&) = delete;

    const std::string& get_icd_device() const override { return m_icd_device; }
    const std::string& get_icd_version() const override { return m_icd_version; }
    int get_n_sections() const override { return static_cast<int>(m_sections.size()); }
    PGMIO_IPOF2_BITSDEF* get_section_def(int index) const override
    {
        // With two sections, indexes 0 and 1 are valid; -1 and 2 throw. The sign is tested before
        // the cast to an unsigned type.
        if (index < 0 || static_cast<std::size_t>(index) >= m_sections.size())
            throw std::out_of_range("invalid vector<T> subscript");
        return m_sections[static_cast<std::size_t>(index)];
    }

    void set_icd(std::string device, std::string version)
    {
        m_icd_device = std::move(device);
        m_icd_version = std::move(version);
    }
    // A new description, appended.
    PGMIO_IPOF2_BITSDEF* add_section()
    {
        // Owned by the unique_ptr until push_back has succeeded, because push_back can throw;
        // release then leaves the list as the sole owner.
        std::unique_ptr<PGMIO_IPOF2_BITSDEF> def(m_factory->create_bitsdef());
        m_sections.push_back(def.get());
        return def.release();
    }

private:
    std::string m_icd_device;
    std::string m_icd_version;
    std::vector<PGMIO_IPOF2_BITSDEF*> m_sections;
    // Fetched once at construction and not deleted here.
    PGMIO_IPOF2_FACTORY* m_factory;
};

// Being noreturn, it lets the helpers below end their failure branch with a plain call. It throws
// std::runtime_error rather than the language's std::bad_cast, to keep to the one error type
// promised to callers.
[[noreturn]] void bad_cast()
{
    throw std::runtime_error("Bad cast");
}

// Checks the type and returns the same reference, so calls can be nested. The reference is valid
// as long as the parsed root in parse_into lives.
const JSON& as_object(const JSON& value)
{
    if (!value.is_object())
        bad_cast();
    return value;
}

const JSON& as_array(const JSON& value)
{
    if (!value.is_array())
        bad_cast();
    return value;
}

// Looks up a required member. The type is tested first because find on a non-object just returns
// end(), which would be reported as a missing member instead of a bad cast.
const JSON& member(const JSON& object, const char* name)
{
    const auto it = as_object(object).find(name);
    if (it == object.end())
        throw std::runtime_error(std::string("Object member not found: ") + name);
    return *it;
}

// Numbers and other types are refused, not converted to text.
std::string as_string(const JSON& value)
{
    if (!value.is_string())
        bad_cast();
    return value.get<std::string>();
}

// A JSON number truncated toward zero, which must fit [low, high].
double as_whole_number(const JSON& value, double low, double high)
{
    if (!value.is_number())
        bad_cast();
    // 3.9 becomes 3 and -0.5 becomes zero, which passes a lower bound of 0. The range is tested
    // after truncation and before any integer cast, since casting an out-of-range double is
    // undefined. A double holds every 32-bit integer exactly.
    const double whole = std::trunc(value.get<double>());
    if (!std::isfinite(whole) || whole < low || whole > high)
        throw std::runtime_error("Number out of range");
    return whole;
}

std::uint32_t as_unsigned(const JSON& value)
{
    return static_cast<std::uint32_t>(as_whole_number(value, 0.0, 4294967295.0));
}

// A signed 32-bit number kept in an unsigned field.
std::uint32_t as_signed(const JSON& value)
{
    // The value passes through int32_t so that -1 is stored as 4294967295; casting a negative
    // double directly to an unsigned type would be undefined.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(as_whole_number(value, -2147483648.0, 2147483647.0)));
}

// Entries keep the order of the text, and repeated values stay.
PGMIO_POF2_SEGMENTS as_segments(const JSON& value)
{
    PGMIO_POF2_SEGMENTS out;
    for (const JSON& entry : as_array(value))
        out.push_back(as_signed(entry));
    return out;
}

// Takes 64 bits so that callers can form the product or sum without wrapping before it is tested
// against the 32-bit limit.
void check_bit_count(std::uint64_t n_bits)
{
    if (n_bits > 0xFFFFFFFFull)
        throw std::runtime_error("Section bit count out of range");
}

// Values are read and checked before add_section is called, so a bad value does not leave a
// half-filled section in the list.
void read_2D(PGMIO_POF2_DEVPROG& devprog, std::int32_t section, const JSON& value)
{
    const JSON& dimension = member(value, "dimension");
    const std::uint32_t data = as_unsigned(member(dimension, "data"));
    const std::uint32_t add = as_unsigned(member(dimension, "add"));
    // 65535 by 65537 gives 4294967295 and passes; 65536 by 65536 gives 4294967296 and is refused.
    // One factor is widened first, or the product would wrap to 0.
    check_bit_count(std::uint64_t(data) * add);
    PGMIO_POF2_SPARE_ROWS spare;
    const auto it = as_object(value).find("spare");
    // "spare" is optional; without it an empty set is stored. When present it must be an array of
    // objects that have both start and rows.
    if (it != value.end())
        for (const JSON& row : as_array(*it))
            spare.emplace(as_signed(member(row, "start")), as_signed(member(row, "rows")));
    PGMIO_IPOF2_BITSDEF* def = devprog.add_section();
    def->set_2D(section, data, add);
    def->set_spare_rows(section, spare);
}

void read_plain(PGMIO_POF2_DEVPROG& devprog, std::int32_t section, const JSON& value)
{
    const std::uint32_t n_bits = as_unsigned(member(value, "dimension"));
    devprog.add_section()->set_n_bits(section, n_bits);
}

// Needs two non-empty arrays, the segment sizes under "dimension" and their sequence under
// "order".
void read_segmented(PGMIO_POF2_DEVPROG& devprog, std::int32_t section, const JSON& value)
{
    const PGMIO_POF2_SEGMENTS sizes = as_segments(member(value, "dimension"));
    const PGMIO_POF2_SEGMENTS order = as_segments(member(value, "order"));
    if (sizes.empty())
        throw std::runtime_error("segment_sizes.size() > 0");
    if (order.empty())
        throw std::runtime_error("segment_order.size() > 0");
    std::uint64_t n_bits = 0;
    // Three segments of 2000000000 add to 6000000000 and are refused; a 32-bit sum would have
    // wrapped to 1705032704 and passed.
    for (const std::uint32_t size : sizes)
        n_bits += size;
    check_bit_count(n_bits);
    PGMIO_IPOF2_BITSDEF* def = devprog.add_section();
    def->set_segment_sizes(section, sizes);
    def->set_segment_order(section, order);
}

// Requires both icd members and a "sections" object, though that object may be empty. Keys it does
// not know are ignored.
void parse_into(PGMIO_POF2_DEVPROG& devprog, std::istream& in)
{
    const JSON root = JSON::parse(in);
    as_object(root);
    std::string device = as_string(member(root, "icd_device"));
    std::string version = as_string(member(root, "icd_version"));
    devprog.set_icd(std::move(device), std::move(version));
    const JSON& sections = as_object(member(root, "sections"));
    struct READ
    {
        const char* key;
        std::int32_t section;
        void (*read)(PGMIO_POF2_DEVPROG&, std::int32_t, const JSON&);
    };
    // This table, not the text, sets the order of the sections: a text listing ERAM before CRAM
    // still yields CRAM at index 0. Keys that are absent are skipped, so later indexes move down.
    static const READ order[] = {{"CRAM", PGMIO_IPOF2_BITSDESC::CRAM, read_2D},
                                 {"ERAM", PGMIO_IPOF2_BITSDESC::ERAM, read_2D},
                                 {"OPTION", PGMIO_IPOF2_BITSDESC::OPTIONS, read_plain},
                                 {"IO_CSR", PGMIO_IPOF2_BITSDESC::CFF, read_segmented},
                                 {"AUX_CSR", PGMIO_IPOF2_BITSDESC::MCU, read_segmented}};
    for (const READ& r : order)
    {
        const auto it = sections.find(r.key);
        if (it != sections.end())
            r.read(devprog, r.section, *it);
    }
}

// Elements are taken as unsigned 32-bit numbers, so a stored -1 prints as 4294967295. An empty
// list prints nothing.
template <typename LIST>
void print_list(std::ostream& out, const LIST& values)
{
    bool first = true;
    for (const std::uint32_t value : values)
    {
        if (!first)
            out << ",";
        out << value;
        first = false;
    }
}
}  // namespace

// Returns a new object that the caller must delete. If parsing throws, the unique_ptr frees the
// partly filled description.
PGMIO_IPOF2_DEVPROG* pgmio_devprog_parse(std::istream& in)
{
    auto devprog = std::make_unique<PGMIO_POF2_DEVPROG>();
    try
    {
        // Errors thrown by the helpers are already std::runtime_error and pass the handler below
        // untouched.
        parse_into(*devprog, in);
    }
    catch (const nlohmann::json::exception& e)
    {
        // The JSON library's errors do not derive from std::runtime_error.
        throw std::runtime_error(e.what());
    }
    return devprog.release();
}

// Prints sections in list order with unquoted keys, so the result is not JSON and
// pgmio_devprog_parse would reject it.
std::ostream& operator<<(std::ostream& out, const PGMIO_IPOF2_DEVPROG& devprog)
{
    out << "{\n";
    out << "   icd_device : " << devprog.get_icd_device() << ",\n";
    out << "   icd_version : " << devprog.get_icd_version() << ",\n";
    out << "   sections : {\n";
    for (int i = 0; i < devprog.get_n_sections(); ++i)
    {
        const PGMIO_IPOF2_BITSDEF& def = *devprog.get_section_def(i);
        const std::int32_t section = def.get_section();
        // Guards the index into SECTION_KEYS on the next line.
        PGMIO_ASSERT(section >= 0 && section <= PGMIO_IPOF2_BITSDESC::MAX_SECTION);
        out << "       " << SECTION_KEYS[section] << " :  ";
        // The form is chosen by what the section holds: two dimensions first, then a non-empty
        // segment list, else a plain bit count.
        if (def.has_2D())
        {
            out << "{ type : data_add, dimension : { data : " << def.get_num_data_bits()
                << ", add : " << def.get_num_add_bits() << "}, spare : [";
            bool first = true;
            for (const auto& [start, rows] : def.get_spare_rows())
            {
                out << (first ? "" : ",") << "{ start : " << start << ", rows : " << rows << " }";
                first = false;
            }
            out << "] },\n";
        }
        else if (!def.get_segment_sizes().empty())
        {
            out << "{ type : segment_offset, dimension : [";
            print_list(out, def.get_segment_sizes());
            out << "], \norder : [";
            print_list(out, def.get_segment_order());
            out << "] }\n";
        }
        else
            out << "{ type : offset, dimension : " << def.get_n_bits() << " },\n";
    }
    out << "      }\n";
    out << "}\n";
    return out;
}
