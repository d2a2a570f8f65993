// Writes the seed corpus of the byte-level fuzz target: playlists made by the test playlist
// writer that pass every check, and some that fail each check or point a structure past the end
// of the file. Usage: make_seeds DIRECTORY (regenerate with: cmake --build build --target seeds)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "playlist_writer.hpp"
#include "worked_example.hpp"

namespace {

using datesrt::test::datedScene;
using datesrt::test::playItem;
using datesrt::test::PlaylistDesc;
using datesrt::test::undatedScene;

// Two clips and an undated scene between their dated ones: the base of most seeds below. Not
// the tests' typical playlist, which has no undated scene.
PlaylistDesc twoClipsAndAnUndatedScene() {
    PlaylistDesc desc;
    desc.items = {playItem("00001", 3500), playItem("00002", 2000)};
    desc.scenes = {datedScene(2008, 9, 10, 14, 24, 20), undatedScene(),
                   datedScene(2008, 9, 10, 15, 0, 0)};
    return desc;
}

std::vector<std::pair<std::string, datesrt::test::Bytes>> seeds() {
    std::vector<std::pair<std::string, datesrt::test::Bytes>> out;
    auto add = [&](const char* name, const PlaylistDesc& desc) {
        out.emplace_back(name, datesrt::test::buildPlaylist(desc).bytes);
    };

    add("two_clips_and_an_undated_scene", twoClipsAndAnUndatedScene());
    add("worked_example", datesrt::test::workedExamplePlaylist());
    add("no_playitems", PlaylistDesc{});

    // Durations of 0, 999, 1000 and more ms, a repeated clip name, and scenes a second before
    // the calendar's carries: a Gregorian leap day, a century that is not one, a new year that
    // needs five digits.
    PlaylistDesc shortItems;
    shortItems.items = {playItem("00010", 2500), playItem("00011", 1500), playItem("00012", 0),
                        playItem("00013", 999),  playItem("00014", 1999), playItem("00010", 1000)};
    shortItems.scenes = {datedScene(2000, 2, 28, 23, 59, 59),
                         datedScene(2100, 2, 28, 23, 59, 59),
                         undatedScene(),
                         datedScene(1, 1, 1, 0, 0, 0),
                         datedScene(2008, 9, 10, 14, 24, 20),
                         datedScene(9999, 12, 31, 23, 59, 59),
                         datedScene(2008, 2, 29, 23, 59, 59)};
    add("short_items_and_calendar_carries", shortItems);

    // An hour and two seconds: the cue times carry into the hours.
    PlaylistDesc hour;
    hour.items = {playItem("01000", 3602000, 0xFFFFFF00u)};
    hour.scenes = {datedScene(2008, 9, 10, 23, 30, 0)};
    add("hour_long_item", hour);

    // OUT below IN: 26.5 hours, more cues than the harness writes.
    PlaylistDesc wrapped;
    wrapped.items = {playItem("00001", 0, 1)};
    wrapped.items[0].outTime = 0;
    wrapped.scenes = {datedScene(2008, 9, 10, 14, 24, 20)};
    add("wrapped_in_out", wrapped);

    PlaylistDesc oddLengths = twoClipsAndAnUndatedScene();
    oddLengths.items[0].length = 0;
    oddLengths.items[1].length = 60;
    add("odd_playitem_lengths", oddLengths);

    // Refusals, one per check.
    PlaylistDesc desc = twoClipsAndAnUndatedScene();
    desc.magic = "MPLS0200";
    add("bad_magic", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.extEntryCount = 2;
    add("two_extension_entries", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.plexTag = "plex";
    add("lower_case_plex_tag", desc);
    const datesrt::test::Layout at = datesrt::test::buildPlaylist(twoClipsAndAnUndatedScene()).at;
    desc = twoClipsAndAnUndatedScene();
    desc.sceneBlockSize = static_cast<std::uint16_t>(at.sceneBlockSize - 1);
    add("bad_scene_block_size", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.scenes[1] = datedScene(2008, 1, 1, 0, 0, 0);
    add("count_mismatch", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.items[1].clip = "00/01";
    add("unsafe_clip_name", desc);

    // Structures past the end of the file, the length sum still true.
    desc = twoClipsAndAnUndatedScene();
    desc.extDataBlockStart = at.end - (datesrt::test::kPlexHeadSize - 1) - at.extensionData;
    add("plex_head_cut_short", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.sceneCount = 992;
    desc.sceneBlockSize = 65474;
    add("scene_records_outside", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.items[0].lengthField = 0xFFFF;
    add("later_playitem_outside", desc);
    desc = twoClipsAndAnUndatedScene();
    desc.truncateTo = at.plex + 100;
    add("cut_inside_plex_head", desc);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    for (const auto& [name, bytes] : seeds()) {
        std::ofstream file(directory / (name + ".mpls"), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", (directory / name).c_str());
            return 1;
        }
    }
    return 0;
}
