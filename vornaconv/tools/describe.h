// Texts vorna2txt shows to operators: the reasons a data file is refused and its --info page.
#pragma once

#include "job.h"

#include <cstdint>
#include <string>

namespace vorna {

// Bytes as a quoted C-style text: printable ASCII as it is, \r \n \t \0 \\ \" and \xHH otherwise.
std::string escaped(const std::uint8_t* bytes, std::size_t length);

// The one-line reason VornaOpen refused `path`.
std::string openFailureText(const std::string& path, const OpenFailure& why);

// The header and field table of an open file. `raw` is the block as the file holds it, before
// normalisation, so that a replaced trailing width or a cut text can be pointed out.
std::string infoText(const std::string& path, long long fileLength, const VornaJob& job,
                     const std::uint8_t* raw);

} // namespace vorna
