// A file replaced whole: the new bytes are written beside it under a fresh name
// (CreateFileBeside), put on the disk, renamed over it, and the new name put on the disk too. A
// power cut or a failed write leaves the old file or the new one, never a named file short of
// its bytes, and nothing beside it.
#pragma once

#include <string>
#include <string_view>

namespace core {

// false when the file could not be replaced (the old one is then as it was); why, when given,
// says what failed.
bool ReplaceFileWhole(const std::string& path, const std::string& suffix, std::string_view bytes,
                      std::string* why = nullptr);

}  // namespace core
