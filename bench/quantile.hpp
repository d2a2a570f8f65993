// The benchmarks' one summary of repeated figures: the value at a fraction of the sorted values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace datesrt::bench {

// The value at fraction p of the sorted values, between neighbours where it falls between (the
// median at 0.5, the quartiles at 0.25 and 0.75), as bench/lib/single-run.awk takes it for
// bench/run.sh's single runs. The values must not be empty.
inline double quantile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double at = static_cast<double>(values.size() - 1) * p;
    const auto i = static_cast<std::size_t>(at);
    return i + 1 < values.size()
               ? values[i] + (at - static_cast<double>(i)) * (values[i + 1] - values[i])
               : values[i];
}

} // namespace datesrt::bench
