// A caller of the installed libraries: a family's strings translated both ways, an ordering
// code led to its package, programming and constant-set names, a catalogue device found by
// name with its JTAG description, a chain element made of it and a compiled image tagged with
// its sensitivity ID, the element's image written as a programming file through the file
// writer and read back equal, then converted into the POF of its serial configuration device
// and that POF read back.  The data files are found where the libraries look without a
// setting.  Usage: torvane_consumer OUTPUT_FOLDER; exit status 0 when every step works.
#include "dstr_enums.h"
#include "fandle_device_grammar_mgr.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_jtag_info.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_sensitivity_map.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const k_device = "TK2ZVST25";
const char* const k_configuration_device = "ZPDS64";

int fail(const std::string& what)
{
    std::fprintf(stderr, "torvane_consumer: %s\n", what.c_str());
    return 1;
}

// The device's first constant set, or null.
const PGMIO_PCF_FILE_INFO* constant_set(const ZUR_UROICE& device)
{
    if (device.get_pcf_info() == nullptr)
        return nullptr;
    std::string name = device.get_pcf();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = device.get_pcf_info()->get_pcf_file_info(name);
    return sets == nullptr || sets->empty() ? nullptr : sets->front();
}
// The family string round trip of the device string translator, as README.md shows it.
int family_round_trip()
{
    if (!dstr_exists_dev_family_enum_by_string("jebro 10"))
        return fail("no family named jebro 10");
    const DEV_FAMILY_ENUM family = dstr_get_dev_family_enum_by_string("jebro 10");
    if (!dstr_is_valid_dev_family_enum(family))
        return fail("the family of jebro 10 is out of range");
    const std::string user = dstr_get_user_string(family);
    const std::string debug = dstr_get_debug_string(family);
    if (family != 44 || user != "Jebro 10" || debug != "JOSTLEMAR" ||
        dstr_get_dev_family_enum_by_string(debug.c_str()) != family)
        return fail("family " + std::to_string(family) + ": " + user + ", " + debug);
    if (dstr_get_dev_family_enum_by_string("no such family") != DEV_FAMILY_GENERIC ||
        dstr_is_valid_dev_family_enum(DEV_FAMILY_ENUM(0)) || dstr_is_valid_dev_family_enum(DEV_FAMILY_GENERIC))
        return fail("an unknown family string or value is taken");
    std::printf("family %d: %s (%s)\n", static_cast<int>(family), user.c_str(), debug.c_str());
    return 0;
}

// An ordering code to its package, programming and constant-set names through the programmer
// device catalogue, as README.md shows it.
int ordering_code_names()
{
    std::string code = " tk2zvst25e22e1lg";
    const std::string package = FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(code, true);
    const std::string pgm_name = FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(code, false, true);
    std::string pcf_part, pcf_family;
    FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_pcfs(code, pcf_part, pcf_family);
    const std::string family = FANDLE_DEVICE_GRAMMAR_MGR::get_family(pcf_part);
    if (code != "TK2ZVST25E22E1LG" || package != "TK2ZVST25E22" || pgm_name != "TK2ZVST25" ||
        pcf_part != "TK2ZVST25" || pcf_family != "NONE" || family != "BFX")
        return fail(code + ": " + package + ", " + pgm_name + ", " + pcf_part + ", " + pcf_family + ", " + family);
    std::string unknown = "no such code";
    if (!FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(unknown, true).empty() ||
        !FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(unknown, false, true).empty())
        return fail("an unknown ordering code has names");
    std::printf("%s: package %s, programming name %s, constant set %s\n", code.c_str(), package.c_str(),
                pgm_name.c_str(), pcf_part.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: torvane_consumer OUTPUT_FOLDER");
    if (family_round_trip() != 0 || ordering_code_names() != 0)
        return 1;

    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(k_device);
    if (device == nullptr)
        return fail(std::string("device ") + k_device + " is not in the catalogue");
    const PGM_JTAG_INFO* jtag = device->jtag_info();
    if (jtag == nullptr || jtag->n_idcodes() == 0 || jtag->ir_length() == 0)
        return fail(std::string("no JTAG description of ") + k_device);
    std::printf("%s: IDCODE %08X, instruction register of %u bits\n", k_device, static_cast<unsigned>(jtag->idcode(0).m_idcode),
                jtag->ir_length());
    const PGMIO_PCF_FILE_INFO* set = constant_set(*device);
    if (set == nullptr || set->get_f2p_constants() == nullptr)
        return fail(std::string("no constant set for ") + k_device);

    // A compiled image as the constant set sizes it, with a fixed pattern.
    const PGMIO_F2P_CONSTANTS& f2p = *set->get_f2p_constants();
    PGMIO_BITFIELD image("consumer", f2p.m_frame_bits * f2p.m_n_frames, false, 0, false, 0, false,
                         set->get_n_options_bits());
    for (std::uint32_t i = 0; i < image.get_bit_size() / 8; ++i)
        image.get_base_address()[i] = static_cast<unsigned char>(i * 31u + 7u);
    image.set_option_reg(0x100u);
    // The sensitivity ID tells images apart by every bit.
    const int image_bits = static_cast<int>(image.get_bit_size());
    const char* image_bytes = reinterpret_cast<const char*>(image.get_base_address());
    const std::uint32_t id = pgmio_compute_sensitivity_id(image_bytes, image_bits);
    image.get_base_address()[image.get_bit_size() / 16] ^= 0x10u;
    const std::uint32_t changed_id = pgmio_compute_sensitivity_id(image_bytes, image_bits);
    image.get_base_address()[image.get_bit_size() / 16] ^= 0x10u;
    if (changed_id == id || pgmio_compute_sensitivity_id(image_bytes, image_bits) != id)
        return fail("the sensitivity ID does not follow the image");
    std::printf("%s: sensitivity ID %08X\n", k_device, static_cast<unsigned>(id));

    PGM_CHAIN_ELEMENT element;
    if (!PGM_CHAIN_ELEMENT::create_chain_element(&element, device, &image, false) || element.get_device() != device ||
        element.get_bitfield() == nullptr)
        return fail("the chain element was not made");

    const std::string file = std::string(argv[1]) + "/consumer.sof";
    const PGMIO_POFIO writer(device, "sof");
    if (!writer.write_pof_file(FIO_PATH(file), element.get_bitfield(), device->get_name(), nullptr, nullptr, nullptr,
                               nullptr, 0, false, false, 0))
        return fail("writing " + file + " failed");

    PGMIO_BITFIELD* read = nullptr;
    if (!writer.read_pof_file(FIO_PATH(file), &read, nullptr, nullptr, nullptr))
        return fail("reading " + file + " back failed");
    const std::unique_ptr<PGMIO_BITFIELD> read_back(read);
    if (read_back->get_bit_size() != image.get_bit_size() ||
        std::memcmp(read_back->get_base_address(), image.get_base_address(), image.get_bit_size() / 8) != 0)
        return fail(file + " does not hold the image");
    std::printf("%s: %u configuration bits of %s written and read back\n", file.c_str(), image.get_bit_size(),
                k_device);

    // The SOF converted into the configuration device's POF, in active-serial mode.
    const std::string pof = std::string(argv[1]) + "/consumer.pof";
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(k_configuration_device);
    PGMIO_CCF setup(FIO_PATH(pof), "NONE", &options, 1, 1);
    auto* from_sof = new PGM_CHAIN_ELEMENT();
    from_sof->set_path(FIO_PATH(file));
    FIO_PATH search(argv[1]);
    if (!PGM_CHAIN_ELEMENT::create_chain_element(from_sof, false, &search, true, PGMIO_CONFIG_SCHEME(0), false, false))
    {
        delete from_sof;
        return fail("no chain element from " + file);
    }
    setup.add_chain_element(from_sof, 0xFFFFFFFFu, 0, 0);
    setup.set_page_number(0, 0);
    setup.set_page_user_name("Page_0", 0);
    setup.set_device(k_configuration_device);
    if (!PGMIO_F2P::convert_sram_files(setup))
        return fail("converting " + file + " into " + pof + " failed");

    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(k_configuration_device);
    if (flash == nullptr)
        return fail(std::string("device ") + k_configuration_device + " is not in the catalogue");
    PGMIO_BITFIELD* pof_read = nullptr;
    if (!PGMIO_POFIO(flash, "pof").read_pof_file(FIO_PATH(pof), &pof_read, nullptr, nullptr, nullptr))
        return fail("reading " + pof + " back failed");
    const std::unique_ptr<PGMIO_BITFIELD> pof_image(pof_read);
    if (pof_image->get_byte_size() == 0)
        return fail(pof + " holds no data");
    std::printf("%s: %u bytes of %s written and read back\n", pof.c_str(), pof_image->get_byte_size(),
                k_configuration_device);
    return 0;
}
