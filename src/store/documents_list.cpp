// GET documents (views, search, offset paging) and the two fixed routes that let the page treat
// the local store like an account.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "store/document_json.h"
#include "store/handlers.h"
#include "store/records.h"
#include "util/form_query.h"
#include "util/text.h"

namespace qv {
namespace {

constexpr int64_t kDefaultLimit = 30;
constexpr int64_t kMaxLimit = 100;
constexpr std::size_t kMaxQueryChars = 100;

struct ListParams {
  std::string view = "recent";
  std::string q;
  int64_t limit = kDefaultLimit;
  int64_t cursor = 0;
};

// An optional "+" or "-" and one or more digits, nothing else, within the signed 64-bit range.
std::optional<int64_t> parse_decimal(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars accepts a leading "-" but not "+".
  std::string_view text = s[0] == '+' ? digits : s;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ListParams read_params(std::string_view query) {
  ListParams p;
  for (auto& [name, value] : parse_form_urlencoded(query)) {
    if (name == "view") {
      p.view = value;
    } else if (name == "q") {
      p.q = std::string(cut_chars(trim_white_space(value), kMaxQueryChars));
    } else if (name == "limit") {
      p.limit = std::clamp<int64_t>(parse_decimal(value).value_or(kDefaultLimit), 1, kMaxLimit);
    } else if (name == "cursor") {
      p.cursor = std::max<int64_t>(parse_decimal(value).value_or(0), 0);
    }
  }
  return p;
}

struct ViewQuery {
  std::string_view condition;
  std::string_view order;
};

ViewQuery view_query(std::string_view view) {
  if (view == "owned") return {"trashed_at IS NULL", "last_edited_at DESC"};
  if (view == "starred") return {"trashed_at IS NULL AND starred = 1", "last_edited_at DESC"};
  if (view == "trash") return {"trashed_at IS NOT NULL", "trashed_at DESC"};
  return {"trashed_at IS NULL", "COALESCE(last_opened_at, last_edited_at) DESC"};
}

std::string like_pattern(std::string_view q) {
  std::string escaped;
  for (char c : q) {
    if (c == '\\' || c == '%' || c == '_') escaped += '\\';
    escaped += c;
  }
  return "%" + escaped + "%";
}

Json summaries_page(const std::vector<Document>& rows, int64_t limit) {
  Json list = Json::array();
  for (std::size_t i = 0; i < rows.size() && static_cast<int64_t>(i) < limit; ++i) {
    list.push_back(document_summary_json(rows[i]));
  }
  return list;
}

}  // namespace

HandlerResult list_documents(Store& store, std::string_view query) {
  ListParams p = read_params(query);
  if (p.view == "shared") {
    return ApiResponse{200, Json{{"documents", Json::array()}, {"nextCursor", nullptr}}};
  }
  ViewQuery v = view_query(p.view);
  std::string sql = "SELECT " + std::string(DOC_COLUMNS) + " FROM documents WHERE " +
                    std::string(v.condition) +
                    "\nAND (?1 = '' OR title LIKE ?2 ESCAPE '\\' OR plain_text LIKE ?2 ESCAPE '\\')"
                    "\nORDER BY " +
                    std::string(v.order) + " LIMIT ?3 OFFSET ?4";
  auto held = store.lock();
  QV_TRY_ASSIGN(Statement st, Statement::prepare(held.conn(), sql));
  // limit is at most 100, so limit + 1 cannot overflow; cursor + limit is checked below.
  QV_TRY_STATUS(st.bind_all(p.q, like_pattern(p.q), p.limit + 1, p.cursor));
  std::vector<Document> rows;
  while (true) {
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    QV_TRY_ASSIGN(Document d, map_document_row(st));
    rows.push_back(std::move(d));
  }
  Json next = nullptr;
  if (static_cast<int64_t>(rows.size()) > p.limit) {
    // A cursor near the top of the range cannot have more rows after it in practice; saturate
    // rather than wrap so the answer stays a valid non-negative position.
    int64_t n = p.cursor > INT64_MAX - p.limit ? INT64_MAX : p.cursor + p.limit;
    next = std::to_string(n);
  }
  Json documents = summaries_page(rows, p.limit);
  return ApiResponse{200,
                     Json{{"documents", std::move(documents)}, {"nextCursor", std::move(next)}}};
}

ApiResponse account_limits() {
  Json j = Json::object();
  j["tier"] = "free";
  j["maxVersions"] = 0;
  j["maxCollaborators"] = 0;
  j["customSlug"] = false;
  j["removeBadge"] = false;
  j["passwordPublish"] = false;
  j["effectiveMaxVersions"] = 0;
  j["versionGraceUntil"] = nullptr;
  j["local"] = true;
  return ApiResponse{200, std::move(j)};
}

ApiResponse list_comments() { return ApiResponse{200, Json{{"comments", Json::array()}}}; }

}  // namespace qv
