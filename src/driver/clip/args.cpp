#include "driver/clip/args.hpp"

#include <cstring>

namespace datesrt {

namespace {

constexpr char kOutputDirEquals[] = "--output-dir=";
constexpr std::size_t kOutputDirEqualsLength = sizeof kOutputDirEquals - 1;

bool isOption(const char* arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

// "--name VALUE" or "--name=VALUE": true when `argv[i]` is the option `name`, with its value in
// `value` (nullptr when the command line ends first) and `i` past it.
bool readValueOption(const char* name, int argc, char** argv, int& i, const char*& value) {
    const char* arg = argv[i];
    const std::size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0) {
        return false;
    }
    if (arg[length] == '=') {
        value = arg + length + 1;
        return true;
    }
    if (arg[length] != '\0') {
        return false;
    }
    value = i + 1 < argc ? argv[++i] : nullptr;
    return true;
}

// --shift and --format with their values into `args`: true when `argv[i]` is one of them, with
// `i` past its value; a missing value is the outcome.
bool readDateOption(int argc, char** argv, int& i, ClipArgs& args) {
    const char* arg = argv[i];
    const char* value = nullptr;
    if (!readValueOption("--shift", argc, argv, i, value) &&
        !readValueOption("--format", argc, argv, i, value)) {
        return false;
    }
    if (value == nullptr) {
        args.outcome = ArgsOutcome::MissingValue;
        args.badArg = arg;
    } else {
        (arg[2] == 's' ? args.shift : args.format) = value;
    }
    return true;
}

} // namespace

ClipArgs readClipArgs(int argc, char** argv) {
    ClipArgs args;
    int i = 1;
    for (; i < argc && isOption(argv[i]); ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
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
            args.outputDir = argv[++i];
            continue;
        }
        if (std::strncmp(arg, kOutputDirEquals, kOutputDirEqualsLength) == 0) {
            args.outputDir = arg + kOutputDirEqualsLength;
            continue;
        }
        // The value after --shift may begin with "-": an earlier shift, "-1:00".
        if (readDateOption(argc, argv, i, args)) {
            if (args.outcome != ArgsOutcome::Run) {
                return args;
            }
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
