// What the debug link's tests share: a session on the installed target, reset and halted, with
// bus-word accesses, and monitor records of a given role.
#pragma once

#include "kivo2oci.h"
#include "runcorrel_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class TEST_SESSION
{
public:
    TEST_SESSION() : session(std::make_unique<KIVO2DEBUG>(nullptr, -1, -1))
    {
        int detail = 0;
        EXPECT_EQ(session->open_internal("test", detail, false), 0);
        EXPECT_EQ(session->reset_and_enter_debug_mode(), 0);
    }

    KIVO2DEBUG* operator->() const { return session.get(); }
    KIVO2DEBUG& operator*() const { return *session; }

    // Accesses of 1, 2 or 4 bytes; values in the processor's byte order.
    void write(std::uint32_t address, std::uint32_t value, unsigned bytes = 4)
    {
        std::uint8_t b[4];
        for (unsigned i = 0; i < bytes; ++i)
            b[i] = static_cast<std::uint8_t>(value >> (8 * (session->get_big_endian() ? bytes - 1 - i : i)));
        EXPECT_EQ(session->write_memory(address, b, bytes, 0), 0) << std::hex << address;
    }
    std::uint32_t read(std::uint32_t address, unsigned bytes = 4)
    {
        std::uint8_t b[4] = {};
        std::uint32_t done = 0;
        EXPECT_EQ(session->read_memory(address, b, bytes, done, 0), 0) << std::hex << address;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value |= std::uint32_t(b[i]) << (8 * (session->get_big_endian() ? bytes - 1 - i : i));
        return value;
    }
    std::vector<std::uint8_t> bytes(std::uint32_t address, std::uint32_t length)
    {
        std::vector<std::uint8_t> out(length);
        std::uint32_t done = 0;
        EXPECT_EQ(session->read_memory(address, out.data(), length, done, 0), 0);
        return out;
    }

    // Runs one command to its end; the result word, or ~0 when the reads failed.
    std::uint32_t command(std::vector<std::uint32_t> words, unsigned timeout_ms = 20000)
    {
        std::uint32_t result = 0xFFFFFFFF;
        const KIVO2OCI::MONITOR_INFO* monitor = session->get_current_monitor();
        EXPECT_EQ(session->send_command(words.data(), timeout_ms, static_cast<unsigned>(words.size())), 0);
        session->read_ocimem(new PENDING_OCIMEM_DWORD(session.get(), &result, monitor->buffer_first - 1, 1));
        return session->check_pending(true) ? result : 0xFFFFFFFF;
    }

    std::unique_ptr<KIVO2DEBUG> session;
};

// A monitor record: the role word, then `words - 1` words of code (the SPI role's load and
// store words for registers 0 to 5 at 32-bit spacing among them).
struct TEST_MONITOR
{
    TEST_MONITOR(std::uint32_t role, unsigned words, unsigned buffer_first, unsigned buffer_last,
                 unsigned (*patch)(KIVO2OCI*, std::uint32_t*, unsigned) = nullptr, unsigned position = 0)
        : code(words, 0)
    {
        code[0] = role;
        if (role == RUNCORREL_ROLE_SPI)
            for (std::uint32_t reg = 0; reg < 6; ++reg)
                code[1 + reg] = 0xA0000035u | (reg % 2 ? 2u : 0u) | ((4 * reg) << 6);
        info = {code.data(), words, buffer_first, buffer_last, patch, position};
    }
    std::vector<std::uint32_t> code;
    KIVO2OCI::MONITOR_INFO info;
};
