// Writes the sample playlist of examples/ (see worked_example.hpp), or with `sony-card` the Sony
// card's playlist of real_shape_playlists.hpp (13 clips, 2 h 46 min; .ci/recipes.sh joins test
// clips of its lengths). Built and run only on request: `cmake --build build --target sample`
// regenerates examples/00001.mpls.
#include "real_shape_playlists.hpp"
#include "worked_example.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
    const bool sonyCard = argc == 3 && std::strcmp(argv[2], "sony-card") == 0;
    if (argc != 2 && !sonyCard) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.mpls [sony-card]\n");
        return 2;
    }
    const datesrt::test::Bytes bytes =
        datesrt::test::buildPlaylist(sonyCard ? datesrt::test::sonyCard()
                                              : datesrt::test::workedExamplePlaylist())
            .bytes;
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
