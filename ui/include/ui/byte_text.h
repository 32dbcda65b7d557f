// Names from a terminal or the file system are bytes, in whatever code page wrote them: an old
// Latin-1 folder, a terminal's own code page. The lists hold them as QString, so the conversion
// must give back the very bytes it was given, or a listed file can be neither copied nor deleted.
// Valid UTF-8 reads as text; each byte that is not part of valid UTF-8 is kept as one of the
// code points U+DC80..U+DCFF (unpaired low surrogates, which valid UTF-8 never yields), and turns
// back into that byte. Only what is shown substitutes them.
#pragma once

#include "ui/export.h"

#include <QString>

#include <string>
#include <string_view>

namespace ui {

TARVEX_UI_API QString FromBytes(std::string_view bytes);
TARVEX_UI_API std::string ToBytes(const QString& text);

// text as it may be shown: each kept byte becomes U+FFFD.
TARVEX_UI_API QString DisplayText(const QString& text);

}  // namespace ui
