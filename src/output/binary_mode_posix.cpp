#include "output/binary_mode.hpp"

namespace datesrt {

void setBinaryMode(std::FILE* /*stream*/) {}

} // namespace datesrt
