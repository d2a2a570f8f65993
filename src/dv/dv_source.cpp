#include "dv/dv_source.hpp"

#include <cassert>
#include <cstring>

namespace datesrt {

void beginWindow(DvWindow& window, const DvSource& source) {
    window.start = 0;
    window.used = 0;
    window.source = &source;
    window.failed = false;
}

bool windowBytes(DvWindow& window, std::uint64_t pos, std::size_t size, ByteView& view,
                 ByteOffset& at) {
    assert(size <= kDvWindowSize - kDvPage);
    const std::uint64_t fileSize = window.source->size;
    if (window.failed || pos > fileSize || size > fileSize - pos) {
        return false;
    }
    if (pos < window.start || pos + size > window.start + window.used) {
        // The window moves to the page that holds `pos`; the bytes it already has from there on
        // move down with it, and the rest is read after them, up to the window's end or the
        // file's.
        const std::uint64_t newStart = pos - pos % kDvPage;
        std::size_t kept = 0;
        if (newStart >= window.start && newStart < window.start + window.used) {
            kept = static_cast<std::size_t>(window.start + window.used - newStart);
            std::memmove(window.bytes, window.bytes + (newStart - window.start), kept);
        }
        const std::uint64_t left = fileSize - (newStart + kept);
        const std::size_t wanted =
            left < kDvWindowSize - kept ? static_cast<std::size_t>(left) : kDvWindowSize - kept;
        window.start = newStart;
        window.used = kept;
        if (wanted > 0 && !window.source->read(window.source->context, newStart + kept,
                                               window.bytes + kept, wanted)) {
            window.failed = true;
            window.used = 0;
            return false;
        }
        window.used = kept + wanted;
    }
    view.data = window.bytes;
    view.size = static_cast<std::uint32_t>(window.used);
    at = static_cast<ByteOffset>(pos - window.start);
    return true;
}

} // namespace datesrt
