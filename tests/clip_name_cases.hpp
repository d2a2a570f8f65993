// Clip names and whether the program accepts them. A clip name becomes the subtitle file's name,
// so a name is refused when it would leave the current directory, be cut short, hold bytes that
// Windows refuses in a file name or that reach the terminal, or name a Windows device. The rows
// become rows of the playlist case tables (playlist_cases.hpp), which the reader's tests run
// through the checks and the whole-run tests through the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace datesrt::test {

struct ClipNameCase {
    const char* name;
    std::size_t playItem; // which PlayItem of the two of a typical playlist carries the name
    std::string clip;     // five bytes
    bool accepted;
};

inline std::vector<ClipNameCase> clipNameCases() {
    using namespace std::string_literals;
    return {
        // Out of the current directory, or cut short at a zero byte.
        {"SlashInFirstClip", 0, "../01", false},
        {"BackslashInFirstClip", 0, "00\\01", false},
        {"ColonInFirstClip", 0, "C:001", false},
        {"ZeroByteInFirstClip", 0,
         "000\0"
         "1"s,
         false},
        {"SlashInLaterClip", 1, "0/001", false},
        {"ColonInLaterClip", 1, "0000:", false},
        {"ZeroByteInLaterClip", 1,
         "\0"
         "0001"s,
         false},
        // Control bytes would reach the terminal through the console line naming the file (an
        // escape sequence can rewrite the screen), and Windows refuses them in file names.
        {"EscapeSequence", 0, "\x1b[2J0", false},
        {"ControlByte01", 0, "0000\x01", false},
        {"ControlByte1F", 0,
         "\x1f"
         "0000",
         false},
        {"DeleteByte", 1,
         "00\x7f"
         "00",
         false},
        // Characters Windows refuses in a file name.
        {"Asterisk", 0, "0000*", false},
        {"QuestionMark", 0, "?0000", false},
        {"DoubleQuote", 0, "00\"00", false},
        {"LessThan", 0, "<0000", false},
        {"GreaterThan", 1, "0000>", false},
        {"Bar", 0, "00|00", false},
        // Windows device names: the part before the first '.', trailing blanks dropped, any case.
        {"ConWithExtension", 0, "CON.x", false},
        {"ConLowerCaseWithBlanks", 0, "con  ", false},
        {"NulMixedCase", 0, "Nul.1", false},
        {"Com1WithDot", 0, "COM1.", false},
        {"Com0", 0, "com0 ", false},
        {"Lpt9WithBlank", 0, "lpt9 ", false},
        {"AuxWithTwoDots", 0, "AUX..", false},
        {"Prn", 0, "PRN  ", false},
        // COM and LPT with a superscript digit one to three, in UTF-8 (C2 B9, C2 B2, C2 B3).
        {"Com1Superscript", 0, "COM\xC2\xB9", false},
        {"Com2SuperscriptMixedCase", 1, "cOm\xC2\xB2", false},
        {"Lpt3Superscript", 0, "LPT\xC2\xB3", false},
        // At the second PlayItem: not even the first PlayItem's file may be written.
        {"NulInLaterClip", 1, "NUL.x", false},
        // Names that only look like devices, and bytes that stay as they are.
        {"ConFollowedByLetters", 0, "CONxx", true},
        {"Con1IsNoDevice", 0, "CON1.", true},
        {"Com10IsNoDevice", 1, "COM10", true},
        {"NullIsNoDevice", 0, "NULL ", true},
        {"LptWithoutDigit", 0, "LPT. ", true},
        {"LettersDigitsAndPunctuation", 0, "Ab_9-", true},
        {"ShiftJisBytes", 1, "\x83\x8B.-_", true},
    };
}

} // namespace datesrt::test
