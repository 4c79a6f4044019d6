/*
 * Checks whether text is a single JSON value with optional white space around it, scanning once
 * left to right with an index into the text. text() keeps open arrays and objects on an explicit
 * stack instead of recursing. Each value is either an empty container, a pushed container, or a
 * scalar that it hands to string(), literal() or number(). After a value ends, an inner loop reads
 * commas and closing brackets until the next value starts or the text must end.
 */
#include "crdt/json_text.h"

#include <cstddef>
#include <vector>

namespace qv::crdt {

namespace {

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view t) : t_(t) {}

  bool text() {
    // What an open container expects next once a value inside it has ended.
    enum class Open : char { kArray, kObject };
    // The stack replaces recursion, and its size is the current nesting depth.
    std::vector<Open> open;
    while (true) {
      ws();
      // A value starts here.
      char c = peek();
      if (c == '[' || c == '{') {
        ++i_;
        ws();
        char close = c == '[' ? ']' : '}';
        // An empty container is a complete value at once. Otherwise the container is pushed and,
        // for an object, its first key is read before the loop returns for the member's value.
        if (peek() == close) {
          ++i_;
        } else {
          open.push_back(c == '[' ? Open::kArray : Open::kObject);
          if (c == '{' && !member_key()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // A value ended: close containers or move to the next element.
      while (true) {
        ws();
        // Once the outermost value ends, only the end of the text may follow, so "[1] [2]" fails
        // here.
        if (open.empty()) return i_ == t_.size();
        char n = peek();
        if (n == ',') {
          ++i_;
          if (open.back() == Open::kObject && !member_key()) return false;
          break;
        }
        // Any other character fails, including the '\0' that peek gives at the end. A matching
        // close pops the container, which has then ended as a value itself, so the loop continues
        // with the enclosing one.
        if (n != (open.back() == Open::kArray ? ']' : '}')) return false;
        ++i_;
        open.pop_back();
      }
    }
  }

 private:
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }

  void ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
      ++i_;
  }

  // `"key" :` of an object member.
  bool member_key() {
    ws();
    if (peek() != '"' || !string()) return false;
    ws();
    if (peek() != ':') return false;
    ++i_;
    return true;
  }

  bool literal(std::string_view word) {
    // substr stops at the text's end, so "tru" compares short and fails.
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // Any other first character is tried as a number, which fails unless it is '-' or a digit.
  bool scalar() {
    switch (peek()) {
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool digits() {
    std::size_t start = i_;
    while (is_digit(peek())) ++i_;
    return i_ > start;
  }

  bool number() {
    if (peek() == '-') ++i_;
    // A leading 0 takes no further digits. "01" stops after the 0, and the leftover 1 then fails
    // the end-of-text check in text().
    if (peek() == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++i_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digits()) return false;
    }
    return true;
  }

  bool string() {
    ++i_;  // opening quote
    while (i_ < t_.size()) {
      unsigned char c = static_cast<unsigned char>(t_[i_++]);
      if (c == '"') return true;
      // Raw control characters must be escaped. Bytes of 0x80 and above pass as parts of UTF-8.
      if (c < 0x20) return false;
      if (c != '\\') continue;
      char e = peek();
      // At the end of the text e is '\0', which the switch refuses.
      ++i_;
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u':
          // The four hex digits are not checked as a code point, so lone surrogates are accepted.
          for (int k = 0; k < 4; ++k) {
            if (!is_hex(peek())) return false;
            ++i_;
          }
          break;
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

bool is_json_text(std::string_view text) { return JsonScanner(text).text(); }

}  // namespace qv::crdt
