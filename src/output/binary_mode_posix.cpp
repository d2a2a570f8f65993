#include "output/binary_mode.hpp"

namespace datesrt {

void setBinaryMode(std::FILE*) {}

} // namespace datesrt
