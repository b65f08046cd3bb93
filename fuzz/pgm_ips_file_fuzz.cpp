// Feeds arbitrary bytes, as an I/O pin state file, to the chain element's IPS reader on a device
// with a register of 8 cells and two named pins.  A read may fail with a message; it may not stop
// with an internal error, crash or set a cell to a setting the register cannot hold.
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_pcf_info_export.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sanitizer/asan_interface.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace
{
// The XML library's memory, as its own manager hands it out, except for the blocks of one
// warm-up read: those are kept when freed and handed out again for requests of their size,
// oldest first.  Each read makes a new parser (the reader brackets it with the library's set-up
// and clean-up, so none can outlive a read): hundreds of blocks, among them a document reader
// of about 160 KiB, each of which AddressSanitizer would otherwise take fresh (filled, and the
// large ones mapped and unmapped by the system) for every input.  Any other block is freed as
// usual, so an input allocates no more than it frees and libFuzzer's leak check stays for
// inputs that keep memory.  A kept block has the redzones of its first allocation and is
// poisoned while kept; the header before it always is; so a use after free or a read outside
// the block is still caught.
class FUZZ_XML_MEMORY final : public xercesc::MemoryManager
{
public:
    // While on, every new block is one to keep.
    void keep_new_blocks(bool on) { m_keep_new = on; }

    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }

    void* allocate(XMLSize_t size) override
    {
        char* block = nullptr;
        const auto kept = m_kept.find(size);
        if (kept != m_kept.end() && kept->second.count != 0)
            block = kept->second.pop();
        else
        {
            try
            {
                block = static_cast<char*>(::operator new(HEADER + size));
            }
            catch (...)
            {
                throw xercesc::OutOfMemoryException();
            }
            *reinterpret_cast<HEAD*>(block) = {size, m_keep_new};
            ASAN_POISON_MEMORY_REGION(block, HEADER);
        }
        ASAN_UNPOISON_MEMORY_REGION(block + HEADER, size);
        return block + HEADER;
    }

    void deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        char* block = static_cast<char*>(p) - HEADER;
        ASAN_UNPOISON_MEMORY_REGION(block, HEADER);
        const HEAD head = *reinterpret_cast<HEAD*>(block);
        ASAN_POISON_MEMORY_REGION(block, HEADER);
        if (!head.kept)
        {
            ::operator delete(block);
            return;
        }
        m_kept[head.size].push(block);
        ASAN_POISON_MEMORY_REGION(block + HEADER, head.size);
    }

private:
    struct HEAD
    {
        XMLSize_t size;
        bool kept;
    };
    // Holds the head and keeps the alignment of operator new.
    static constexpr std::size_t HEADER = 16;
    static_assert(sizeof(HEAD) <= HEADER);
    // The kept blocks of one size, oldest first, in a ring that grows only while blocks are
    // made to be kept: an input neither allocates nor frees here.
    struct RING
    {
        std::vector<char*> slots;
        std::size_t first = 0;
        std::size_t count = 0;

        void push(char* block)
        {
            if (count == slots.size())
            {
                std::vector<char*> grown(slots.size() * 2 + 1);
                for (std::size_t i = 0; i < count; ++i)
                    grown[i] = slots[(first + i) % slots.size()];
                slots.swap(grown);
                first = 0;
            }
            slots[(first + count) % slots.size()] = block;
            ++count;
        }
        char* pop()
        {
            char* block = slots[first];
            first = (first + 1) % slots.size();
            --count;
            return block;
        }
    };
    std::map<XMLSize_t, RING> m_kept;
    bool m_keep_new = false;
};

struct FUZZ_WORLD final : PGM_FUZZ_WORLD
{
    const ZUR_UROICE* device;
    // Kept here, so that the blocks it keeps stay reachable after the library lets it go.
    FUZZ_XML_MEMORY* memory = nullptr;
    std::string path;

    FUZZ_WORLD()
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
        const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
        const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(die);
        device = add_device("TK4ZGX150", die, family, DEV_PKG_MBGA, 896, 0);
        add_device("TK4OTHER", die, family, DEV_PKG_MBGA, 896, 0);
        sets.push_back(new PGMIO_PCF_FILE_INFO());
        open();

        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 8);
        builder.create_pkg_info(DEV_PKG_MBGA);
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        dmgr_test_set_current_device(builder.build());

        path = fuzz_scratch_folder("pgm_ips_fuzz") + "/input";

        // The reader brackets each read with the XML library's set-up and clean-up; held set up
        // here, those only count, instead of building the library's tables for every input.
        // The memory manager is never destroyed: the library gives its memory back at the end.
        memory = new FUZZ_XML_MEMORY();
        xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr, memory);
        std::atexit([] { xercesc::XMLPlatformUtils::Terminate(); });

        // The warm-up read, of a good file, gives the blocks to keep.
        const char good[] = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n"
                            "<ips version=\"2.0\" default_value=\"Z\">\n"
                            "\t<device name=\"TK4ZGX150\"/>\n"
                            "\t<bsr_cell pin_name=\"A1\" user_name=\"clk &amp; x\" value=\"1\" locked=\"1\"/>\n"
                            "</ips>\n";
        pgmio_fuzz_write_file(path, reinterpret_cast<const std::uint8_t*>(good), sizeof(good) - 1);
        memory->keep_new_blocks(true);
        PGM_CHAIN_ELEMENT element(device);
        if (!element.read_ips_file(FIO_PATH(path)))
            std::abort();
        memory->keep_new_blocks(false);
        msg_test_clear_messages();
    }
};

FUZZ_WORLD& world()
{
    static FUZZ_WORLD* w = new FUZZ_WORLD();
    return *w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_WORLD& w = world();
    pgmio_fuzz_write_file(w.path, data, size);
    PGM_CHAIN_ELEMENT element(w.device);
    PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
    if (bsr == nullptr)
        std::abort();
    (void)element.read_ips_file(FIO_PATH(w.path));
    for (unsigned i = 0; i < bsr->n_bsr_cells(); ++i)
    {
        const char s = bsr->get_bsr_setting(i);
        if (s != '0' && s != '1' && s != 'S' && s != 'Z')
            std::abort();
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    // Freed before the input ends, so that libFuzzer sees no more allocations than frees and
    // keeps its leak check for inputs that really keep memory.
    msg_test_clear_messages();
    return 0;
}
