/*
 * Reads leading options left to right until the first clip name, leaving the clips in argv from
 * firstClip on. Help, version and errors return at once, before firstClip is set.
 */
#include "clip/clip_args.hpp"

#include <cstring>

namespace datesrt {

namespace {

constexpr char kOutputDirEquals[] = "--output-dir=";
// Less the terminating NUL: 13 characters, so strncmp matches the prefix alone.
constexpr std::size_t kOutputDirEqualsLength = sizeof kOutputDirEquals - 1;

// A lone "-" or an empty argument is no option and ends the options as a clip.
bool isOption(const char* arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

} // namespace

ClipArgs readClipArgs(int argc, char** argv) {
    ClipArgs args;
    int i = 1;
    for (; i < argc && isOption(argv[i]); ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            // Steps past "--", so that clip names after it may start with '-'.
            ++i;
            break;
        }
        if (std::strcmp(arg, "--help") == 0) {
            args.outcome = ArgsOutcome::Help;
            return args;
        }
        if (std::strcmp(arg, "--version") == 0) {
            args.outcome = ArgsOutcome::Version;
            return args;
        }
        if (std::strcmp(arg, "--force") == 0) {
            args.force = true;
            continue;
        }
        if (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output-dir") == 0) {
            if (i + 1 >= argc) {
                args.outcome = ArgsOutcome::MissingFolder;
                args.badArg = arg;
                return args;
            }
            // Taken whatever it looks like: "-o --force" names a folder "--force".
            args.outputDir = argv[++i];
            continue;
        }
        if (std::strncmp(arg, kOutputDirEquals, kOutputDirEqualsLength) == 0) {
            args.outputDir = arg + kOutputDirEqualsLength;
            continue;
        }
        args.outcome = ArgsOutcome::UnknownOption;
        args.badArg = arg;
        return args;
    }
    args.firstClip = i;
    if (i >= argc) {
        args.outcome = ArgsOutcome::NoClip;
    }
    return args;
}

} // namespace datesrt
