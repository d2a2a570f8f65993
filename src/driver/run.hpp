#pragma once

namespace datesrt {

// The whole run: argument, load, checks, subtitle files. Returns the exit status, 0 or -1.
// The console is flushed by the caller.
int runDatesrt(int argc, char** argv);

} // namespace datesrt
