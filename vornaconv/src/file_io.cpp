/*
 * Writes the collected bytes out, counting the buffer empty even when that fails.
 */
#include "file_io.h"

namespace vorna {

bool OutputBuffer::flush()
{
    const std::size_t n = used_;
    used_ = 0;
    return writeAll(fd_, data_, n);
}

} // namespace vorna
