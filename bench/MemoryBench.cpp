#include "bench/PreparedPreamp.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
// Heap bytes in use, small blocks and mapped large ones alike.
double heapBytes()
{
    const auto m = mallinfo2();
    return (double) m.uordblks + (double) m.hblkhd;
}

// What a preamp instance holds on the heap once prepared (both chains, the
// tube tables and their combined grids at the rate class of the factor),
// for the first instance of the process and for a second beside it.
// Argument: oversampling index.
void PreampInstanceMemory (benchmark::State& state)
{
    const int k = (int) state.range (0);
    const double before = heapBytes();
    auto first = klavorbench::preparedPreamp (0, k);
    const double firstBytes = heapBytes() - before;
    double secondBytes = 0.0;
    for (auto _ : state)
    {
        const double start = heapBytes();
        auto second = klavorbench::preparedPreamp (1, k);
        secondBytes = heapBytes() - start;
        benchmark::DoNotOptimize (second.get());
    }
    state.counters["firstInstanceMB"] = firstBytes / 1.0e6;
    state.counters["secondInstanceMB"] = secondBytes / 1.0e6;
}
BENCHMARK (PreampInstanceMemory)->ArgName ("k")->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
