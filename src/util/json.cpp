#include "util/json.h"

#include "util/text.h"

namespace qv {
namespace {

// The UTF-16 code unit of the "\uXXXX" escape at `pos`, if one is there.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    int digit = hex_digit_value(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + unsigned(digit);
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `text` with every escaped surrogate that is not half of a pair written as "\ufffd"; none when
// there is none (the common case, which copies nothing).
std::optional<std::string> without_lone_surrogates(std::string_view text) {
  std::optional<std::string> out;
  std::size_t copied = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    std::optional<unsigned> unit = escaped_unit(text, i);
    if (!unit) {
      ++i;  // a one-character escape such as \" or \\ .
      continue;
    }
    if (is_high_surrogate(*unit)) {
      std::optional<unsigned> next = escaped_unit(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 11;
        continue;
      }
    } else if (!is_low_surrogate(*unit)) {
      i += 5;
      continue;
    }
    if (!out) out.emplace();
    out->append(text.substr(copied, i - copied));
    out->append("\\ufffd");
    copied = i + 6;
    i += 5;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

}  // namespace

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_json(const Record& value) {
  return value.dump(-1, ' ', false, Record::error_handler_t::replace);
}

JsonReading read_json(std::string_view text) {
  std::optional<std::string> repaired;
  if (!is_valid_utf8(text)) repaired = to_valid_utf8(text);
  if (auto fixed = without_lone_surrogates(repaired ? *repaired : text))
    repaired = std::move(fixed);
  std::string_view source = repaired ? std::string_view(*repaired) : text;

  JsonReading reading;
  std::string member;  // the top-level object's member being read; "" outside one
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) member = parsed.get<std::string>();
    bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // `depth` counts the containers already open around this one.
    if (!opens || depth < kMaxJsonDepth) return true;
    if (reading.cut.empty() || reading.cut.back() != member) reading.cut.push_back(member);
    return false;
  };
  Json value = Json::parse(source, callback, /*allow_exceptions=*/false);
  if (!value.is_discarded()) reading.value = std::move(value);
  return reading;
}

std::optional<Json> parse_json(std::string_view text) {
  JsonReading reading = read_json(text);
  if (!reading.cut.empty()) return std::nullopt;
  return std::move(reading.value);
}

}  // namespace qv
