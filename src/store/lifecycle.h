// Creating a document and changing it as a whole. insert_document and title_from_body are shared
// by the routes here and by the copy.
#pragma once

#include <string>
#include <string_view>

#include "store/sqlite.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

inline constexpr std::size_t kMaxTitleChars = 200;

// Inserts a new document (id "loc_…", one current time for all four times) on a connection the
// caller holds under the Store lock; every other column takes its default. Returns the id.
Result<std::string> insert_document(Connection& conn, std::string_view title);

// The body's string member `title`, trimmed, cut to 200 characters; the default (unchanged)
// when that leaves nothing.
std::string title_from_body(const Json& body, std::string_view default_title);

}  // namespace qv
