#pragma once

#include "datesrt/messages.hpp"

namespace datesrt {

// Indexed by MessageKey; each text may hold one "%s" or "%d".
extern const char* const kMessageTexts[kMessageCount];

} // namespace datesrt
