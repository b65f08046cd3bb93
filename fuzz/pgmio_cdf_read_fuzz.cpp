// Feeds arbitrary bytes as a chain description file in each dialect (the first byte modulo 4
// picks CDF, JCF, FCF or the user parts file) behind a small device world and a
// programming-file reader that hands out a plain image for every path without opening it.  A
// read must end with a result: a failed one leaves an empty chain, a good one a chain of
// elements with devices.
//
// The world's lookup finds its three devices and, after them, the catalogue's user devices by
// their own names, so that a JCF line can name a user device that an earlier line of the file
// defined.  The first byte divided by 4, modulo 5, picks the update
// callback a JCF read gets: none, one that answers replace, keep, refuse, or a value outside
// the enumeration (which keeps).  The callback checks that it is asked only about a user
// device of the line's own name whose definition differs from the file's; after the read,
// for each device asked about, the last answer must show:
//  - keep or refuse: the same device, with the same description, its pairs still defined in
//    the JTAG server, and after a refusal no further question and a failed read;
//  - replace: the old device out of the catalogue and its pairs no longer defined under its
//    name (unless the new one holds the same pair; a later line may define them for another
//    device), and a new device of that name that takes the file's value, its pairs defined
//    in the server under its name; or, when the server refused the new definition, a failed
//    read and a device of that name described as before, its pairs defined as before.
// The catalogue and the JTAG server's definitions are reset after every input.
#include "pgmio_cdf.h"

#include "dstr_enums.h"
#include "fio.h"
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "jsrv_fuzz_definitions.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "tarrocky_test.h"
#include "test_folder.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"
#include "zur_uroice_provider.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
class CDF_FUZZ_WORLD final : public ZUR_UROICE_PROVIDER, public PGMIO_FILE_READER_SOURCE, public PGMIO_PCF_SOURCE
{
public:
    explicit CDF_FUZZ_WORLD(const std::string& folder)
    {
        msg_test_start_capture();
        // The device-information database, for the generic family that user devices take.
        std::filesystem::create_directories(folder + "/programmer");
        PGMIO_DEV_INFO_MANAGER generator(true);
        if (!generator.generate_device_database(FIO_PATH(std::string(PGMIO_DATA_DIR) + "/pgmio_dev_info.csv"),
                                                FIO_PATH(folder + "/programmer/fandle_info.pcf")))
            std::abort();
        gen_set_device_db_fullpath(folder);
        // No constant tree file behind the devices ("none"); families: an FPGA, a CFI flash, an
        // active-serial configuration device.
        const std::pair<const char*, int> described[] = {{"TK1ABC", 7}, {"CFI_1MB", 34}, {"ZPDS16", 10}};
        for (const auto& d : described)
            m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
                d.first, DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(d.second), DEV_FAMILY_ENUM(d.second), DEV_PKG_ENUM(0), 0,
                "none", "none", false, false, false, true, false, new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0));
        // One small data field (512 bits), as a catalogue flash has a size to set up a child with.
        auto* set = new PGMIO_PCF_FILE_INFO();
        set->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 512, 0, 0xFFFFFFFFu, 0, 0)});
        set->set_n_fields(1);
        m_sets.push_back(set);
        zur_uroice_register_provider(this);
        pgmio_register_file_reader(this);
        pgmio_register_pcf_source(this);
    }

    const ZUR_UROICE* lookup_device(const std::string& name, bool*) const override
    {
        for (const auto& d : m_devices)
            if (gen_stricmp(d->get_name().c_str(), name.c_str()) == 0)
                return d.get();
        const std::string upper = zur_uroice_upper(name);
        for (const ZUR_UROICE* d : ZUR_UROICE_INDEX::get_device_list())
            if (d->get_family_type() == DEV_FAMILY_GENERIC && d->get_name() == upper)
                return d;
        return nullptr;
    }
    // Every device has the same empty constant set.
    bool has_pcf_info(const ZUR_UROICE&) const override { return true; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE&) const override { return &m_sets; }
    bool read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image, const ZUR_UROICE** device,
                   const FIO_PATH&, std::string* device_name, bool, PGMIO_SENSITIVITY_MAP**, bool, PGMIO_PR_MASK**,
                   bool, PGMIO_REGION_MASK**, FIO_PATH*) override
    {
        if (path.fullpath().size() % 3 == 0)
            return false;  // some files cannot be read
        *filetime = 1;
        *image = new PGMIO_BITFIELD("fuzz", 64);
        *device = m_devices[0].get();
        *device_name = m_devices[0]->get_name();
        return true;
    }

private:
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::vector<PGMIO_PCF_FILE_INFO*> m_sets;
};
// One question the read put to the update callback, with the device it was about as it was then.
struct UPDATE_CALL
{
    std::string name;  // upper-cased
    const ZUR_UROICE* device;
    PGM_UPDATE_DEVICE_CODE answer;
    bool about_idcode;     // "JTAG ID 0x..." rather than "instruction length ..."
    unsigned file_value;   // the file's IDCODE or instruction-register length
    unsigned ir_length;    // the device's description when asked
    std::vector<PGM_IDCODE> pairs;
};

PGM_UPDATE_DEVICE_CODE g_answer = PGM_UPDATE_DEVICE_KEEP;
std::vector<UPDATE_CALL> g_calls;

std::vector<PGM_IDCODE> pairs_of(const ZUR_UROICE* device)
{
    std::vector<PGM_IDCODE> pairs;
    if (const PGM_JTAG_INFO* jtag = device->jtag_info())
        for (unsigned long i = 0; i < jtag->n_idcodes(); ++i)
            pairs.push_back(jtag->idcode(static_cast<unsigned>(i)));
    return pairs;
}

unsigned ir_length_of(const ZUR_UROICE* device)
{
    return device->jtag_info() != nullptr ? device->jtag_info()->ir_length() : 0;
}

bool same_pairs(const std::vector<PGM_IDCODE>& a, const std::vector<PGM_IDCODE>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PGM_IDCODE& x, const PGM_IDCODE& y) {
        return x.m_idcode == y.m_idcode && x.m_mask == y.m_mask;
    });
}

// The number a value text holds, when it is of this form and nothing follows it.
std::optional<unsigned> value_of(const std::string& text, const char* format)
{
    unsigned value = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), format, &value, &used) != 1 || used != static_cast<int>(text.size()))
        return std::nullopt;
    return value;
}

PGM_UPDATE_DEVICE_CODE fuzz_update(std::string* name, std::string* file_text, std::string* catalogue_text)
{
    if (name == nullptr || file_text == nullptr || catalogue_text == nullptr)
        std::abort();
    // A refusal ends the read: nothing more is asked after it.
    if (!g_calls.empty() && g_calls.back().answer == PGM_UPDATE_DEVICE_REFUSE)
        std::abort();
    // Only a user device of the line's own name is put to the caller.
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(*name);
    if (device == nullptr || device->get_family_type() != DEV_FAMILY_GENERIC ||
        device->get_name() != zur_uroice_upper(*name))
        std::abort();
    UPDATE_CALL call{device->get_name(), device, g_answer, false, 0, ir_length_of(device), pairs_of(device)};
    // Both values are of one kind and tell the difference: the catalogue's first IDCODE, which
    // does not take the file's IDCODE, or the two instruction-register lengths.
    const std::optional<unsigned> file_id = value_of(*file_text, "JTAG ID 0x%8X%n");
    const std::optional<unsigned> catalogue_id = value_of(*catalogue_text, "JTAG ID 0x%8X%n");
    const std::optional<unsigned> file_ir = value_of(*file_text, "instruction length %u%n");
    const std::optional<unsigned> catalogue_ir = value_of(*catalogue_text, "instruction length %u%n");
    if (file_id && catalogue_id)
    {
        if (*catalogue_id != (call.pairs.empty() ? 0u : call.pairs[0].m_idcode) || device->jtag_info() == nullptr ||
            device->jtag_info()->compare_idcode(*file_id))
            std::abort();
        call.about_idcode = true;
        call.file_value = *file_id;
    }
    else if (file_ir && catalogue_ir)
    {
        if (*catalogue_ir != call.ir_length || *file_ir == call.ir_length)
            std::abort();
        call.file_value = *file_ir;
    }
    else
        std::abort();
    g_calls.push_back(call);
    return g_answer;
}

bool listed(const ZUR_UROICE* device)
{
    const std::deque<const ZUR_UROICE*>& list = ZUR_UROICE_INDEX::get_device_list();
    return std::find(list.begin(), list.end(), device) != list.end();
}

bool pairs_defined(const std::vector<JSRV_FUZZ_DEFINITION>& server, const ZUR_UROICE* device)
{
    for (const PGM_IDCODE& pair : pairs_of(device))
        if (!jsrv_fuzz_defined(server, pair.m_idcode, pair.m_mask, ir_length_of(device), device->get_name()))
            return false;
    return true;
}

// What each device's last answer must have left (see the top of this file).
void check_answers(bool ok)
{
    const std::vector<JSRV_FUZZ_DEFINITION> server = jsrv_fuzz_definitions();
    if (!g_calls.empty() && g_calls.back().answer == PGM_UPDATE_DEVICE_REFUSE && ok)
        std::abort();
    for (std::size_t i = 0; i < g_calls.size(); ++i)
    {
        const UPDATE_CALL& call = g_calls[i];
        const bool asked_again = std::any_of(g_calls.begin() + static_cast<std::ptrdiff_t>(i) + 1, g_calls.end(),
                                             [&](const UPDATE_CALL& later) { return later.name == call.name; });
        if (asked_again)
            continue;
        const ZUR_UROICE* now = ZUR_UROICE_INDEX::lookup_device(call.name);
        if (now == nullptr || now->get_family_type() != DEV_FAMILY_GENERIC || !pairs_defined(server, now))
            std::abort();
        const bool described_as_before = ir_length_of(now) == call.ir_length && same_pairs(pairs_of(now), call.pairs);
        if (call.answer != PGM_UPDATE_DEVICE_REPLACE)
        {
            if (now != call.device || !described_as_before)
                std::abort();
            continue;
        }
        const bool takes_file_value = call.about_idcode
                                          ? now->jtag_info() != nullptr && now->jtag_info()->compare_idcode(call.file_value)
                                          : ir_length_of(now) == call.file_value;
        if (!takes_file_value)
        {
            // The replacement was not made: the read failed and the old definition stays.
            if (ok || !described_as_before)
                std::abort();
            continue;
        }
        if (now == call.device || listed(call.device))
            std::abort();
        const std::vector<PGM_IDCODE> new_pairs = pairs_of(now);
        for (const PGM_IDCODE& old : call.pairs)
        {
            const bool kept = std::any_of(new_pairs.begin(), new_pairs.end(), [&](const PGM_IDCODE& pair) {
                return pair.m_idcode == old.m_idcode && pair.m_mask == old.m_mask;
            });
            if (!kept && std::any_of(server.begin(), server.end(), [&](const JSRV_FUZZ_DEFINITION& d) {
                    return d.idcode == old.m_idcode && d.ignored == ~old.m_mask && d.name == call.name;
                }))
                std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string& folder = fuzz_scratch_folder("cdf_fuzz");
    static CDF_FUZZ_WORLD* world = new CDF_FUZZ_WORLD(folder);
    (void)world;
    if (size == 0)
        return 0;
    static const char* const EXTENSIONS[] = {"cdf", "jcf", "fcf", "cdf"};
    const unsigned dialect = data[0] % 4;
    const std::string path = folder + "/chain." + EXTENSIONS[dialect];
    if (!test_write_file(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)))
        std::abort();
    msg_test_clear_messages();
    g_calls.clear();
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    if (dialect == 3)
        PGMIO_CDF::read_usr_parts(FIO_PATH(path));
    else
    {
        // No callback, or one answer for every question; 5 is no code of the enumeration.
        static const PGM_UPDATE_DEVICE_CODE ANSWERS[] = {PGM_UPDATE_DEVICE_REPLACE, PGM_UPDATE_DEVICE_KEEP,
                                                         PGM_UPDATE_DEVICE_REFUSE, PGM_UPDATE_DEVICE_CODE(5)};
        const unsigned choice = data[0] / 4 % 5;
        PGM_UPDATE_DEVICE_CALLBACK update = nullptr;
        if (choice > 0)
        {
            g_answer = ANSWERS[choice - 1];
            update = fuzz_update;
        }
        PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_JTAG;
        const bool ok = PGMIO_CDF::read(FIO_PATH(path), mode, chain, update, true);
        if (!ok && !chain.empty())
            std::abort();
        if (mode < PGM_PROGRAMMING_MODE_DOWNLOAD || mode > PGM_PROGRAMMING_MODE_ASC)
            std::abort();
        if (update == nullptr && !g_calls.empty())
            std::abort();
        check_answers(ok);
    }
    for (PGM_CHAIN_ELEMENT* element : chain)
    {
        if (element->get_device() == nullptr)
            std::abort();
        delete element;
    }
    // Freed within the input: libFuzzer's leak check stays for real leaks, and every input
    // starts from the same catalogue and server.
    ZUR_UROICE_INDEX_STORE::delete_instance();
    tarrocky_test_reset();
    msg_test_clear_messages();
    return 0;
}
