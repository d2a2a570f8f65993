// The English texts of datesrt's two options, --help and --version. They are no messages of a
// run (those are the Japanese table, messages_table.hpp): they answer a question and end it.
#pragma once

namespace datesrt {

// Every line ends in a line feed, printed as CR LF.
extern const char kHelpText[];
extern const char kVersionText[];

} // namespace datesrt
