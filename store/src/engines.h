// The engines behind store::Open, and what both share: the schema's version history and the
// guard's rule for a record sent again.
#pragma once

#include "store/store.h"

#include <memory>
#include <string>

namespace store {

std::unique_ptr<Store> OpenSqlite(const std::string& path, std::string* error);
std::unique_ptr<Store> OpenPostgres(const std::string& url, std::string* error);

// A record comes again only while the terminal has not heard its acknowledgement: within the
// last few records of that terminal. An id and epoch seen further back belong to an older
// record of a count that has wrapped past 65535, and the record is new.
inline constexpr int kGuardWindow = 128;

}  // namespace store
