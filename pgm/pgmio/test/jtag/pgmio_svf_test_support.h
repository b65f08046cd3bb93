// Shared pieces of the SVF writer's tests: the independent SVF player check and a writer whose
// per-file buffers are set up by hand for one chain.
#pragma once

#include "pgm_chain_element.h"
#include "pgmio_svf.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

// The SVF player of the set-up, or "" when it is not installed.
inline std::string svf_player()
{
    return outside_tool_path(OUTSIDE_TOOL::OPENOCD);
}

// Plays `svf_path` on a dummy adapter.  TDO compares fail without hardware; the file passes when
// the player reads every command and reports no parse or length fault.  Without the player the
// test is reported skipped.
inline void expect_player_accepts(const std::string& svf_path)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::OPENOCD, svf_path + " is not played"))
        return;
    const std::string player = svf_player();
    const std::string log = svf_path + ".log";
    const std::string command = player +
                                " -c \"adapter driver dummy\" -c \"transport select jtag\""
                                " -c \"jtag newtap chip tap -irlen 10\" -c init -c \"svf " +
                                svf_path + " -nil -ignore_error\" -c shutdown >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    (void)status;
    const std::string text = test_read_file<std::string>(log);
    ::unlink(log.c_str());
    EXPECT_TRUE(std::regex_search(text, std::regex("svf file programmed.* for [0-9]+ commands"))) << text;
    for (const char* fault : {"fail to run command", "fail to parse", "value exceeds length", "programmed failed"})
        EXPECT_EQ(text.find(fault), std::string::npos) << fault << "\n" << text;
}

// A writer with an open output file and the per-file buffers of a chain whose devices have
// the given data-register lengths (chain order), as create_output_file would set them up.
struct SVF_SCRATCH
{
    TEST_FOLDER folder{"svf_scratch_"};
    std::filebuf file;  // what the writer's stream puts into
    PGMIO_SVF svf{0, false, 10000000, 4, false};
    std::string path = folder.file("scratch.svf");

    SVF_SCRATCH()
    {
        svf.m_end_state = new char[257]();
        open();
    }
    void open()
    {
        file.open(path, std::ios::out | std::ios::trunc);
        svf.m_svf_file.rdbuf(&file);
    }
    void chain(std::vector<PGM_CHAIN_ELEMENT*>* elements, unsigned total_ir, unsigned total_dr)
    {
        const unsigned n = unsigned(elements->size());
        svf.m_chain = elements;
        svf.m_n_devices = n;
        svf.m_pcf_info = new PGMIO_PCF_INFO*[n]();
        svf.m_total_ir_length = total_ir;
        svf.m_ir_buffer_bits = std::max(total_ir, 60u);
        svf.m_ir_buffer = new unsigned char[(svf.m_ir_buffer_bits + 7) / 8]();
        svf.m_total_dr_length = total_dr;
        const unsigned bytes = (total_dr + 7) / 8;
        svf.m_chain_data = new unsigned char[bytes]();
        svf.m_chain_mask = new unsigned char[bytes]();
        svf.m_chain_zeros = new unsigned char[bytes]();
        svf.m_chain_tdi = new unsigned char[bytes];
        std::memset(svf.m_chain_tdi, 0xFF, bytes);
    }
    // The text written so far; the file is then played and reopened empty.
    std::string take(bool play = true)
    {
        svf.m_svf_file.flush();
        file.close();
        std::string text = test_read_file<std::string>(path);
        if (play)
            expect_player_accepts(path);
        open();
        return text;
    }
};

// The value of the first scan clause `opener` ("TDI (", ...) at or after `from` in `text`, line
// breaks skipped, as `n` bits least significant first.
inline std::vector<bool> svf_clause_bits(const std::string& text, std::size_t from, const std::string& opener,
                                         unsigned n)
{
    std::size_t at = text.find(opener, from);
    std::string hex;
    if (at != std::string::npos)
        for (at += opener.size(); at < text.size() && text[at] != ')'; ++at)
            if (std::isxdigit(static_cast<unsigned char>(text[at])))
                hex += text[at];
    std::vector<bool> bits;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it)
        for (int b = 0; b < 4; ++b)
            bits.push_back((std::stoul(std::string(1, *it), nullptr, 16) >> b) & 1u);
    bits.resize(n);
    return bits;
}
