// Doubles for the chain element's tests: a world of catalogue devices with their constant
// sets, a programming-file reader that hands out scripted images per path, a bitstream
// generator that appends scripted frames and places option fields by a table, a POF
// writer that records its calls, and a rival writer that swaps an output as it is committed.
// Each registers itself while it lives.
#pragma once

#include "dstr_enums.h"
#include "gen.h"
#include "msg_test.h"
#include "npcf.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_pofio_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_msg.h"
#include "pgmio_pr_mask.h"
#include "suite_file_replace_calls.h"
#include "zur_uroice_index_test.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// Counts the maps alive, so that a test sees each freed once.
class CHAIN_TEST_SENSITIVITY_MAP final : public PGMIO_SENSITIVITY_MAP
{
public:
    CHAIN_TEST_SENSITIVITY_MAP() { ++alive(); }
    ~CHAIN_TEST_SENSITIVITY_MAP() override { --alive(); }
    static int& alive()
    {
        static int n = 0;
        return n;
    }
};

struct CHAIN_TEST_DEVICE
{
    std::string name;
    int user_family = 0;
    int die = 1;
    int pkg = 0;
    unsigned n_pins = 0;
    std::string pcf = "test";
    bool dovrel = true;
    bool fbgen = false;
    std::uint16_t pof_id = 0;
    std::uint16_t family_variant = 0;
    PGMIO_DEVICE_INFO info;
};

// Catalogue devices found by name without regard to case, and their constant sets.  Every
// device starts with a plain set of 64 bits (images read their user code through it); the
// first set a test gives replaces it, later ones are appended.
class CHAIN_TEST_WORLD final : public PGMIO_PCF_SOURCE
{
public:
    CHAIN_TEST_WORLD()
        : m_replaced(pgmio_register_pcf_source(this)),
          m_catalogue([this](const std::string& name, bool*) -> const ZUR_UROICE* {
              for (const auto& device : m_devices)
                  if (gen_stricmp(device->get_name().c_str(), name.c_str()) == 0)
                      return device.get();
              return nullptr;
          })
    {
    }
    ~CHAIN_TEST_WORLD() override
    {
        pgmio_register_pcf_source(m_replaced);
        for (auto& entry : m_sets)
            for (PGMIO_PCF_FILE_INFO* info : entry.second.list)
                delete info;
    }
    CHAIN_TEST_WORLD(const CHAIN_TEST_WORLD&) = delete;
    CHAIN_TEST_WORLD& operator=(const CHAIN_TEST_WORLD&) = delete;

    const ZUR_UROICE* add(const CHAIN_TEST_DEVICE& described)
    {
        m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
            described.name, DEV_DEVICE_ENUM(described.die), DEV_FAMILY_ENUM(described.user_family), DEV_FAMILY_ENUM(described.user_family),
            DEV_PKG_ENUM(described.pkg), described.n_pins, described.pcf, described.pcf, false, false, false, described.dovrel, described.fbgen,
            new PGMIO_DEVICE_INFO(described.info), described.pof_id, described.family_variant, 0, 0, 0));
        const ZUR_UROICE* device = m_devices.back().get();
        give(device, 64);
        m_sets[device].default_only = true;
        return device;
    }
    const ZUR_UROICE* add(const std::string& name, int user_family)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = user_family;
        return add(described);
    }
    // A constant set of `bits` device bits, supported-scheme mask, conversion flag, options.
    PGMIO_PCF_FILE_INFO* give(const ZUR_UROICE* device, std::uint32_t bits, std::uint32_t scheme_mask = 0,
                              bool enable_f2p = true, std::vector<PGMIO_PCF_OPTIONS*> options = {})
    {
        auto* info = new PGMIO_PCF_FILE_INFO();
        pgmio_test_set_bit_count(*info, static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF));
        info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>(std::move(options)));
        info->set_prog_mode_mask(scheme_mask, scheme_mask);
        info->set_enable_f2p(enable_f2p);
        return give(device, std::unique_ptr<PGMIO_PCF_FILE_INFO>(info));
    }
    // A set the test made, taken over.
    PGMIO_PCF_FILE_INFO* give(const ZUR_UROICE* device, std::unique_ptr<PGMIO_PCF_FILE_INFO> owned)
    {
        PGMIO_PCF_FILE_INFO* info = owned.release();
        SETS& sets = m_sets[device];
        if (sets.default_only)
        {
            for (PGMIO_PCF_FILE_INFO* old : sets.list)
                delete old;
            sets.list.clear();
            sets.default_only = false;
        }
        sets.list.push_back(info);
        return info;
    }
    // A flash of the catalogue with one constant set of `bits` bits.
    const ZUR_UROICE* flash(const std::string& name, int user_family, std::uint32_t bits)
    {
        const ZUR_UROICE* device = add(name, user_family);
        give(device, bits);
        return device;
    }

    // The device's sets are gone, as for an installation that lacks them.
    void withdraw(const ZUR_UROICE* device)
    {
        auto it = m_sets.find(device);
        if (it == m_sets.end())
            return;
        for (PGMIO_PCF_FILE_INFO* info : it->second.list)
            delete info;
        m_sets.erase(it);
    }

    bool has_pcf_info(const ZUR_UROICE&) const override { return true; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE& device) const override
    {
        auto it = m_sets.find(&device);
        return it != m_sets.end() ? &it->second.list : nullptr;
    }

private:
    struct SETS
    {
        std::vector<PGMIO_PCF_FILE_INFO*> list;
        bool default_only = false;
    };
    MSG_TEST_CAPTURE m_capture;
    const PGMIO_PCF_SOURCE* m_replaced;
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::map<const ZUR_UROICE*, SETS> m_sets;
    ZUR_UROICE_INDEX_TEST m_catalogue;
};

// The programming-file reader: per path an image maker, the device and name written in the
// file, the maps it carries, and the path where it was found.  Unknown paths fail with the
// missing-file message, as the reader does.
class CHAIN_TEST_READER final : public PGMIO_FILE_READER_SOURCE
{
public:
    struct SCRIPT
    {
        std::function<PGMIO_BITFIELD*()> image;
        const ZUR_UROICE* device = nullptr;
        std::string device_name;
        bool with_maps = false;
        std::string found_at;
    };

    CHAIN_TEST_READER() : m_replaced(pgmio_register_file_reader(this)) {}
    ~CHAIN_TEST_READER() override { pgmio_register_file_reader(m_replaced); }
    CHAIN_TEST_READER(const CHAIN_TEST_READER&) = delete;
    CHAIN_TEST_READER& operator=(const CHAIN_TEST_READER&) = delete;

    void script(const std::string& path, SCRIPT script) { m_scripts[FIO_PATH(path).fullpath()] = std::move(script); }
    const std::vector<std::string>& reads() const { return m_reads; }

    bool read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image, const ZUR_UROICE** device,
                   const FIO_PATH&, std::string* device_name, bool, PGMIO_SENSITIVITY_MAP** map, bool,
                   PGMIO_PR_MASK** pr_mask, bool, PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at) override
    {
        m_reads.push_back(path.fullpath());
        const auto it = m_scripts.find(path.fullpath());
        if (it == m_scripts.end())
        {
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_PARTIAL_MISSING_FILE(path.fullpath()));
            msg->post();
            return false;
        }
        const SCRIPT& s = it->second;
        *filetime = 42;
        *image = s.image();
        *device = s.device;
        *device_name = s.device_name;
        if (s.with_maps)
        {
            if (map != nullptr)
                *map = new CHAIN_TEST_SENSITIVITY_MAP();
            if (pr_mask != nullptr)
                *pr_mask = new PGMIO_PR_MASK("pr");
            if (region_mask != nullptr)
                *region_mask = new PGMIO_REGION_MASK("region", 4ul, 0ul);
        }
        if (found_at != nullptr && !s.found_at.empty())
            *found_at = FIO_PATH(s.found_at);
        return true;
    }

private:
    PGMIO_FILE_READER_SOURCE* m_replaced;
    std::map<std::string, SCRIPT> m_scripts;
    std::vector<std::string> m_reads;
};

// The bitstream generator: appends one frame per entry of `frames` (bit size, fbgen block
// kind; the first data byte holds the entry's position), and reads or writes option fields
// placed by `fields` (option-bit kind, bit count, bit index).
class CHAIN_TEST_F2P final : public PGMIO_F2P_ENGINE
{
public:
    struct FRAME
    {
        std::uint32_t bits;
        std::uint32_t block;
    };
    struct CALL
    {
        std::string name;
        bool create_pgm_bitstream;
        int mode;
    };

    CHAIN_TEST_F2P() : m_replaced(pgmio_register_f2p_engine(this)) {}
    ~CHAIN_TEST_F2P() override
    {
        pgmio_register_f2p_engine(m_replaced);
    }
    CHAIN_TEST_F2P(const CHAIN_TEST_F2P&) = delete;
    CHAIN_TEST_F2P& operator=(const CHAIN_TEST_F2P&) = delete;

    std::vector<FRAME> frames;
    std::vector<CALL> calls;
    void field(unsigned kind, unsigned length, unsigned bit_index)
    {
        m_option_bits.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(kind), length, bit_index));
    }

    void create_bitstream(const ZUR_UROICE*, const std::string& name, bool create_pgm_bitstream,
                          PGMIO_CONFIG_SCHEME mode, PGM_CHAIN_ELEMENT* element) override
    {
        calls.push_back({name, create_pgm_bitstream, static_cast<int>(mode)});
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            auto* frame = new PGMIO_BIT_VECTOR(frames[i].bits, false, PGMIO_BIT_VECTOR_TYPE(3));
            frame->set_fbgen_block_type(frames[i].block);
            if (frames[i].bits >= 8)
                frame->get_base_address()[0] = static_cast<unsigned char>(i + 1);
            element->get_bv_list()->push_back(frame);
        }
    }
    const NPCF_DYN_DATA* option_bit_fields(const ZUR_UROICE*) override { return &m_option_bits; }
    bool modify_fbgen_option_frame(const ZUR_UROICE*, PGMIO_BIT_VECTOR* frame, unsigned kind, unsigned char* data,
                                   unsigned n_bytes, std::uint32_t* n_bits) override
    {
        if (m_option_bits.get_ob_datas() == nullptr)
            return false;
        for (const NPCF_OB_DATA* f : *m_option_bits.get_ob_datas())
            if (f->get_ob_data_type() == kind)
            {
                *n_bits = f->get_data_length();
                if (*n_bits > 8 * n_bytes)
                    return false;
                PGMIO_BITFIELD::write_bitstream_by_location(frame->get_base_address(), data, f->get_bit_index(),
                                                            f->get_data_length());
                return true;
            }
        return false;
    }
    // Option fields of the raw-byte form are written inside the first `raw_bytes` bytes only.
    std::uint32_t raw_bytes = 0;
    bool modify_fbgen_option_bytes(const ZUR_UROICE*, unsigned char* base, unsigned kind, unsigned char* data,
                                   unsigned n_bytes, std::uint32_t* n_bits) override
    {
        if (m_option_bits.get_ob_datas() == nullptr)
            return false;
        for (const NPCF_OB_DATA* f : *m_option_bits.get_ob_datas())
            if (f->get_ob_data_type() == kind)
            {
                *n_bits = f->get_data_length();
                if (*n_bits > 8 * n_bytes || std::uint64_t(f->get_bit_index()) + *n_bits > 8ull * raw_bytes)
                    return false;
                PGMIO_BITFIELD::write_bitstream_by_location(base, data, f->get_bit_index(), f->get_data_length());
                return true;
            }
        return false;
    }
    // Option values read from frames: per option kind, the value for frames that hold it.
    std::map<int, std::uint32_t> option_values;
    std::uint32_t get_option_data(const ZUR_UROICE*, PGMIO_BIT_VECTOR*, PGMIO_PCF_OPTIONS_ENUM option) override
    {
        const auto it = option_values.find(static_cast<int>(option));
        return it != option_values.end() ? it->second : 0;
    }
    std::map<int, std::uint32_t> pcf_values;
    std::uint32_t get_pcf_option_value(const ZUR_UROICE*, PGMIO_PCF_OPTIONS_ENUM option) override
    {
        const auto it = pcf_values.find(static_cast<int>(option));
        return it != pcf_values.end() ? it->second : 0;
    }

private:
    PGMIO_F2P_ENGINE* m_replaced;
    NPCF_DYN_DATA m_option_bits{NPCF_DYN_DATA_TYPE(10), 0, true};
};

// The POF writer: records each write and answers `result`.
class CHAIN_TEST_POFIO final : public PGMIO_POFIO_ENGINE
{
public:
    struct CALL
    {
        std::string device;
        std::string kind;
        std::string target;
        std::string name;
        bool use_sec;
        std::vector<std::string> clamp;
    };

    CHAIN_TEST_POFIO() : m_replaced(pgmio_register_pofio_engine(this)) {}
    ~CHAIN_TEST_POFIO() override { pgmio_register_pofio_engine(m_replaced); }
    CHAIN_TEST_POFIO(const CHAIN_TEST_POFIO&) = delete;
    CHAIN_TEST_POFIO& operator=(const CHAIN_TEST_POFIO&) = delete;

    bool result = true;
    std::vector<CALL> calls;

    bool write_pof_file(const ZUR_UROICE* device, const std::string& kind, const FIO_PATH& target,
                        const PGMIO_BITFIELD* image, const std::string& name, PGMIO_SENSITIVITY_MAP*,
                        const PGMIO_PR_MASK*, const PGMIO_REGION_MASK*, std::vector<std::string>*, std::uint32_t,
                        bool use_sec, bool, std::uint32_t) override
    {
        calls.push_back({device->get_name(), kind, target.fullpath(), name, use_sec, *image->get_clamp_vector()});
        return result;
    }

private:
    PGMIO_POFIO_ENGINE* m_replaced;
};

// The HPS I/O segment file: keeps what it is given and hands it back to its reader.
class CHAIN_TEST_HPS_IOCSR final : public PGMIO_HPS_IOCSR_ENGINE
{
public:
    CHAIN_TEST_HPS_IOCSR() : m_replaced(pgmio_register_hps_iocsr_engine(this)) {}
    ~CHAIN_TEST_HPS_IOCSR() override { pgmio_register_hps_iocsr_engine(m_replaced); }
    CHAIN_TEST_HPS_IOCSR(const CHAIN_TEST_HPS_IOCSR&) = delete;
    CHAIN_TEST_HPS_IOCSR& operator=(const CHAIN_TEST_HPS_IOCSR&) = delete;

    std::string path;
    std::string device_name;
    std::vector<HPS_IOCSR_INFO> records;
    std::uint32_t settings = 0;
    int writes = 0;

    bool write_file(const FIO_PATH& target, std::string name, const std::vector<HPS_IOCSR_INFO*>& segments,
                    std::uint32_t value) override
    {
        ++writes;
        path = target.fullpath();
        device_name = std::move(name);
        records.clear();
        for (const HPS_IOCSR_INFO* s : segments)
            records.push_back(*s);
        settings = value;
        return true;
    }
    bool read_file(FIO_PATH, std::vector<HPS_IOCSR_INFO*>** segments, std::string* name,
                   std::uint32_t* value) override
    {
        for (const HPS_IOCSR_INFO& r : records)
            (*segments)->push_back(new HPS_IOCSR_INFO(r));
        *name = device_name;
        *value = settings;
        return true;
    }

private:
    PGMIO_HPS_IOCSR_ENGINE* m_replaced;
};

// Messages captured so far whose name is `name` ("EPGMIO_CRC_ERROR", ...).
inline std::size_t chain_test_count(const std::string& name)
{
    std::size_t n = 0;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.name == name)
            ++n;
    return n;
}

// A rival writer: when the whole-file write of a file whose temporary's name starts with
// `marker` is closed (after every write, before its rename), another file with `other` bytes
// takes that temporary's name, so that from then on the name holds the rival's bytes.  Once.
class CHAIN_TEST_SWAPPED_OUTPUT final : public SUITE_FILE_REPLACE_CALLS
{
public:
    CHAIN_TEST_SWAPPED_OUTPUT(std::string marker, std::string other) : m_marker(std::move(marker)), m_other(std::move(other))
    {
        suite_file_replace_set_calls(this);
    }
    ~CHAIN_TEST_SWAPPED_OUTPUT() override { suite_file_replace_set_calls(nullptr); }
    CHAIN_TEST_SWAPPED_OUTPUT(const CHAIN_TEST_SWAPPED_OUTPUT&) = delete;
    CHAIN_TEST_SWAPPED_OUTPUT& operator=(const CHAIN_TEST_SWAPPED_OUTPUT&) = delete;

    int close(int fd) override
    {
        char path[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        const std::string name = n > 0 ? std::string(path, std::size_t(n)) : std::string();
        if (!swapped && name.find("/" + m_marker + ".tmp.") != std::string::npos)
        {
            const std::string rival = name + ".rival";
            if (std::FILE* f = std::fopen(rival.c_str(), "wb"))
            {
                std::fwrite(m_other.data(), 1, m_other.size(), f);
                swapped = std::fclose(f) == 0 && std::rename(rival.c_str(), name.c_str()) == 0;
            }
        }
        return SUITE_FILE_REPLACE_CALLS::close(fd);
    }
    bool swapped = false;

private:
    std::string m_marker;
    std::string m_other;
};
