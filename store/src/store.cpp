#include "engines.h"

namespace store {

int KnownSchemaVersion() { return 2; }

std::unique_ptr<Store> Open(const std::string& url, std::string* error) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) {
            *error = "sqlite: needs a file name (sqlite:/path/fleet.sqlite)";
            return nullptr;
        }
        return OpenSqlite(path, error);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgres(url, error);
    *error = "unknown store '" + Redacted(url) + "' (sqlite:PATH or postgresql://...)";
    return nullptr;
}

std::string Redacted(const std::string& url) {
    // postgresql://user:secret@host/db: the secret between the user's colon and the '@'.
    const std::size_t scheme = url.find("://");
    std::string out = url;
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t at = url.find('@', start);
        const std::size_t slash = url.find('/', start);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const std::size_t colon = url.find(':', start);
            if (colon != std::string::npos && colon < at) out = url.substr(0, colon + 1) + "***" + url.substr(at);
        }
    }
    // ...?password=secret as a query parameter.
    for (std::size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
        if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&') continue;
        const std::size_t end = out.find('&', p);
        out = out.substr(0, p + 9) + "***" + (end == std::string::npos ? "" : out.substr(end));
    }
    return out;
}

}  // namespace store
