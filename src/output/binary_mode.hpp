// Standard output and standard error in binary mode: on Windows a stream in text mode turns each
// LF into CR LF, so the CR LF the programs write themselves would go out as CR CR LF. POSIX
// streams have no mode. The two halves: binary_mode_posix.cpp, binary_mode_windows.cpp.
#pragma once

#include <cstdio>

namespace datesrt {

void setBinaryMode(std::FILE* stream);

} // namespace datesrt
