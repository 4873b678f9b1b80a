#include "tests/support/SmallStackThread.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerRunDriver (int* argc, char*** argv, int (*callback) (const std::uint8_t*, std::size_t));

// libFuzzer's whole loop runs on a thread with a small stack, as some hosts
// restore state on, so every input is read there: deep recursion crashes
// instead of passing on the main thread's large stack, and no input pays for
// a hand-over between threads. libFuzzer's own frames take about 2 KB of the
// same stack.
int main (int argc, char** argv)
{
    int result = 0;
    SmallStackThread thread;
    thread.run ([&] { result = LLVMFuzzerRunDriver (&argc, &argv, &LLVMFuzzerTestOneInput); });
    return result;
}
