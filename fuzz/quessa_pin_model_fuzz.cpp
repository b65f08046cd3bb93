// Builds pin models from arbitrary device information trees, pads, package pins and chip data
// of any base family, then runs the look-ups and conversions on them.  Device data is the
// compile's own, so a fatal internal error of the model is an accepted end; a crash, a
// sanitizer report or a hang is not.
//
// Input: family, reserved-mode and user-family bytes; a count of GID-map children, each a kind
// byte (picked from the kinds the model knows, or taken as is), an entry count and the entries;
// a count of pads, each a location, a flag byte (validity and values of the bonded flag, the
// voltage check and the forced reference, the pin id) and a pin id; a count of package pins
// naming unbonded pads; a count of pin voltages; then queries until the input ends.
#include "ashwentil_test.h"
#include "asmio_pin_model.h"
#include "cdb_chip_db_entry.h"
#include "dev_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "asmdb.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

class INPUT
{
public:
    INPUT(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    int next() { return m_pos < m_size ? m_data[m_pos++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

constexpr int FAMILIES[] = {8, 14, 32, 33, 45, 47, 51, 54, 55};
constexpr int KINDS[] = {3, 4, 5, 6, 9, 60, 61, 132, 136, 149, 208, 245, 246, 504, 505, 509, 52, 53, 57, 300};

// A model built and queried; fatal internal errors end it.
void run(INPUT& in)
{
    const int family_byte = in.next();
    const int family = family_byte % 10 < 9 ? FAMILIES[family_byte % 10] : family_byte;
    CDB_TEST_CHIP_ENTRY chip;
    chip.unused_pins_reserved_mode = in.next() % 8;
    chip.user_family = (in.next() % 3 == 0) ? 18 : 8;

    ASMDB_DIRT dirt;
    ASMDB_DIRT* gid_maps = ASMDB_BUILDER::index_cache(&dirt, 23);
    ASMDB_DIRT* clock_tree = ASMDB_BUILDER::index_cache(&dirt, 172);
    for (int children = in.next() % 16; children > 0; --children)
    {
        const int kind_byte = in.next();
        const int kind = kind_byte < 200 ? KINDS[kind_byte % std::size(KINDS)] : kind_byte;
        ASMDB_DIRT* child = ASMDB_BUILDER::add_child(gid_maps, kind);
        ASMDB_DIRT* tree = ASMDB_BUILDER::add_child(clock_tree, kind_byte % 8);
        for (int entries = in.next() % 8; entries > 0; --entries)
        {
            const std::uint32_t location = static_cast<std::uint32_t>(in.next());
            ASMDB_BUILDER::add_entry(child, location);
            ASMDB_BUILDER::add_entry(tree, location);
        }
    }

    DEV_TEST_DEVICE_BUILDER device;
    device.create_pad_info();
    device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
    for (int pad = 0, pads = in.next() % 16; pad < pads; ++pad)
    {
        const int location = in.next();
        const int flags = in.next();
        const int pin_id = in.next();
        device.add_pad(pad);
        device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(0), location);
        if (flags & 1)
            device.set_pad_bool(pad, DEV_PAD_BOOL_IS_BONDED, (flags & 2) != 0);
        if (flags & 4)
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(18), true);
        if (flags & 8)
            device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(34), (flags & 16) ? 1 : 0);
        if (flags & 32)
            device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(1), (flags & 64) ? -1 : pin_id);
    }
    for (int pins = in.next() % 8; pins > 0; --pins)
    {
        const int pad = in.next() - 8;  // some name no pad
        const int pin = device.add_pin({pad});
        device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(15), pad);
    }
    for (int voltages = in.next() % 8; voltages > 0; --voltages)
    {
        const int pin = in.next();
        chip.voltage_at_pin[pin] = in.next() % 4;
    }

    cdb_test_open_revision("fuzz");
    cdb_test_set_chip_entry(chip);
    const CDB_CHIP_DB_ENTRY* chip_entry =
        hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    std::unique_ptr<DEV_DEVICE> built(device.build());
    ASMDB_DIE die;
    ASM_COMPILE_CONTEXT context;
    context.set_families(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_FAMILY_ENUM>(chip.user_family));
    context.set_device(built.get());
    context.set_dirt(&dirt);
    context.set_die(&die);
    context.set_chip(chip_entry);

    std::unique_ptr<ASMIO_MODULAR_IO_PIN_MODEL> model;
    try
    {
        model = std::make_unique<ASMIO_MODULAR_IO_PIN_MODEL>(chip_entry, built->get_die_info(), built->get_pad_info());
    }
    catch (const MSG_FATAL_INTERNAL_ERROR&)
    {
        if (ASM_MODEL::s_modular_io_pin_model != nullptr)
            __builtin_trap();  // a failed model must not stay registered
        return;
    }
    if (ASM_MODEL::s_modular_io_pin_model != model.get())
        __builtin_trap();

    ASMIO_MODULAR_IO_PIN_MODEL copy(*model);
    while (!in.empty())
    {
        const int a = in.next();
        const int b = in.next();
        const auto block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(KINDS[a % std::size(KINDS)]);
        ASMDB_ARCH_GROUP_BLOCK_TYPE found = BLOCK_NO_TYPE;
        const std::uint32_t index = copy.look_up_io_block_type_and_index(static_cast<std::uint32_t>(b), found);
        std::uint32_t location = 0xffffffffu;
        copy.look_up_io_gid(found, static_cast<std::int32_t>(index), location);
        if (index != 0xffffffffu && location == 0xffffffffu)
            __builtin_trap();  // a location found must be found back
        (void)copy.look_up_advanced_io_index(static_cast<std::uint32_t>(b), block_type);
        (void)copy.convert_index(b, block_type, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(b));
        try
        {
            (void)copy.get_bcm_block_type_for_io(b, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(a % 2 ? 269 : 279));
        }
        catch (const MSG_FATAL_INTERNAL_ERROR&)
        {
            __builtin_trap();  // without conversion tables no I/O belongs to two variants
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        msg_test_start_capture();  // internal errors are expected; keep them off standard error
        return true;
    }();
    (void)quiet;
    INPUT in(data, size);
    run(in);
    msg_test_clear_messages();
    cdb_test_reset();
    return 0;
}
