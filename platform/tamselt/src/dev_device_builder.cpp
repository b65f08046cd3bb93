/*
 * Assembles a device step by step and hands out finished copies of it. The builder owns one
 * unfinished DEV_DEVICE; its methods check their arguments and then write through
 * DEV_DEVICE_EDITOR. A section has to be created before anything is set in it, pins and die sites
 * have to be added before their items, while pads come into being on first use. build copies the
 * device and indexes its pads; install compares the data with the part catalogue first and then
 * gives such a copy to the device store.
 */
#include "dev_device_builder.h"
#include "dev_test.h"

#include "dev_device_editor.h"
#include "dev_device_store.h"
#include "dev_part_manager.h"
#include "msg.h"

namespace
{

constexpr const char* DEV_TAG = "TAMSELT";
// Highest accepted pad id, 1048575. The pad list is as long as its highest id plus one, so this
// bound keeps one stray id from allocating a huge list.
constexpr int MAX_PAD_ID = (1 << 20) - 1;

// Reports a failed condition as an internal error. The callers go on to use the checked pointer or
// index without another test, so they depend on the report not returning to them.
void check(bool condition, const char* text, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(text, DEV_TAG, __FILE__, line);
}

// A macro, so that the report carries the text of the condition and the line of the caller. The
// condition is evaluated exactly once in every build; some checks below do their work inside it,
// so it must not be compiled out.
#define DEV_TEST_CHECK(condition) check((condition), #condition, __LINE__)

}  // namespace

// Starts with a device without sections: until the matching create call, every section getter
// answers null and the checks in the setters fail.
DEV_DEVICE_BUILDER::DEV_DEVICE_BUILDER() : m_device(DEV_DEVICE_EDITOR::create_device()) {}

DEV_DEVICE_BUILDER::~DEV_DEVICE_BUILDER() = default;

// A second call replaces the section, so items and elements set before it are lost. The same holds
// for the other create methods. The device and part given here are what install compares with the
// catalogue.
void DEV_DEVICE_BUILDER::create_basic_info(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, int part)
{
    DEV_DEVICE_EDITOR::create_basic_info(m_device.get(), family, device, part);
}

void DEV_DEVICE_BUILDER::create_pad_info()
{
    DEV_DEVICE_EDITOR::create_pad_info(m_device.get());
}

// The package kind is fixed here and has no setter; install requires it to agree with the
// catalogue for a catalogue part.
void DEV_DEVICE_BUILDER::create_pkg_info(DEV_PKG_ENUM package)
{
    DEV_DEVICE_EDITOR::create_pkg_info(m_device.get(), package);
}

void DEV_DEVICE_BUILDER::create_migration_info()
{
    DEV_DEVICE_EDITOR::create_migration_info(m_device.get());
}

// The setters share this pattern: section present, item inside its enumeration, then the write.
// The range check matters because the record grows to whatever index it is given and does not test
// it.
void DEV_DEVICE_BUILDER::set_basic_int(DEV_BASIC_INFO_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_basic_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_BASIC_INFO_INT_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_basic_info()).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_basic_bool(DEV_BASIC_INFO_BOOL_DATA_ENUM item, bool value)
{
    DEV_TEST_CHECK(m_device->get_basic_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_BASIC_INFO_BOOL_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_basic_info()).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_basic_string(DEV_BASIC_INFO_STRING_DATA_ENUM item, const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_basic_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_BASIC_INFO_STRING_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_basic_info()).set_string(item, value);
}

// Sets an item of the pad information as a whole; items of a single pad go through set_pad_int and
// its siblings.
void DEV_DEVICE_BUILDER::set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_pad_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_INFO_INT_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_pad_info_bool(DEV_PAD_INFO_BOOL_DATA_ENUM item, bool value)
{
    DEV_TEST_CHECK(m_device->get_pad_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_INFO_BOOL_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_pad_info_string(DEV_PAD_INFO_STRING_DATA_ENUM item, const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_pad_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_INFO_STRING_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()).set_string(item, value);
}

// Adding a pad that exists changes nothing, which is why the pad setters can call this every time.
// Ids need not be consecutive; skipped ones remain empty slots.
void DEV_DEVICE_BUILDER::add_pad(int pad_id)
{
    DEV_TEST_CHECK(m_device->get_pad_info() != nullptr);
    DEV_TEST_CHECK(pad_id >= 0 && pad_id <= MAX_PAD_ID);
    DEV_DEVICE_EDITOR::get_or_add_pad(m_device->get_pad_info(), pad_id);
}

// add_pad comes first, both to check the section and id and to make sure get_pad below finds a
// pad, not null.
void DEV_DEVICE_BUILDER::set_pad_int(int pad_id, DEV_PAD_INT_DATA_ENUM item, int value)
{
    add_pad(pad_id);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_INT_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_pad_bool(int pad_id, DEV_PAD_BOOL_DATA_ENUM item, bool value)
{
    add_pad(pad_id);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_BOOL_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_pad_string(int pad_id, DEV_PAD_STRING_DATA_ENUM item, const std::string& value)
{
    add_pad(pad_id);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PAD_STRING_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).set_string(item, value);
}

// Makes an item unset again, for instance to take back one value of an otherwise complete pad. The
// pad is created if it was not there. No item check is needed, as the record ignores items beyond
// what it stores.
void DEV_DEVICE_BUILDER::clear_pad_int(int pad_id, DEV_PAD_INT_DATA_ENUM item)
{
    add_pad(pad_id);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).clear_int(item);
}

void DEV_DEVICE_BUILDER::clear_pad_bool(int pad_id, DEV_PAD_BOOL_DATA_ENUM item)
{
    add_pad(pad_id);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).clear_bool(item);
}

void DEV_DEVICE_BUILDER::clear_pad_string(int pad_id, DEV_PAD_STRING_DATA_ENUM item)
{
    add_pad(pad_id);
    DEV_DEVICE_EDITOR::data(m_device->get_pad_info()->get_pad(pad_id)).clear_string(item);
}

// Pads are stored by id as given; they need not have been added yet, and an empty list makes a pin
// without pads. The result is the pin number that the pin setters expect.
int DEV_DEVICE_BUILDER::add_pin(const std::vector<int>& pad_ids)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    return DEV_DEVICE_EDITOR::add_pin(m_device->get_pkg_info(), pad_ids);
}

// Adds the pin through the other overload, then stores the name as an ordinary string item, so a
// later set_pin_string with DEV_PIN_STRING_NAME replaces it.
int DEV_DEVICE_BUILDER::add_pin(const std::string& name, const std::vector<int>& pad_ids)
{
    const int pin = add_pin(pad_ids);
    set_pin_string(pin, DEV_PIN_STRING_NAME, name);
    return pin;
}

// Unlike pads, pins are not created on demand: the number must come from an earlier add_pin. With
// 3 pins added, 0 to 2 are accepted.
void DEV_DEVICE_BUILDER::set_pin_int(int pin, DEV_PIN_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(pin >= 0 && pin < m_device->get_pkg_info()->get_number_of_pins());
    DEV_TEST_CHECK(item >= 0 && item < DEV_PIN_INT_MAX);
    DEV_DEVICE_EDITOR::pin_data(m_device->get_pkg_info(), pin).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_pin_bool(int pin, DEV_PIN_BOOL_DATA_ENUM item, bool value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(pin >= 0 && pin < m_device->get_pkg_info()->get_number_of_pins());
    DEV_TEST_CHECK(item >= 0 && item < DEV_PIN_BOOL_MAX);
    DEV_DEVICE_EDITOR::pin_data(m_device->get_pkg_info(), pin).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_pin_string(int pin, DEV_PIN_STRING_DATA_ENUM item, const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(pin >= 0 && pin < m_device->get_pkg_info()->get_number_of_pins());
    DEV_TEST_CHECK(item >= 0 && item < DEV_PIN_STRING_MAX);
    DEV_DEVICE_EDITOR::pin_data(m_device->get_pkg_info(), pin).set_string(item, value);
}

// Items of the package as a whole, kept in a record apart from those of the pins. The number of
// pins is not among them: it follows from the add_pin calls.
void DEV_DEVICE_BUILDER::set_pkg_int(DEV_PKG_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PKG_INT_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pkg_info()).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_pkg_bool(DEV_PKG_BOOL_DATA_ENUM item, bool value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PKG_BOOL_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pkg_info()).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_pkg_string(DEV_PKG_STRING_DATA_ENUM item, const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_PKG_STRING_MAX);
    DEV_DEVICE_EDITOR::data(m_device->get_pkg_info()).set_string(item, value);
}

// The part is not compared with the catalogue here, and install does not look at this list either.
void DEV_DEVICE_BUILDER::add_migratable_part(int part)
{
    DEV_TEST_CHECK(m_device->get_migration_info() != nullptr);
    DEV_DEVICE_EDITOR::add_migratable_part(m_device->get_migration_info(), part);
}

// Elements belong to the basic information, so this works without die information; adding one
// twice is harmless.
void DEV_DEVICE_BUILDER::add_element(DEV_ELEMENT_ENUM element)
{
    DEV_TEST_CHECK(m_device->get_basic_info() != nullptr);
    DEV_DEVICE_EDITOR::add_element(m_device->get_basic_info(), element);
}

void DEV_DEVICE_BUILDER::create_die_info()
{
    DEV_DEVICE_EDITOR::create_die_info(m_device.get());
}

// Needs create_die_info first. A gid used before is redefined with the new element, name and
// location, not added a second time.
void DEV_DEVICE_BUILDER::add_die_site(unsigned gid, DEV_ELEMENT_ENUM element, const std::string& name,
                                           std::initializer_list<std::pair<DEV_LOCATION_ENUM, int>> components)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_LOCATION location;
    // The set_data call inside the check is what fills the location; a component or value it
    // refuses is reported as a broken call.
    for (const auto& [component, value] : components)
        DEV_TEST_CHECK(location.set_data(component, value));
    DEV_DEVICE_EDITOR::set_die_site(m_device->get_die_info(), gid, element, name, location);
}

// The last check performs the write. As the item range has been tested by then, a false there
// means that no site was added at this gid.
void DEV_DEVICE_BUILDER::set_die_int(unsigned gid, DEV_DIE_INFO_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_DIE_INFO_INT_MAX);
    DEV_TEST_CHECK(DEV_DEVICE_EDITOR::set_die_int(m_device->get_die_info(), gid, item, value));
}

// The `false` argument selects the string items of the site; set_die_location_name passes `true`
// to reach the names kept per level. Both need the site to exist.
void DEV_DEVICE_BUILDER::set_die_string(unsigned gid, DEV_DIE_INFO_STRING_DATA_ENUM item,
                                             const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_DIE_INFO_STRING_MAX);
    DEV_TEST_CHECK(DEV_DEVICE_EDITOR::set_die_text(m_device->get_die_info(), gid, false, item, value));
}

void DEV_DEVICE_BUILDER::set_die_location_name(unsigned gid, DEV_LOCATION_NAME_LEVEL level,
                                                    const std::string& name)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(level >= 0 && level < DEV_LOCATION_NAME_LEVEL_MAX);
    DEV_TEST_CHECK(DEV_DEVICE_EDITOR::set_die_text(m_device->get_die_info(), gid, true, level, name));
}

// The description is created with its first item, so neither a die site nor add_element is needed
// for that element beforehand.
void DEV_DEVICE_BUILDER::set_element_desc_int(DEV_ELEMENT_ENUM element, DEV_ELEMENT_DESC_INT_DATA_ENUM item,
                                                   int value)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_ELEMENT_DESC_INT_MAX);
    DEV_DEVICE_EDITOR::element_desc_data(m_device->get_die_info(), element).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_element_desc_bool(DEV_ELEMENT_ENUM element, DEV_ELEMENT_DESC_BOOL_DATA_ENUM item,
                                                    bool value)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_ELEMENT_DESC_BOOL_MAX);
    DEV_DEVICE_EDITOR::element_desc_data(m_device->get_die_info(), element).set_bool(item, value);
}

void DEV_DEVICE_BUILDER::set_element_desc_string(DEV_ELEMENT_ENUM element,
                                                      DEV_ELEMENT_DESC_STRING_DATA_ENUM item,
                                                      const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_die_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_ELEMENT_DESC_STRING_MAX);
    DEV_DEVICE_EDITOR::element_desc_data(m_device->get_die_info(), element).set_string(item, value);
}

void DEV_DEVICE_BUILDER::create_routing_switch_info()
{
    DEV_DEVICE_EDITOR::create_routing_switch_info(m_device.get());
}

// The switch number is checked as well as the item, since it is used directly to index the table
// of switches.
void DEV_DEVICE_BUILDER::set_routing_switch_string(DEV_ROUTING_SWITCH_ENUM routing_switch,
                                                        DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item,
                                                        const std::string& value)
{
    DEV_TEST_CHECK(m_device->get_routing_switch_info() != nullptr);
    DEV_TEST_CHECK(routing_switch >= 0 && routing_switch < DEV_ROUTING_SWITCH_END);
    DEV_TEST_CHECK(item >= 0 && item < DEV_ROUTING_SWITCH_DESC_STRING_MAX);
    DEV_DEVICE_EDITOR::set_routing_switch_string(m_device->get_routing_switch_info(), routing_switch, item, value);
}

// Sets the default for the whole device. Values for one pad go through set_pad_io_standard_int,
// and the two are stored and looked up independently: neither query falls back on the other.
void DEV_DEVICE_BUILDER::set_default_io_standard_int(DEV_IO_STANDARD_ENUM standard,
                                                          DEV_IO_STANDARD_DESC_INT_DATA_ENUM item, int value)
{
    DEV_TEST_CHECK(m_device->get_pad_info() != nullptr);
    DEV_TEST_CHECK(item >= 0 && item < DEV_IO_STANDARD_DESC_INT_MAX);
    DEV_DEVICE_EDITOR::default_io_standard_desc_data(m_device->get_pad_info(), standard).set_int(item, value);
}

// Creates the pad if necessary, then the description of this standard on it; later items of the
// same standard go into the same description.
void DEV_DEVICE_BUILDER::set_pad_io_standard_int(int pad_id, DEV_IO_STANDARD_ENUM standard,
                                                      DEV_IO_STANDARD_DESC_INT_DATA_ENUM item, int value)
{
    add_pad(pad_id);
    DEV_TEST_CHECK(item >= 0 && item < DEV_IO_STANDARD_DESC_INT_MAX);
    DEV_DEVICE_EDITOR::io_standard_desc_data(m_device->get_pad_info()->get_pad(pad_id), standard).set_int(item, value);
}

void DEV_DEVICE_BUILDER::set_pad_io_standard_bool(int pad_id, DEV_IO_STANDARD_ENUM standard,
                                                       DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item, bool value)
{
    add_pad(pad_id);
    DEV_TEST_CHECK(item >= 0 && item < DEV_IO_STANDARD_DESC_BOOL_MAX);
    DEV_DEVICE_EDITOR::io_standard_desc_data(m_device->get_pad_info()->get_pad(pad_id), standard)
        .set_bool(item, value);
}

// Parasitic values belong to the package information, so a new create_pkg_info drops them. Setting
// the same pair of names again overwrites the value.
void DEV_DEVICE_BUILDER::set_parasitic(const std::string& name, const std::string& pad_name, double value)
{
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    DEV_DEVICE_EDITOR::set_parasitic(m_device->get_pkg_info(), name, pad_name, value);
}

// Works on a copy, so the builder can be changed and built again without affecting devices already
// handed out. Indexing has to follow the copy: the builder's own device is not indexed, and
// without it no pad would be found by global id. The caller owns the returned device.
DEV_DEVICE* DEV_DEVICE_BUILDER::build() const
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE_EDITOR::copy(*m_device);
    if (device->get_pad_info() != nullptr)
        DEV_DEVICE_EDITOR::index_pads(device->get_pad_info());
    return device.release();
}

// Puts a copy of the device into the store. Basic and package information are required, since both
// are compared below; the other sections may be absent. False, with nothing stored, means the data
// contradicts the catalogue; `error` may be null when the text is not wanted.
bool DEV_DEVICE_BUILDER::install(std::string* error) const
{
    DEV_TEST_CHECK(m_device->get_basic_info() != nullptr);
    DEV_TEST_CHECK(m_device->get_pkg_info() != nullptr);
    // Data described for a part that the part's device could never be made from is refused.
    const DEV_BASIC_INFO* basic = m_device->get_basic_info();
    const DEV_PKG_INFO* pkg = m_device->get_pkg_info();
    const int part = basic->get_part_enum();
    // Just real catalogue parts are compared. Part 0, negative numbers and values from
    // DEV_PART_GENERIC on skip the comparison and are installed as described.
    if (part > 0 && part < DEV_PART_GENERIC && DEV_PART_MANAGER::get_device_of(part) != DEV_DEVICE_INVALID)
    {
        // Stays empty when everything agrees; otherwise it names the first difference in the order
        // device, package kind, pin count. With 256 pins added for a part of 484, it reads "has
        // 256 package pins, the part 484", and the sentence around it adds the part's user name.
        std::string differs;
        if (DEV_PART_MANAGER::get_device_of(part) != basic->get_device_enum())
            differs = "is of device " + std::to_string(static_cast<int>(basic->get_device_enum())) + ", the part of " +
                      std::to_string(static_cast<int>(DEV_PART_MANAGER::get_device_of(part)));
        else if (DEV_PART_MANAGER::get_package_of(part) != pkg->get_package_enum())
            differs = "has package kind " + std::to_string(static_cast<int>(pkg->get_package_enum())) +
                      ", the part " + std::to_string(static_cast<int>(DEV_PART_MANAGER::get_package_of(part)));
        else if (DEV_PART_MANAGER::get_pin_count_of(part) != pkg->get_number_of_pins())
            differs = "has " + std::to_string(pkg->get_number_of_pins()) + " package pins, the part " +
                      std::to_string(DEV_PART_MANAGER::get_pin_count_of(part));
        if (!differs.empty())
        {
            if (error != nullptr)
                *error = std::string("the device data of part ") + DEV_PART_MANAGER::get_user_string_name(part) + " " +
                         differs + ": no device of the part could be made from it";
            return false;
        }
    }
    // build gives up ownership through a raw pointer, so it is wrapped at once and moved on to the
    // store.
    dev_device_store_install(std::unique_ptr<DEV_DEVICE>(build()));
    return true;
}

// Empties the store that install fills; a builder keeps its own device and can install it again
// afterwards.
void dev_test_clear_device_data()
{
    dev_device_store_clear();
}

#undef DEV_TEST_CHECK
