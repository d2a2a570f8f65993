// Writes the sample playlist of examples/ (see worked_example.hpp). Built and run only on
// request: `cmake --build build --target sample` regenerates examples/00001.mpls.
#include "worked_example.hpp"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.mpls\n");
        return 2;
    }
    const datesrt::test::Bytes bytes =
        datesrt::test::buildPlaylist(datesrt::test::workedExamplePlaylist()).bytes;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
