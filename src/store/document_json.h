// The two JSON forms of a local document in local API answers. They carry constant owner, role,
// sharing and publishing members so the page reads local and account documents alike. Content
// (content_json, plain_text) is never part of either.
#pragma once

#include "store/records.h"
#include "util/json.h"

namespace qv {

Json document_summary_json(const Document& d);
// The summary plus "linkRole", "publishedId", "blocked" and "lastEditedBy".
Json document_detail_json(const Document& d);

// JSON text or null for an optional text.
Json optional_text_json(const std::optional<std::string>& text);

}  // namespace qv
