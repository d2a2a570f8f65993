// datesrt-clip's command line: `datesrt-clip [-o DIR] [--force] [--shift SHIFT]
// [--format FORMAT] CLIP-OR-FOLDER...`. The options
// come first; the first argument that is not one, or the one after `--`, begins the clips, so
// that a clip named "-x.MTS" can be given after `--`. A lone "-" is a clip's name, not an option.
#pragma once

namespace datesrt {

enum class ArgsOutcome {
    Run,           // read the clips from `firstClip` on
    Help,          // --help: print the help, read nothing
    Version,       // --version
    NoClip,        // no clip or folder given
    UnknownOption, // `badArg` is the option
    MissingFolder, // -o or --output-dir without its folder
    MissingValue,  // --shift or --format without its value: `badArg` is the option
};

struct ClipArgs {
    ArgsOutcome outcome = ArgsOutcome::Run;
    const char* outputDir = nullptr; // -o DIR; nullptr: each file beside its clip
    bool force = false;              // --force: replace a file of more than dates too
    const char* shift = nullptr;     // --shift's text, not yet read; nullptr: none
    const char* format = nullptr;    // --format's text, not yet read; nullptr: the default
    int firstClip = 0;               // index into argv
    const char* badArg = nullptr;
};

ClipArgs readClipArgs(int argc, char** argv);

} // namespace datesrt
