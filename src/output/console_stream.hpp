// The console of both programs: standard output and standard error, each through an OutStream
// of its own in binary mode (on Windows a text-mode stream would turn the CR LF written here
// into CR CR LF). A program writes its texts and line ends into them and flushes where its lines
// are to be seen.
#pragma once

#include "output/out_stream.hpp"

namespace datesrt {

OutStream& standardOutput();
OutStream& standardError();

// Text as it is, up to its terminating NUL.
void putText(OutStream& out, const char* text);

// The line end of every line the programs write: CR LF.
void putLineEnd(OutStream& out);

} // namespace datesrt
