// Option-bit library: family descriptions and their lookups.
#include "npcf.h"
#include "npcf_data_file.h"
#include "npcf_names_auto.h"
#include "newholme_test.h"

#include "msg.h"

#include <cctype>
#include <mutex>

namespace {

// Builds and copies the tree of a family description and hands such descriptions out by name. Each
// level holds raw pointers that it deletes itself, and this helper replaces a level's list with
// new copies, whose own copy constructors go on down the tree. A look-up turns the name into an
// upper-case key, tries the registered descriptions and then the data file's, and copies what it
// finds while it holds s_mutex; the copy is then trimmed without the lock. Registered and file
// descriptions live in two separate static maps, both used only under that mutex.
template <class T>
void copy_owned(std::vector<T*>& to, const std::vector<T*>& from)
{
    // The old objects go first, so both lists must belong to different objects: with the same
    // vector on both sides the copies would be made from deleted objects. The assignment operators
    // rule this out by comparing addresses.
    for (T* p : to)
        delete p;
    // Emptied before anything is allocated, so that an exception below leaves no deleted pointers
    // for the owner's destructor to delete again.
    to.clear();
    // With the room reserved, push_back does not have to reallocate, so it cannot throw between
    // the new and the storing of the pointer.
    to.reserve(from.size());
    for (const T* p : from)
        to.push_back(new T(*p));
}

// Makes the map key. Registration and look-up both go through it, so "fam_b" and "FAM_B" name the
// same entry, while the description keeps its name as it was spelled.
std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 may be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Guards the registered descriptions and the data file's statics.
std::mutex s_mutex;
std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>>& families()
{
    // A local static is built on first use, so it does not depend on the initialisation order of
    // other source files.
    static std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>> s_families;
    return s_families;
}

// The descriptions of the device database's data file, read once for each path the database
// has; the caller holds s_mutex.
const NPCF_DEVICE_INFO* data_file_family(const std::string& key)
{
    static std::string s_path;
    static bool s_read = false;
    static std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>> s_data;
    const std::string path = newholme_data_file_path();
    // Only the last path is remembered. Going back to an earlier database reads its file again,
    // while a change to the file under the same path is not noticed.
    if (!s_read || path != s_path) {
        newholme_read_data_file(path, s_data);
        // Recorded whatever the reader returned: a corrupted file leaves an empty map, and later
        // look-ups with the same path miss without reading it or posting its error again.
        s_path = path;
        s_read = true;
    }
    const auto it = s_data.find(key);
    return it != s_data.end() ? it->second.get() : nullptr;
}

}  // namespace

NPCF_OB_DATA::NPCF_OB_DATA(NPCF_OB_DATA_TYPE type, unsigned data_length, unsigned bit_index, unsigned bit_offset)
    : m_type(type), m_data_length(data_length), m_bit_index(bit_index), m_bit_offset(bit_offset)
{
}

NPCF_DYN_DATA::NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE type, unsigned length, bool xflip)
    : m_type(type), m_length(length), m_xflip(xflip)
{
}

NPCF_DYN_DATA::~NPCF_DYN_DATA()
{
    for (NPCF_OB_DATA* p : m_ob_datas)
        delete p;
}

NPCF_DYN_DATA::NPCF_DYN_DATA(const NPCF_DYN_DATA& other)
    : m_type(other.m_type), m_length(other.m_length), m_xflip(other.m_xflip)
{
    copy_owned(m_ob_datas, other.m_ob_datas);
}

NPCF_DYN_DATA& NPCF_DYN_DATA::operator=(const NPCF_DYN_DATA& other)
{
    // Self-assignment must do nothing, as copy_owned would delete the very fields it is about to
    // copy.
    if (this != &other) {
        m_type = other.m_type;
        m_length = other.m_length;
        m_xflip = other.m_xflip;
        copy_owned(m_ob_datas, other.m_ob_datas);
    }
    return *this;
}

void NPCF_DYN_DATA::add_ob_data(const NPCF_OB_DATA& field)
{
    m_ob_datas.push_back(new NPCF_OB_DATA(field));
}

NPCF_BLOCK::NPCF_BLOCK(NPCF_BLOCK_TYPE type, unsigned length) : m_type(type), m_length(length) {}

NPCF_BLOCK::~NPCF_BLOCK()
{
    for (NPCF_DYN_DATA* p : m_dyn_datas)
        delete p;
}

NPCF_BLOCK::NPCF_BLOCK(const NPCF_BLOCK& other) : m_type(other.m_type), m_length(other.m_length)
{
    copy_owned(m_dyn_datas, other.m_dyn_datas);
}

NPCF_BLOCK& NPCF_BLOCK::operator=(const NPCF_BLOCK& other)
{
    if (this != &other) {
        m_type = other.m_type;
        m_length = other.m_length;
        copy_owned(m_dyn_datas, other.m_dyn_datas);
    }
    return *this;
}

void NPCF_BLOCK::add_dyn_data(const NPCF_DYN_DATA& group)
{
    m_dyn_datas.push_back(new NPCF_DYN_DATA(group));
}

NPCF_ARGUMENT::NPCF_ARGUMENT(NPCF_ARG_TYPE type, unsigned selector, std::vector<std::vector<std::uint32_t>> arrays)
    : m_type(type), m_selector(selector), m_arrays(std::move(arrays))
{
}

NPCF_DEVICE_INFO::NPCF_DEVICE_INFO(std::string family_pcf_name, unsigned cb_data_width)
    : m_name(std::move(family_pcf_name)), m_cb_data_width(cb_data_width)
{
}

NPCF_DEVICE_INFO::~NPCF_DEVICE_INFO()
{
    for (NPCF_BLOCK* p : m_blocks)
        delete p;
    for (NPCF_ARGUMENT* p : m_arguments)
        delete p;
}

NPCF_DEVICE_INFO::NPCF_DEVICE_INFO(const NPCF_DEVICE_INFO& other)
    : m_name(other.m_name), m_cb_data_width(other.m_cb_data_width), m_constants(other.m_constants)
{
    copy_owned(m_blocks, other.m_blocks);
    copy_owned(m_arguments, other.m_arguments);
}

NPCF_DEVICE_INFO& NPCF_DEVICE_INFO::operator=(const NPCF_DEVICE_INFO& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_cb_data_width = other.m_cb_data_width;
        m_constants = other.m_constants;
        copy_owned(m_blocks, other.m_blocks);
        copy_owned(m_arguments, other.m_arguments);
    }
    return *this;
}

unsigned NPCF_DEVICE_INFO::get_const_uint(NPCF_PARAMETER_TYPE parameter) const
{
    const auto it = m_constants.find(parameter);
    return it == m_constants.end() ? 0u : it->second;
}

bool NPCF_DEVICE_INFO::get_const_boolean(NPCF_PARAMETER_TYPE parameter) const
{
    return get_const_uint(parameter) != 0;
}

// A parameter at or beyond NPCF_PARAMETER_MAX is dropped silently. Storing 0 reads back the same
// as never setting the parameter.
void NPCF_DEVICE_INFO::set_const(NPCF_PARAMETER_TYPE parameter, unsigned value)
{
    if (parameter < NPCF_PARAMETER_MAX)
        m_constants[parameter] = value;
}

void NPCF_DEVICE_INFO::add_block(const NPCF_BLOCK& block)
{
    m_blocks.push_back(new NPCF_BLOCK(block));
}

void NPCF_DEVICE_INFO::add_argument(const NPCF_ARGUMENT& argument)
{
    m_arguments.push_back(new NPCF_ARGUMENT(argument));
}

void NPCF_DEVICE_INFO::clear_arguments()
{
    for (NPCF_ARGUMENT* p : m_arguments)
        delete p;
    // Without this the destructor would delete the same pointers again; the empty list also makes
    // get_argument_list give null.
    m_arguments.clear();
}

bool NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE type, unsigned value, std::string* name, void*)
{
    const char* const* table = nullptr;
    unsigned count = 0;
    // Each count must not exceed the length of its name table, since the range check below is the
    // only guard before the table is indexed.
    switch (type) {
    case NPCF_ENUM_TYPE_BLOCK: table = NPCF_BLOCK_NAMES; count = NPCF_BLOCK_MAX; break;
    case NPCF_ENUM_TYPE_PARAMETER: table = NPCF_PARAMETER_NAMES; count = NPCF_PARAMETER_MAX; break;
    case NPCF_ENUM_TYPE_DYN_DATA: table = NPCF_DYN_DATA_NAMES; count = NPCF_DYN_DATA_MAX; break;
    case NPCF_ENUM_TYPE_OB_DATA: table = NPCF_OB_DATA_NAMES; count = NPCF_OB_DATA_MAX; break;
    case NPCF_ENUM_TYPE_ARG: table = NPCF_ARG_TYPE_NAMES; count = NPCF_ARG_TYPE_MAX; break;
    default: return false;
    }
    // This false also ends the loop of the data file reader, which tries the values from 1 upwards
    // until one is refused.
    if (value >= count)
        return false;
    // A null `name` is allowed and turns the call into a plain range check.
    if (name != nullptr)
        *name = table[value];
    return true;
}

const NPCF_ARGUMENT* NPCF_MANAGER::search_argument_from_list(const std::vector<NPCF_ARGUMENT*>* list,
                                                             NPCF_ARG_TYPE type, unsigned selector)
{
    // Null is what get_argument_list gives for a device without arguments, so its result can be
    // passed straight in.
    if (list == nullptr)
        return nullptr;
    for (const NPCF_ARGUMENT* a : *list)
        if (a != nullptr && a->get_arg_type() == type && a->get_selector() == selector)
            return a;
    return nullptr;
}

bool NPCF_MANAGER::get_uint_arg_list(const NPCF_ARGUMENT* argument, std::vector<std::vector<std::uint32_t>>* arrays,
                                     unsigned* width)
{
    if (argument == nullptr || arrays == nullptr || width == nullptr || argument->get_arrays().empty())
        return false;
    const std::size_t w = argument->get_arrays().front().size();
    // All lengths are compared before either output is written, so a failure leaves both
    // untouched. {1,2} and {3,4} give width 2; {1,2} and {3} are refused.
    for (const auto& a : argument->get_arrays())
        if (a.size() != w)
            return false;
    *arrays = argument->get_arrays();
    *width = static_cast<unsigned>(w);
    return true;
}

NPCF_DEVICE_INFO* NPCF_DATA_SERVER::torvane_get_npcf_info(const std::string& family_pcf_name, bool report_missing,
                                                          bool skip_arguments, bool with_blocks)
{
    std::unique_ptr<NPCF_DEVICE_INFO> copy;
    {
        // The copy is made inside the lock because a registration, a clearing or a change of
        // database path in another thread could free the stored description. A registered family
        // is found without touching the data file.
        std::lock_guard<std::mutex> lock(s_mutex);
        const std::string key = upper(family_pcf_name);
        const auto it = families().find(key);
        if (it != families().end())
            copy = std::make_unique<NPCF_DEVICE_INFO>(*it->second);
        else if (const NPCF_DEVICE_INFO* stored = data_file_family(key))
            copy = std::make_unique<NPCF_DEVICE_INFO>(*stored);
    }
    if (!copy) {
        // Silences only the missing-family error; a corrupted data file posts its own error during
        // the look-up either way.
        if (report_missing) {
            MSG_E msg;
            msg.fill_args("No option-bit data for family %1!s!/ENEWHOLME_MISSING_FAMILY", family_pcf_name);
            msg.post();
        }
        return nullptr;
    }
    // Done before the blocks are dropped, so the rebuild below finds no arguments to carry over
    // when both are unwanted.
    if (skip_arguments)
        copy->clear_arguments();
    if (!with_blocks) {
        // A description has no call to remove blocks, so a new one is built from the name, the
        // width, the parameters and the remaining arguments. A new scalar or list member of the
        // class must be carried over here too.
        NPCF_DEVICE_INFO stripped(copy->get_name(), copy->get_cb_data_width());
        // Zero values are skipped, since an unset parameter reads as 0 anyway.
        for (unsigned p = 0; p < NPCF_PARAMETER_MAX; ++p)
            if (const unsigned v = copy->get_const_uint(static_cast<NPCF_PARAMETER_TYPE>(p)))
                stripped.set_const(static_cast<NPCF_PARAMETER_TYPE>(p), v);
        if (const auto* args = copy->get_argument_list())
            for (const NPCF_ARGUMENT* a : *args)
                stripped.add_argument(*a);
        *copy = stripped;
    }
    return copy.release();
}

void newholme_test_register_family(const NPCF_DEVICE_INFO& info)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Replacing an entry frees the old description; callers are not affected, as they hold copies
    // of their own.
    families()[upper(info.get_name())] = std::make_unique<NPCF_DEVICE_INFO>(info);
}

void newholme_test_clear_families()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Only registered descriptions go. Those read from the data file stay cached and become
    // visible again under the same names.
    families().clear();
}
