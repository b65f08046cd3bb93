// The post-compilation writers' test world: catalogue devices with one constant set whose
// tags, F2P flag and family a test chooses, and a recording double of the bitstream generator,
// the strict-preservation masks and the JTAG writers.
#pragma once

#include "fio.h"
#include "gen.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_post_compile_services.h"
#include "test_folder.h"
#include "zur_uroice_index_test.h"

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Catalogue devices (constant-set name "none": elements build no mapped tree) with one
// constant set of a 256-bit image whose files of every kind carry the plain packets, and a
// scripted file reader.
class POST_COMPILE_WORLD
{
public:
    // Builds the catalogue entry and its constant set together and returns the device, which is
    // the key for set_of and the argument for script. A test that needs other tags, another F2P
    // flag or no JTAG constants changes the set through set_of afterwards.
    const ZUR_UROICE* add(const std::string& name, int user_family, int die = 1,
                          const PGMIO_DEVICE_INFO& info = PGMIO_DEVICE_INFO())
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = user_family;
        described.die = die;
        described.pcf = "test";
        described.info = info;
        const ZUR_UROICE* device = chain.add(described);
        auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
        // 0 x 65536 + 256 gives 256 bits, the size new_image allocates; change the two together,
        // or the scripted file no longer fits its device.
        pgmio_test_set_bit_count(*set, 0, 256);
        set->set_n_options_bits(32);
        const PGMIO_JTAG_CONSTANTS jtag(4, 1, 0, nullptr, 0);
        set->set_jtag_constants(&jtag);
        PGMIO_PCF_FILE_INFO::PTAG_MAP tags;
        // All four file kinds get the same packet list, so a writer that picks the wrong kind
        // still finds packets unless the test changes one entry.
        for (const char* kind : {"sof", "pof", "msf", "psm"})
            tags[kind] = {1, 2, 3, 17, 18, 19, 8};
        set->set_ptag_list(tags);
        set->set_enable_f2p(true);
        const PGMIO_F2P_CONSTANTS f2p = pgmio_test_make_f2p_constants("ZPDS16");
        set->set_f2p_constants(&f2p);
        // The set moves into the chain world here, so the pointer that give returns is the only
        // handle left for changing it.
        m_sets[device] = chain.give(device, std::move(set));
        return device;
    }
    // A device that never went through add yields null, and the lookup leaves a null entry behind
    // in the map.
    PGMIO_PCF_FILE_INFO* set_of(const ZUR_UROICE* device) { return m_sets[device]; }

    // Static, so that its address can serve as the image callback in script. Each call allocates a
    // fresh image, so changes made to one do not show up in the next.
    static PGMIO_BITFIELD* new_image()
    {
        auto* image = new PGMIO_BITFIELD("Assembler", 256);
        // Byte i is (29 i + 3) mod 256: 3, 32, 61 and so on, with byte 9 wrapping from 264 to 8.
        // As 29 is odd, no value repeats within the image, and a shifted or swapped byte shows.
        for (std::uint32_t i = 0; i < image->get_byte_size(); ++i)
            image->get_base_address()[i] = static_cast<unsigned char>(i * 29 + 3);
        return image;
    }

    // The reader finds `name` (in the folder) as a file of `device`.
    void script(const ZUR_UROICE* device, const std::string& name)
    {
        CHAIN_TEST_READER::SCRIPT s;
        s.image = &new_image;
        s.device = device;
        s.device_name = device->get_name();
        // The key is the full path inside the folder, so the code under test has to ask for the
        // file by the same path that file() returns.
        reader.script(file(name), s);
    }

    std::string file(const std::string& name) const { return folder.file(name); }
    // True for an empty file as well, since opening succeeds and nothing is read.
    bool exists(const std::string& name) const { return std::ifstream(file(name)).good(); }

    // Keeps errors and warnings in the order of the message list, repeats included, and drops the
    // other kinds, so a test can compare the whole sequence.
    static std::vector<unsigned> posted_ids()
    {
        std::vector<unsigned> ids;
        for (const MSG_TEST_RECORD& m : msg_test_get_messages())
            if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_WARNING)
                ids.push_back(m.id);
        return ids;
    }

    // Members are destroyed in reverse order: m_sets and reader, which refer to devices by
    // pointer, go before chain, and folder goes last.
    TEST_FOLDER folder{"post_compile_"};
    CHAIN_TEST_WORLD chain;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;  // PGMIO_F2P objects read no geometry of their own

private:
    std::map<const ZUR_UROICE*, PGMIO_PCF_FILE_INFO*> m_sets;
};

// Records every call as a line; the JTAG writers write a one-line file unless their extension
// is listed in `failing`.
class RECORDING_POST_COMPILE final : public PGMIO_POST_COMPILE_SERVICES
{
public:
    // Registration returns the service that was active before, and the destructor puts it back.
    // Nested recorders must therefore end in reverse order of creation. m_replaced is declared
    // last, so the call log and the switches exist before the object is registered.
    RECORDING_POST_COMPILE() : m_replaced(pgmio_register_post_compile_services(this)) {}
    ~RECORDING_POST_COMPILE() override { pgmio_register_post_compile_services(m_replaced); }
    // A copy would restore the earlier service when it died, while the original still expected to
    // be registered.
    RECORDING_POST_COMPILE(const RECORDING_POST_COMPILE&) = delete;
    RECORDING_POST_COMPILE& operator=(const RECORDING_POST_COMPILE&) = delete;

    bool convert_sram_files(PGMIO_CCF& setup) const override
    {
        log("convert_sram_files " + setup.get_output_file().filename());
        return true;
    }
    // Hands out a new copy through `out` and keeps no pointer to it, so releasing it falls to the
    // caller. The image is dereferenced and must not be null.
    void create_max_flash_data(const PGMIO_BITFIELD* image, PGMIO_BITFIELD** out, const ZUR_UROICE*,
                               bool) const override
    {
        log("create_max_flash_data");
        *out = new PGMIO_BITFIELD(*image, 0);
    }
    void create_bitstream(PGMIO_F2P&, PGM_CHAIN_ELEMENT*, std::vector<std::string>*) const override
    {
        log("create_bitstream");
    }
    bool create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain, std::deque<PGMIO_BIT_VECTOR*>& list,
                                       PGMIO_CONFIG_SCHEME mode, PGMIO_CCF*) const override
    {
        log("create_concatenated_bitstream " + std::to_string(chain->size()) + " mode " + std::to_string(int(mode)));
        // The vector is appended before the result is chosen, so a caller that gets false still
        // finds one 64-bit entry in its list.
        list.push_back(new PGMIO_BIT_VECTOR(64ul, true, PGMIO_GENERAL_BV_FRAME));
        return concatenate_ok;
    }
    std::uint32_t calculate_compression_ratio(const PGMIO_BITFIELD*, const std::string&,
                                              const std::deque<PGMIO_BIT_VECTOR*>&) const override
    {
        log("calculate_compression_ratio");
        // A fixed ratio that a test can follow into the "ratio 42" part of the
        // compiled_bitstream_files line.
        return 42;
    }
    void update_bitstream_count(const PGMIO_F2P&, PGM_CHAIN_ELEMENT*, std::deque<PGMIO_BIT_VECTOR*>&,
                                PGMIO_CCF*) const override
    {
        log("update_bitstream_count");
    }
    bool create_hps_isw(const FIO_PATH&, const std::string& names, const ZUR_UROICE*) const override
    {
        log("create_hps_isw " + names);
        return true;
    }
    PGMIO_BITFIELD* create_masked_bitfield(const ZUR_UROICE*, const PGMIO_BITFIELD* image,
                                           const PGMIO_REGION_MASK*) const override
    {
        log("create_masked_bitfield");
        // The region mask is ignored: the result is a plain copy, and only the logged line shows
        // that masking was requested.
        return new PGMIO_BITFIELD(*image, 0);
    }
    bool write_jam_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const override
    {
        return jtag("jam", chain, output);
    }
    bool write_svf_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const override
    {
        return jtag("svf", chain, output);
    }
    bool write_programming_files(const FIO_PATH& base, PGMIO_FILE_OPTIONS* options, bool cfg_variant, bool from_pof,
                                 std::vector<std::string>* receipt, const std::string& suffix) const override
    {
        log(std::string("programming_files ") + base.filename() + (cfg_variant ? " cfg" : " plain") +
            (from_pof ? " pof" : " sof") + " '" + suffix + "'");
        // The call is logged before this choice, so it is recorded either way. The qualified name
        // bypasses virtual dispatch, which would otherwise call this override again without end.
        // When forwarding, programming_files_ok has no effect.
        if (forward_programming_files)
            return PGMIO_POST_COMPILE_SERVICES::write_programming_files(base, options, cfg_variant, from_pof, receipt,
                                                                        suffix);
        return programming_files_ok;
    }
    bool write_compiled_bitstream_files(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lists, PGMIO_CCF*,
                                        const ZUR_UROICE*, std::vector<std::string>*,
                                        std::uint32_t ratio) const override
    {
        log("compiled_bitstream_files " + std::to_string(lists.size()) + " ratio " + std::to_string(ratio));
        return true;
    }

    // Mutable because the service methods are const and still have to record themselves.
    mutable std::vector<std::string> calls;
    std::set<std::string> failing;
    bool concatenate_ok = true;
    bool programming_files_ok = true;
    bool forward_programming_files = false;

private:
    void log(const std::string& line) const { calls.push_back(line); }
    bool jtag(const char* writer, std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const
    {
        // Builds a line such as "jam chain.jam <- a.sof:DEV1 b.pof:DEV2", with elements in chain
        // order, so tests can check both the files and their sequence.
        std::string line = std::string(writer) + " " + output.filename() + " <-";
        for (const PGM_CHAIN_ELEMENT* element : *chain)
            line += " " + element->get_path().filename() + ":" + element->get_device()->get_name();
        log(line);
        // Checked after logging and before writing: a failing extension leaves its line in `calls`
        // but creates no file.
        if (failing.count(output.extension()) != 0)
            return false;
        std::ofstream(output.fullpath()) << writer << "\n";
        return true;
    }

    const PGMIO_POST_COMPILE_SERVICES* m_replaced;
};

