// The SVF program file of a 32-MiB serial flash behind an enhanced serial flash loader (whole
// file: silicon ID, erase, 131072 program pages, verify) beside its peer, a chunked hex writer
// putting the image bytes into a file of the same folder (the SVF file carries them once in the
// program scans' TDI and twice in the verify scans: TDI with the next read command, TDO with the
// page) until it is as large as the SVF file, and writing it as the SVF file is written.
#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf.h"
#include "vessick_bench_folder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t IMAGE_BYTES = 32u << 20;

const std::vector<unsigned char>& source()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made(IMAGE_BYTES);
        std::mt19937_64 rng(7);
        for (std::size_t i = 0; i < made.size(); i += 8)
        {
            const std::uint64_t v = rng();
            std::memcpy(made.data() + i, &v, 8);
        }
        return made;
    }();
    return bytes;
}

// The flash behind its loader and the chain of the FPGA, made once per row.
struct SFL_CHAIN
{
    CHAIN_TEST_WORLD world;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element;
    std::vector<PGMIO_PCF_FILE_INFO*> tree;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    SFL_CHAIN()
    {
        cfg_set_on("USER_INI_78");
        CHAIN_TEST_DEVICE described;
        described.name = "ZPDS256";
        described.user_family = 10;
        const ZUR_UROICE* flash = world.add(described);
        auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
        pgmio_test_set_bit_count(*set, std::uint16_t((IMAGE_BYTES * 8u) >> 16), 0);
        const PGMIO_ASC_INFO asc(0x2001, 256, 0, 0x18, 0x1C);
        set->set_asc_info(&asc);
        const PGMIO_DEVICE_CONSTANTS constants(128, 0, false, true, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, nullptr);
        set->set_device_constants(&constants);
        PGMIO_PCF_FILE_INFO* record = world.give(flash, std::move(set));
        const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(fpga),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));

        element = std::make_unique<PGM_CHAIN_ELEMENT>(fpga);
        element->set_position(0);
        element->set_path(FIO_PATH("/d/tkfpga.jic"));
        auto* image = new PGMIO_BITFIELD("t", 64);
        auto* sec = new PGMIO_SEC_BITFIELD(IMAGE_BYTES * 8u, false);
        std::memcpy(sec->get_base_address(), source().data(), IMAGE_BYTES);
        sec->set_sfl(true);
        sec->set_device_name("ZPDS256");
        image->set_sec_bitfield(sec);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(
            2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "SFL", 2, 0, false, false, false));
        image->set_flash_mapping(mapping);
        image->set_first_sfl_instance_version(3);
        element->set_bitfield(image);
        tree.push_back(record);
        auto* info = new PGMIO_PCF_INFO();
        info->set_tree(&tree);
        info->pcf_available(true);
        info->set_obj_loaded(true);
        info->set_pof_filename(FIO_PATH("/d/tkfpga.jic"));
        info->set_jtag_device_name("TKFPGA");
        element->set_pcf_info(info);
        chain.push_back(element.get());
    }

    bool write(const std::string& path)
    {
        PGMIO_SVF svf(0, false, 10000000, 3, false);
        return svf.create_output_file(&chain, "10.0 MHz", FIO_PATH(path));
    }
};

void BM_svf_enhanced_loader_program_32MiB(benchmark::State& state)
{
    BENCH_FOLDER folder;
    if (folder.path.empty())
    {
        state.SkipWithError("no folder");
        return;
    }
    SFL_CHAIN sfl;
    const std::string path = folder.path + "/program.svf";
    for (auto _ : state)
        if (!sfl.write(path))
        {
            state.SkipWithError("the file was not written");
            break;
        }
    state.SetBytesProcessed(state.iterations() * std::int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_svf_enhanced_loader_program_32MiB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

// The peer: a chunked hex writer putting the image bytes as two hexadecimal digits each, pass
// after pass, into a file of the same folder until it holds as many bytes as the SVF file,
// written as the SVF file is (temporary, syncs, rename).
void BM_chunked_hex_writer_3x32MiB(benchmark::State& state)
{
    BENCH_FOLDER folder;
    const std::string path = folder.path + "/plain.svf";
    std::size_t svf_bytes = 0;
    {
        SFL_CHAIN sfl;
        struct stat st = {};
        if (!folder.path.empty() && sfl.write(folder.path + "/program.svf") &&
            stat((folder.path + "/program.svf").c_str(), &st) == 0)
            svf_bytes = std::size_t(st.st_size);
    }
    for (auto _ : state)
        if (svf_bytes == 0 || !bench_write_hex_file(path, source().data(), source().size(), svf_bytes))
        {
            state.SkipWithError("the write failed");
            break;
        }
    state.counters["file_MB"] = double(svf_bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * std::int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_chunked_hex_writer_3x32MiB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

}  // namespace
