// Persistent classes of the programming library: their records, constant sets through the
// constant database and back, and archives that the database refuses.
#include "pgmio_adapter_data_server.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_archive_util.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_sensitivity_map.h"

#include "msg_test.h"
#include "pdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

namespace
{
// What the database record of one class must report. The expected values are written out here and
// not taken from the record, so a change to an ID or a base class shows up as a failure.
struct RECORD_ROW
{
    const PDB_THUNK_INFO* record;
    unsigned id;
    // The sensitivity definitions are the only rows that need this, as they are stored through a
    // common base.
    const PDB_THUNK_INFO* root;  // null: the record itself
    bool is_virtual;
    bool is_abstract;
    std::size_t size;
};

// For a plain class: its own root, neither virtual nor abstract. The size comes from sizeof and so
// follows the class when members are added.
#define ROW(T, id) RECORD_ROW{&T::s_thunk, id, nullptr, false, false, sizeof(T)}

// The IDs are part of the stored format, as an archive contains the ID of the set class, so they
// must not change by accident. Two subclasses carry the same ID, 0x48F6ED53, and differ only in
// their record.
const RECORD_ROW k_records[] = {
    ROW(PGMIO_ADAPTER_ENTRY, 0x7568F1E3u),
    ROW(PGMIO_ADAPTER_MAPPING, 0xC678F7ECu),
    ROW(PGMIO_ARM_REDUNDANCY, 0x446D92AFu),
    ROW(PGMIO_ASC_INFO, 0xDAE0874Du),
    ROW(PGMIO_BRANNOW_CONSTANTS, 0x6F66AAAAu),
    ROW(PGMIO_CFI_CONSTANTS, 0x437DC604u),
    ROW(PGMIO_CHANNEL_PIN_PAIR, 0x87E399A4u),
    ROW(PGMIO_DEVICE_CONSTANTS, 0x673B68A8u),
    ROW(PGMIO_DIE_PKG_PAIR, 0x516E6DA0u),
    ROW(PGMIO_ERAM_LOCATIONS, 0xE8A2DD19u),
    ROW(PGMIO_F2P_CONSTANTS, 0x4BB6032Cu),
    ROW(PGMIO_GIA_MASK, 0x5E6F26FDu),
    ROW(PGMIO_HOLLERD_CONSTANTS, 0xC9ADC938u),
    ROW(PGMIO_INTERNAL_FLASH_CONSTANTS, 0x03F03ADDu),
    ROW(PGMIO_JTAG_CONSTANTS, 0x7BA8880Eu),
    ROW(PGMIO_PCF_ENTRY, 0xE0A593E4u),
    ROW(PGMIO_PCF_EXCEP, 0x1175F435u),
    ROW(PGMIO_PCF_FIELD, 0x0E7455D1u),
    ROW(PGMIO_PCF_FILE_INFO, 0x3C91A5E7u),
    ROW(PGMIO_PCF_JEDEC, 0xD9E0B445u),
    ROW(PGMIO_PCF_OPTIONS, 0x6D61C5A2u),
    ROW(PGMIO_PCF_PARAMETERS, 0xE22CB6B1u),
    ROW(PGMIO_PIN_BIT_MASK, 0xE970C6BAu),
    ROW(PGMIO_PRESERVATION_INFO, 0x2DE6B920u),
    ROW(PGMIO_SENSITIVITY_BLOCK, 0xE329AB62u),
    ROW(PGMIO_SENSITIVITY_BLOCK_DEFINITION, 0x88A2BAEBu),
    RECORD_ROW{&PGMIO_SENSITIVITY_DEFINITION::s_thunk, 0x90F45BBDu, nullptr, true, true,
               sizeof(PGMIO_SENSITIVITY_DEFINITION)},
    RECORD_ROW{&PGMIO_SENSITIVITY_DEFINITION_NPCF::s_thunk, 0x48F6ED53u, &PGMIO_SENSITIVITY_DEFINITION::s_thunk, true,
               false, sizeof(PGMIO_SENSITIVITY_DEFINITION_NPCF)},
    RECORD_ROW{&PGMIO_SENSITIVITY_DEFINITION_PCF::s_thunk, 0x48F6ED53u, &PGMIO_SENSITIVITY_DEFINITION::s_thunk, true,
               false, sizeof(PGMIO_SENSITIVITY_DEFINITION_PCF)},
    ROW(PGMIO_SENSITIVITY_RECT, 0x05F8D6BEu),
    ROW(PGMIO_SENSITIVITY_SCHEME, 0x5064BE8Bu),
    ROW(PGMIO_SOC_IOCSR_INFO, 0x663311D3u),
    ROW(PGMIO_SPARE_ROW_CONSTANTS, 0x5F36FC6Cu),
    ROW(PGMIO_USERCODE_INFO, 0xC578B44Fu),
    ROW(PGMIO_W4_II_STAGE, 0x42FC0742u),
    ROW(PGMIO_W4_I_STAGE_ADDR, 0x65B4C35Du),
    ROW(PGM_BIT_ARRAY, 0x65E5EA68u),
};
#undef ROW

// Gives the record that belongs to a container element or plain value type, as a pointer so that
// the caller can check it for null.
template <class T>
const PDB_THUNK_INFO* element()
{
    return pdb_element_record<T>;
}

// A set with every record a set can hold.
std::unique_ptr<PGMIO_PCF_FILE_INFO> make_full_set()
{
    // Starts from the FPGA fixture, which already brings the F2P, JTAG, option, ERAM and LUTRAM
    // records, and adds the others. Several numbers below are searched for as bytes by the damage
    // cases at the end of the file, so change both together.
    auto info = pgmio_test_make_fbgen_fpga();
    // The stored count has to agree with the length of the field list, or reading refuses the
    // archive, as the "field count" case shows.
    info->set_n_fields(1);
    info->set_pcf_excep_list(new std::vector<PGMIO_PCF_EXCEP*>{new PGMIO_PCF_EXCEP(1, 2, 0x4, 99)});
    info->set_n_exceptions(1);
    info->set_pcf_jedec_list(new std::vector<PGMIO_PCF_JEDEC*>{new PGMIO_PCF_JEDEC(0, 0, 3, 8, 1, 0),
                                                                new PGMIO_PCF_JEDEC(1, 0, 1, 2, 2, 1)});
    // Matches the two entries above; the "jedec count" case sets it to 1 to provoke a refusal.
    info->set_n_jedec_fields(2);
    info->set_sid_length(2);
    info->set_n_sid_values(2);
    // Two values of two words each, so the array has four entries.
    info->set_sid_values(new std::uint16_t[4]{0x11, 0x22, 0x33, 0x44});
    auto* parameters = new PGMIO_PCF_PARAMETERS[2];
    // The second entry is marked, so reading back only the first would be noticed.
    parameters[1].flags = 0x80;
    parameters[1].bulk_erase_abort_on_fail = 77;
    info->set_parameters(parameters);
    info->set_sequence_length(3);
    info->set_sequence(new std::uint16_t[3]{5, 6, 7});
    // The last entry is negative to check that the sign survives storage.
    const std::int32_t positions[4] = {1, 2, 3, -4};
    info->set_data_position_table(positions, 2);
    const std::uint32_t blocks[3] = {0x100, 0x200, 0x400};
    // The block count 3 and the ID 0x1234 are stored next to each other, and the "negative block
    // count" case finds its place by that pair.
    const PGMIO_BRANNOW_CONSTANTS brannow(0x10, 0x7FF, 3, blocks, 0x1234);
    // The list type wants pointers to non-const records. The cast does no harm as the setter
    // copies them, which it has to, since these locals end with the function.
    const std::vector<PGMIO_BRANNOW_CONSTANTS*> brannows{const_cast<PGMIO_BRANNOW_CONSTANTS*>(&brannow)};
    info->set_brannow_constants(&brannows);
    const std::uint32_t siid[2] = {0x89, 0x18};
    const PGMIO_CFI_CONSTANTS cfi(siid, "cfi flash one");
    const std::vector<PGMIO_CFI_CONSTANTS*> cfis{const_cast<PGMIO_CFI_CONSTANTS*>(&cfi)};
    info->set_cfi_constants(&cfis);
    PGMIO_USERCODE_INFO usercode{1, 2, 3, 4};
    const std::vector<PGMIO_USERCODE_INFO*> usercodes{&usercode};
    info->set_usercode_list(&usercodes);
    const std::uint32_t soc[4] = {0, 9, 10, 20};
    const bool joins[2] = {true, false};
    info->set_soc_iocsr_infos(2, soc, joins);
    const PGMIO_ASC_INFO asc(0x4000, 256, 64, 0x14, 1);
    info->set_asc_info(&asc);
    PGMIO_W4_CRAM_MAP map;
    map[7] = new std::vector<PGMIO_W4_II_STAGE*>{
        new PGMIO_W4_II_STAGE(3, new std::vector<PGMIO_W4_I_STAGE_ADDR*>{new PGMIO_W4_I_STAGE_ADDR(1, 2, 3, true)})};
    // The "five spare rows" case looks for 11, 12, two unused rows of 0 and the count 2, so these
    // values have to stay distinctive.
    const std::uint16_t spare[2] = {11, 12};
    info->set_redundancy_info(new PGMIO_ARM_REDUNDANCY(map, 2, spare));
    // The redundancy record holds its own copy of the map, so the map built here is freed at once.
    for (auto& entry : map)
    {
        for (PGMIO_W4_II_STAGE* stage : *entry.second)
            delete stage;
        delete entry.second;
    }
    const PGMIO_HOLLERD_CONSTANTS hollerd(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 12,
                                          new PGM_BIT_ARRAY(12, 1), new std::uint8_t[2]{0xA, 0xB});
    info->set_hollerd_constants(&hollerd);
    // The table and its three arrays are handed over; nothing here deletes them. Block 9 has size
    // 128 at address 64.
    info->set_internal_flash_constants(
        new PGMIO_INTERNAL_FLASH_CONSTANTS(2, new std::uint32_t[2]{8, 9}, new std::uint32_t[2]{64, 128},
                                           new std::uint32_t[2]{0, 64}));
    const std::uint16_t rows[2] = {4, 5};
    info->set_spare_row_constants(new PGMIO_SPARE_ROW_CONSTANTS(2, rows, 16));
    // The first column uses different numbers so that swapped words show. The second has 0xFFFF
    // and 0x8001 at its ends, which would change if a word were narrowed or read with a sign.
    const PGMIO_MEAB_RAM_COLUMN_INFO columns[2] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                                                  {0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8001}};
    info->set_meab_ram_column_info(2, columns);
    return info;
}

// A vector of unique_ptr cannot be made from a braced list, because that would copy its elements,
// so the set is moved in.
std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> one(std::unique_ptr<PGMIO_PCF_FILE_INFO> set)
{
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
    sets.push_back(std::move(set));
    return sets;
}
}  // namespace

TEST(PgmioPcfPdb, ClassRecords)
{
    // Catches a row lost from the table, which the loop alone would not notice.
    ASSERT_EQ(std::size(k_records), 37u);
    for (const RECORD_ROW& row : k_records)
    {
        SCOPED_TRACE(row.record->get_type_name());
        EXPECT_EQ(row.record->get_class_id(), row.id);
        // Null in the table means that the class is its own root, so the expected pointer is
        // filled in here.
        EXPECT_EQ(row.record->get_root(), row.root != nullptr ? row.root : row.record);
        EXPECT_EQ(row.record->is_virtual(), row.is_virtual);
        EXPECT_EQ(row.record->is_abstract(), row.is_abstract);
        EXPECT_EQ(row.record->get_size(), row.size);
        EXPECT_FALSE(row.record->is_first());
        EXPECT_STREQ(row.record->get_module(), "PGMIO");
        EXPECT_STREQ(row.record->get_file(), "pgm/pgmio/constants/vessick__pdb.cpp");
    }
    // The two sensitivity definitions share an id and stay two classes.
    EXPECT_FALSE(PGMIO_SENSITIVITY_DEFINITION_PCF::s_thunk.same_class(&PGMIO_SENSITIVITY_DEFINITION_NPCF::s_thunk));

    const PGMIO_PCF_FILE_INFO info;
    EXPECT_EQ(info.pdb_thunk_info(), &PGMIO_PCF_FILE_INFO::s_thunk);
    // The stream operator with PDB_MAGIC is a second way to the same record and has to agree with
    // the member function.
    EXPECT_EQ(info << PDB_MAGIC(), &PGMIO_PCF_FILE_INFO::s_thunk);
    EXPECT_EQ(info.pdb_this_ptr(), &info);
    PGMIO_SENSITIVITY_DEFINITION_NPCF npcf;
    // Asked through the base, the object must still name its own class; storing a subclass through
    // a base pointer depends on this.
    const PGMIO_SENSITIVITY_DEFINITION& base = npcf;
    EXPECT_EQ(base.pdb_thunk_info(), &PGMIO_SENSITIVITY_DEFINITION_NPCF::s_thunk);
}

TEST(PgmioPcfPdb, ElementRecords)
{
    // Element types stand for members inside a class and not for stored classes, hence the ID 0
    // and the own root expected of each one below.
    const PDB_THUNK_INFO* records[] = {
        element<std::uint8_t>(), element<std::uint16_t>(), element<std::int32_t>(), element<std::uint32_t>(),
        element<PGM_BIT_ARRAY*>(), element<std::string>(), element<DEV_DEVICE_ENUM>(),
        element<std::vector<PGMIO_CFI_CONSTANTS*>>(), element<std::vector<PGMIO_PCF_OPTIONS*>>(),
        element<std::vector<PGMIO_PIN_BIT_MASK*>>(), element<std::vector<PGMIO_W4_I_STAGE_ADDR*>>(),
        element<std::vector<PGMIO_SOC_IOCSR_INFO*>>(), element<std::vector<PGMIO_USERCODE_INFO*>>(),
        element<std::vector<PGMIO_BRANNOW_CONSTANTS*>>(), element<std::vector<PGMIO_PCF_EXCEP*>>(),
        element<std::vector<PGMIO_PCF_FIELD*>>(), element<std::vector<PGMIO_PCF_FILE_INFO*>>(),
        element<std::vector<PGMIO_PCF_JEDEC*>>(), element<std::vector<PGMIO_W4_II_STAGE*>>(),
        element<std::vector<PGMIO_CHANNEL_PIN_PAIR>>(), element<std::vector<PGMIO_GIA_MASK>>()};
    for (const PDB_THUNK_INFO* record : records)
    {
        // An ASSERT, because the next line already follows the pointer.
        ASSERT_NE(record, nullptr);
        SCOPED_TRACE(record->get_type_name());
        EXPECT_EQ(record->get_class_id(), 0u);
        EXPECT_EQ(record->get_root(), record);
        EXPECT_FALSE(record->is_virtual());
        EXPECT_STREQ(record->get_module(), "PGMIO");
    }
}

TEST(PgmioPcfPdb, AbstractDefinitionIsNotCreated)
{
    // An abstract class has a record but no way to create objects, so asking for one object or for
    // an array must stop. The array form adds the requested count, here 2, to its message.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_SENSITIVITY_DEFINITION::s_thunk.allocate_object(nullptr),
                                "Class was declared abstract, but it is not.\n", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_SENSITIVITY_DEFINITION::s_thunk.allocate_array(2, nullptr),
                                "Class was declared abstract, but it is not 2.\n", "PGMIO");
}

// Both subclasses read back as themselves, with the base's members.
TEST(PgmioPcfPdb, SensitivityDefinitionsKeepTheirClass)
{
    TEST_FOLDER folder("pcfsens");
    PDB_ARCHIVE archive(folder.file("sens").c_str());
    auto pcf = std::make_unique<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    pcf->m_frames = 5;
    // The empty row in the middle checks that a length of 0 is stored and does not shift the row
    // after it.
    pcf->m_offset_map = {{1, 2}, {}, {3}};
    pcf->m_sensitivity_scheme = new PGMIO_SENSITIVITY_SCHEME();
    pcf->m_sensitivity_scheme->m_rows = 9;
    PGMIO_SENSITIVITY_BLOCK_DEFINITION definition;
    definition.m_name = "lab";
    definition.m_rects.resize(2);
    // Only the second rectangle gets links, so the check further down also proves that the first
    // one was read as a separate entry.
    definition.m_rects[1].m_links = {0, 7};
    pcf->m_sensitivity_scheme->m_block_definitions.push_back(definition);
    // This one keeps a null scheme, so the loop covers a null pointer as well as a set one.
    auto npcf = std::make_unique<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
    npcf->m_frames = 6;
    // One function serves both directions: it passes the pointer on as a base pointer and stores
    // it back, which changes nothing when writing and hands over the new object when reading.
    const auto root = [](PDB_BASE_SEGMENT& seg, void*& p) {
        auto* d = static_cast<PGMIO_SENSITIVITY_DEFINITION*>(p);
        seg.m_member_name = "ptr";
        // The record given is that of the abstract base; the actual subclass has to come from the
        // object when writing and from the archive when reading.
        static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg).object_pointer(d, &PGMIO_SENSITIVITY_DEFINITION::s_thunk);
        p = d;
    };
    // The casts give the two elements of the list one common type, which a braced list needs.
    for (PGMIO_SENSITIVITY_DEFINITION* d : {static_cast<PGMIO_SENSITIVITY_DEFINITION*>(pcf.get()),
                                            static_cast<PGMIO_SENSITIVITY_DEFINITION*>(npcf.get())})
    {
        // Converted from the base pointer on purpose, since the function above casts the void
        // pointer back to exactly that type.
        void* p = d;
        // Both objects use the name "d", so each is read back before the next one is written.
        ASSERT_TRUE(pdb_write_ptr(&archive, "d", PDB_DDB_SEG_BASE::extension(), root, &p, 7, CLW_COMPRESSION_NONE));
        void* back = nullptr;
        ASSERT_TRUE(pdb_read_ptr(&archive, "d", PDB_DDB_SEG_BASE::extension(), root, &back, nullptr, __FILE__, __LINE__,
                                 "PGMIO"));
        std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION> read(static_cast<PGMIO_SENSITIVITY_DEFINITION*>(back));
        // A reference to the polymorphic base lets typeid report the class of the object and not
        // that of the pointer.
        const PGMIO_SENSITIVITY_DEFINITION& read_back = *read;
        EXPECT_EQ(typeid(read_back), typeid(*d));
        EXPECT_EQ(read->m_frames, d->m_frames);
        EXPECT_EQ(read->m_offset_map, d->m_offset_map);
        // An ASSERT on both being null or both being set, because the block below follows the
        // pointer that was read.
        ASSERT_EQ(read->m_sensitivity_scheme != nullptr, d->m_sensitivity_scheme != nullptr);
        if (d->m_sensitivity_scheme != nullptr)
        {
            EXPECT_EQ(read->m_sensitivity_scheme->m_rows, 9u);
            ASSERT_EQ(read->m_sensitivity_scheme->m_block_definitions.size(), 1u);
            EXPECT_EQ(read->m_sensitivity_scheme->m_block_definitions[0].m_name, "lab");
            EXPECT_EQ(read->m_sensitivity_scheme->m_block_definitions[0].m_rects[1].m_links,
                      (std::vector<std::uint32_t>{0, 7}));
        }
    }
}

// Every record of a full set, and the simpler fixture sets, through the database and back:
// member by member for the records, and the archive written again from what was read is
// the same file.
TEST(PgmioPcfPdb, ConstantSetsRoundTrip)
{
    // The four sets range from full to empty, so each optional record is stored both present and
    // absent.
    PCF_DB_FOLDER db;
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
    sets.push_back(make_full_set());
    sets.push_back(pgmio_test_make_asc_device());
    sets.push_back(pgmio_test_make_cfi_flash({{1, "a"}, {2, "b"}}));
    sets.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>());
    // Built a second time, because the first full set is moved into the writer and can no longer
    // be compared with.
    const std::unique_ptr<PGMIO_PCF_FILE_INFO> expected = make_full_set();
    db.write("full", std::move(sets));
    const std::vector<unsigned char> first = test_read_file<std::vector<unsigned char>>(db.programmer("full_pcf"));

    PGMIO_PCF_ENTRY* entry = nullptr;
    // Written as "full" and asked for as "FULL.pcf": neither case nor extension may matter.
    const auto* list = PGMIO_PCF_DATA_SERVER::get_pcf_file_info("FULL.pcf", &entry, true);
    // Takes charge of the entry that the lookup returned; the list is read through to the end of
    // the test, so the owner has to live as long.
    std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
    ASSERT_EQ(list->size(), 4u);
    const PGMIO_PCF_FILE_INFO& got = *list->front();
    const PGMIO_PCF_FILE_INFO& want = *expected;
    EXPECT_EQ(got.m_n_sid_values, 2u);
    // The count of 4 is 2 values times a length of 2.
    EXPECT_EQ(std::vector<std::uint16_t>(got.m_sid_values, got.m_sid_values + 4),
              (std::vector<std::uint16_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(got.m_parameters[1].flags, 0x80u);
    EXPECT_EQ(got.m_parameters[1].bulk_erase_abort_on_fail, 77u);
    EXPECT_EQ(std::vector<std::uint16_t>(got.m_sequence, got.m_sequence + 3), (std::vector<std::uint16_t>{5, 6, 7}));
    // Row 2, column 2 is the last of the four entries and the negative one.
    EXPECT_EQ(got.get_data_position(2, 2), -4);
    EXPECT_EQ(got.get_ptag_list("POF"), want.get_ptag_list("pof"));
    EXPECT_EQ(got.get_prog_mode_mask(), 0x41u);
    EXPECT_TRUE(got.compression_supported());
    EXPECT_TRUE(got.get_enable_f2p());
    EXPECT_EQ(got.get_device_bit_count(), want.get_device_bit_count());
    ASSERT_EQ(got.m_jedec_list->size(), 2u);
    EXPECT_EQ((*got.m_jedec_list)[1]->m_flags, 1u);
    EXPECT_EQ((*got.m_exception_list)[0]->m_array_addr, 99u);
    // Sub-records.
    const PGMIO_F2P_CONSTANTS& f2p = *got.get_f2p_constants();
    EXPECT_EQ(f2p.get_cb_data_width(), 32u);
    EXPECT_EQ(f2p.m_parallel_padding_bits[31], want.get_f2p_constants()->m_parallel_padding_bits[31]);
    EXPECT_EQ(f2p.get_default_cfg_dev(), "ZPDS16");
    // Covers every instruction: number i holds the value i in its 10 bits, so a lost or swapped
    // one is found.
    for (unsigned i = 0; i < PGMIO_JTAG_INSTR_COUNT; ++i)
        EXPECT_EQ(got.get_jtag_constants()->m_instr_set[i]->get_data_in_word(0, 10), i);
    EXPECT_EQ(got.get_gia_mask(9), 0xFF00u);
    EXPECT_TRUE(got.get_device_constants()->m_programmable);
    EXPECT_EQ(got.get_eram_locations()[1].m_mem_type, PGMIO_PCF_LUTRAM);
    EXPECT_FALSE(got.get_eram_locations()[1].m_do_edcrc);
    EXPECT_EQ(got.get_lutram_map_offset()[1], -1);
    EXPECT_EQ(got.get_brannow_constants(0x1234)->m_block_address[2], 0x400u);
    EXPECT_EQ(got.get_cfi_constants(0x89)->get_device_name(), "cfi flash one");
    EXPECT_EQ((*got.get_usercode_list())[0]->m_gia_offset, 4u);
    EXPECT_TRUE((*got.get_soc_iocsr_start_index())[0]->m_continuity);
    EXPECT_EQ((*got.get_soc_iocsr_start_index())[1]->m_end_index, 20u);
    EXPECT_EQ(got.get_asc_info()->m_asc_info, 0x4000u);
    const PGMIO_ARM_REDUNDANCY& redundancy = *got.get_redundancy_info();
    EXPECT_EQ(redundancy.getn_spare_rows(), 2u);
    EXPECT_EQ(redundancy.m_spare_rows[1], 12u);
    EXPECT_TRUE((*(*redundancy.m_w4_cram_map.at(7))[0]->m_first_stage_mux_list)[0]->m_dir_up);
    const PGMIO_HOLLERD_CONSTANTS& hollerd = *got.get_hollerd_constants();
    EXPECT_EQ(hollerd.m_siid->n_bits(), 12u);
    // All 12 bits were set, which gives 0xFFF, and the bits are compared as well as the length.
    EXPECT_EQ(hollerd.m_siid->get_data_in_word(0, 12), 0xFFFu);
    EXPECT_EQ(hollerd.m_siid_type[1], 0xB);
    unsigned size = 0, address = 0;
    got.get_internal_flash_constants()->get_block_info(9, size, address);
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(address, 64u);
    EXPECT_EQ(got.get_spare_row_constants()->m_spare_rows, (std::vector<std::uint16_t>{4, 5}));
    EXPECT_EQ((*got.get_options_list())[1]->m_size, 32u);
    ASSERT_EQ(got.get_n_meab_ram_column_info(), 2u);
    EXPECT_EQ(got.get_meab_ram_column_info()[0][13], 14u);
    EXPECT_EQ(got.get_meab_ram_column_info()[1][0], 0xFFFFu);
    EXPECT_EQ(got.get_meab_ram_column_info()[1][13], 0x8001u);
    EXPECT_EQ((*list)[1]->get_asc_info()->m_page_size, 256u);
    EXPECT_EQ((*list)[2]->get_cfi_constants(2)->get_device_name(), "b");
    // The empty set comes back with null pointers and not with default records.
    EXPECT_EQ((*list)[3]->get_f2p_constants(), nullptr);
    EXPECT_EQ((*list)[3]->get_meab_ram_column_info(), nullptr);

    // Written again from what was read: the same archive.
    PCF_DB_FOLDER again;
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> copies;
    // Going through the copy constructor puts it under test too: a member that either reading or
    // copying lost would change the bytes compared below.
    for (const PGMIO_PCF_FILE_INFO* set : *list)
        copies.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>(*set));
    again.write("full", std::move(copies));
    EXPECT_EQ(test_read_file<std::vector<unsigned char>>(again.programmer("full_pcf")), first);
}

// A set stored before the embedded-RAM column table was kept (the fuzz seed is such an
// archive behind its selector byte) still reads, without a table; written again it takes
// the current layout.
TEST(PgmioPcfPdb, SetsOfTheLayoutWithoutMeabRamColumnsRead)
{
    PCF_DB_FOLDER db;
    const std::string seed =
        test_read_file(PGMIO_TEST_SOURCE_DIR "/../../../fuzz/corpus/pgmio_pcf_archive/pcf_good.pdb");
    // The first byte is the selector and is cut off next, so there has to be something behind it.
    ASSERT_GT(seed.size(), 1u);
    ASSERT_TRUE(test_write_file(db.programmer("old_pcf"), seed.substr(1)));
    // Starts before the archive is opened, so a complaint made while reading the older layout
    // would be caught.
    MSG_TEST_CAPTURE capture;
    PGMIO_PCF_ENTRY* entry = nullptr;
    ASSERT_TRUE(PGMIO_PCF_DATA_SERVER::init_pcf("old", &entry));
    std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
    EXPECT_TRUE(capture.messages().empty());
    const auto* list = entry->get_pcf_file_info();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->empty());
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> copies;
    for (const PGMIO_PCF_FILE_INFO* set : *list)
    {
        // The older layout has no such table, and reading must leave the pointer null instead of
        // failing or making up columns.
        EXPECT_EQ(set->get_meab_ram_column_info(), nullptr);
        copies.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>(*set));
    }
    db.write("again", std::move(copies));
    const std::vector<unsigned char> again = test_read_file<std::vector<unsigned char>>(db.programmer("again_pcf"));
    // The ID is searched for with its low byte first: 0x3C91A5E7 is stored as E7 A5 91 3C. Finding
    // it shows that the rewritten archive uses the current class and not the older layout.
    const std::uint32_t id = PGMIO_PCF_FILE_INFO::s_thunk.get_class_id();
    const unsigned char current[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                      static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    EXPECT_NE(std::search(again.begin(), again.end(), current, current + 4), again.end());
}

// Archives that the database refuses: an error message, no entry, and (without a control
// file to fall back on) no sets.
TEST(PgmioPcfPdb, DamagedArchivesAreRefusedWhole)
{
    // An archive goes bad in one of two ways: the set is already inconsistent when written, or the
    // finished file is changed. Each case uses one and leaves the other plain.
    struct CASE
    {
        const char* name;
        std::function<std::unique_ptr<PGMIO_PCF_FILE_INFO>()> build;
        std::function<bool(const std::string&)> damage;
    };
    const auto as_is = [](const std::string&) { return true; };
    // The patches work on stored bytes, low byte first. FD FF is -3 as a signed 16-bit count;
    // turning "sof" into "pof" makes the same key appear twice; and a count of 5 exceeds the four
    // rows that the record has room for.
    const CASE cases[] = {
        {"truncated", [] { return make_full_set(); },
         [](const std::string& path) {
             // Cutting 9 bytes off the end leaves the start of the file intact, so the loss must
             // be noticed while reading.
             auto bytes = test_read_file(path);
             return test_write_file(path, bytes.substr(0, bytes.size() - 9));
         }},
        {"field count", [] {
             auto set = make_full_set();
             // The list still has the single field that make_full_set counted, so a count of 3
             // claims more than there is.
             set->set_n_fields(3);
             return set;
         },
         as_is},
        {"jedec count", [] {
             auto set = make_full_set();
             // The opposite mismatch: two entries in the list and a count of only 1.
             set->set_n_jedec_fields(1);
             return set;
         },
         as_is},
        {"null instruction", [] {
             auto set = make_full_set();
             // Freed before the pointer is cleared, as the set could no longer reach the
             // instruction afterwards.
             delete set->m_jtag_constants->m_instr_set[3];
             set->m_jtag_constants->m_instr_set[3] = nullptr;
             return set;
         },
         as_is},
        {"negative block count", [] { return make_full_set(); },
         [](const std::string& path) {
             // m_n_blocks 3 right before m_siid 0x1234.
             return pcf_patch_archive(path, {0x03, 0x00, 0x34, 0x12}, {0xFD, 0xFF, 0x34, 0x12});
         }},
        {"repeated key", [] { return make_full_set(); },
         [](const std::string& path) { return pcf_patch_archive(path, {'s', 'o', 'f'}, {'p', 'o', 'f'}); }},
        {"five spare rows", [] { return make_full_set(); },
         [](const std::string& path) {
             // Spare rows 11, 12, 0, 0 and their count 2.
             return pcf_patch_archive(path, {11, 0, 12, 0, 0, 0, 0, 0, 2}, {11, 0, 12, 0, 0, 0, 0, 0, 5});
         }},
        {"old format", [] { return make_full_set(); },
         [](const std::string& path) {
             // Changes the single byte at offset 8 and writes the file back before
             // pcf_patch_archive is called, since that function works on the file at the path.
             auto bytes = test_read_file<std::vector<unsigned char>>(path);
             bytes[8] = 0;
             return test_write_file(path, std::span<const unsigned char>(bytes)) &&
                    pcf_patch_archive(path, {}, {});
         }},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so every archive can be called "dev" and nothing is left
        // from the case before.
        PCF_DB_FOLDER db;
        db.write("dev", one(c.build()));
        // If the damage could not be done, the rest would test an intact archive, so the case ends
        // here.
        ASSERT_TRUE(c.damage(db.programmer("dev_pcf")));
        MSG_TEST_CAPTURE capture;
        PGMIO_PCF_ENTRY* entry = nullptr;
        // The call fails but still hands back an entry, which is why it gets an owner and is
        // checked to hold no sets, not even those read before the fault.
        EXPECT_FALSE(PGMIO_PCF_DATA_SERVER::init_pcf("dev", &entry));
        std::unique_ptr<PGMIO_PCF_ENTRY> owner(entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_file_info, nullptr);
        // Exactly one message for each damaged file, counted before the second lookup so that
        // nothing it reports can change the number.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_NE(capture.messages()[0].text.find("is corrupted"), std::string::npos);
        // A separate entry, so that this lookup does not overwrite the pointer that the owner
        // above already holds.
        PGMIO_PCF_ENTRY* lookup = nullptr;
        EXPECT_EQ(PGMIO_PCF_DATA_SERVER::get_pcf_file_info("dev", &lookup, true), nullptr);
        // Bad data is reported to the user as a message and must not end in an internal error.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        // Works whether or not the lookup supplied an entry, since deleting a null pointer does
        // nothing.
        delete lookup;
    }
}
