// libFuzzer target: any byte string is a playlist file, through the checks and the writer.
#include <cstddef>
#include <cstdint>

#include "harness.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    datesrt::fuzz::prepareHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datesrt::fuzz::runImage(data, size);
    return 0;
}
