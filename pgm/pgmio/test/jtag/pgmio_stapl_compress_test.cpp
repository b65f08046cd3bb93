// The STAPL array compressor called from several threads at once, each call parsing its input in
// chunks on the threads of the process.
#include "pgmio_jam.h"
#include "pgmio_stapl_array.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

// Calls running side by side, each with chunks of its own size, give the serial stream and
// result, with room to spare and with too little.
TEST(PgmioStaplCompress, ConcurrentChunkedCallsGiveTheSerialStream)
{
    std::vector<unsigned char> data(300000);
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = i % 5000 < 2000 ? 0 : i > 9000 && i % 3 ? data[i - 7001] : static_cast<unsigned char>(rng());
    for (unsigned limit : {400000u, 100000u})
    {
        std::vector<unsigned char> serial(limit);
        const unsigned expected =
            pgmio_stapl_compress_chunked(data.data(), static_cast<unsigned>(data.size()), serial.data(), limit,
                                         SVF_JBC_2, 0xFFFFFFFFu, 0);
        std::vector<std::vector<unsigned char>> outs(3, std::vector<unsigned char>(limit, 0xEE));
        std::vector<unsigned> results(outs.size());
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < outs.size(); ++t)
            threads.emplace_back([&, t] {
                results[t] = pgmio_stapl_compress_chunked(data.data(), static_cast<unsigned>(data.size()),
                                                          outs[t].data(), limit, SVF_JBC_2, 0,
                                                          static_cast<std::uint32_t>(3000 + 1000 * t));
            });
        for (auto& thread : threads)
            thread.join();
        for (std::size_t t = 0; t < outs.size(); ++t)
        {
            EXPECT_EQ(results[t], expected) << "limit " << limit << " call " << t;
            EXPECT_EQ(outs[t], serial) << "limit " << limit << " call " << t;
        }
    }
}
