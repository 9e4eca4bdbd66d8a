/*
 * Turns JSON or GVariant text into a tree of Value nodes in one recursive-descent pass. readValue
 * starts a Reader at the top of the text; value() looks at the next character and hands over to
 * list() or quoted(), and list() calls value() again for what it holds. They share one cursor,
 * at_, on the first unread character, and a failed step is passed straight up as false. Lookups on
 * the finished tree give an empty Value for what is missing, so callers can chain them without
 * checks.
 */
#include "desktop/value_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Lookups return references, so what a failed one refers to must outlive the call. It is the
// number 0 without items, and a lookup in it gives itself again.
const Value& empty() {
  static const Value none;
  return none;
}

// Keeps a reference to the text, which must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool value(Value* v, int depth) {
    // Bounds the recursion, so deeply nested input fails instead of using up the stack.
    if (depth > 32) return false;  // no text of ours nests deeper
    space();
    // Type words and annotations ("uint32 2", "@a{sv} {}") say nothing we need.
    while (at_ < s_.size() && (s_[at_] == '@' || std::isalpha(static_cast<unsigned char>(s_[at_])))) {
      const size_t start = at_;
      // Reading to the space keeps the brace in "@a{sv} {}" from being taken for the start of a
      // dictionary.
      const bool annotation = s_[at_] == '@';  // a type string, up to the space
      while (at_ < s_.size() && (annotation ? !std::isspace(static_cast<unsigned char>(s_[at_]))
                                            : std::isalnum(static_cast<unsigned char>(s_[at_]))))
        ++at_;
      const std::string word = s_.substr(start, at_ - start);
      if (word == "true" || word == "false" || word == "null") {
        v->kind = Value::number;
        v->x = word == "true";
        return true;
      }
      space();
    }
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '(') return list(v, Value::list, ')', depth);
    if (c == '[') return list(v, Value::list, ']', depth);
    if (c == '{') return list(v, Value::dict, '}', depth);
    if (c == '<') {
      ++at_;
      // The content goes into v itself: <'a'> reads as the string a, with no level of its own in
      // the tree.
      return value(v, depth + 1) && take('>');
    }
    if (c == '\'' || c == '"') return quoted(v);
    char* end = nullptr;
    v->kind = Value::number;
    v->x = strtod(s_.c_str() + at_, &end);
    // Nothing was converted, as at a stray comma or bracket.
    if (end == s_.c_str() + at_) return false;
    at_ = end - s_.c_str();
    return true;
  }

  bool atEnd() {
    space();
    return at_ == s_.size();
  }

 private:
  void space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool take(char c) {
    space();
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Items parted by commas; a dictionary's key and value by a colon.
  bool list(Value* v, Value::Kind kind, char close, int depth) {
    v->kind = kind;
    ++at_;
    if (take(close)) return true;
    for (;;) {
      v->items.emplace_back();
      if (!value(&v->items.back(), depth + 1)) return false;
      if (kind == Value::dict) {
        if (!take(':')) return false;
        // This may move the items, so the value's place is taken from back() again.
        v->items.emplace_back();
        if (!value(&v->items.back(), depth + 1)) return false;
      }
      if (take(close)) return true;
      if (!take(',')) return false;
      if (take(close)) return true;  // a one-item tuple: "(x,)"
    }
  }
  bool quoted(Value* v) {
    const char quote = s_[at_++];
    v->kind = Value::string;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == quote) return true;
      if (c != '\\') {
        v->text += c;
      } else if (!escape(v)) {
        return false;
      }
    }
    return false;
  }
  // The escape after a backslash: JSON's, and GVariant's \a \v \UXXXXXXXX.
  bool escape(Value* v) {
    if (at_ >= s_.size()) return false;
    const char c = s_[at_++];
    static const char from[] = "nrtbfav", to[] = "\n\r\t\b\f\a\v";
    // strchr would also find the terminator, so a zero character is kept out.
    if (const char* named = c ? strchr(from, c) : nullptr) {
      v->text += to[named - from];
      return true;
    }
    if (c != 'u' && c != 'U') {
      v->text += c;  // \\ \" \' \/ stand for themselves
      return true;
    }
    unsigned long code;
    if (!hex(c == 'u' ? 4 : 8, &code)) return false;
    // A UTF-16 pair written as two escapes is one character.
    if (code >= 0xD800 && code < 0xDC00 && s_.compare(at_, 2, "\\u") == 0) {
      const size_t back = at_;
      at_ += 2;
      unsigned long low;
      if (hex(4, &low) && low >= 0xDC00 && low < 0xE000) code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      else at_ = back;
    }
    append(v, code);
    return true;
  }
  bool hex(int digits, unsigned long* code) {
    *code = 0;
    for (int k = 0; k < digits; ++k, ++at_) {
      if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_]))) return false;
      const char d = s_[at_];
      *code = *code * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (d | 0x20) - 'a' + 10);
    }
    return true;
  }
  // A code point as UTF-8; a lone surrogate or a number past Unicode as
  // U+FFFD, the replacement character.
  static void append(Value* v, unsigned long code) {
    if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) code = 0xFFFD;
    std::string& out = v->text;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // U+00E9 becomes C3 A9: the top bits 3, then the low six bits 0x29.
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 63));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 63));
      out += static_cast<char>(0x80 | (code & 63));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 63));
      out += static_cast<char>(0x80 | (code >> 6 & 63));
      out += static_cast<char>(0x80 | (code & 63));
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

const Value& Value::operator[](size_t k) const { return k < items.size() ? items[k] : empty(); }

// Keys sit at even positions, values right after them. With duplicate keys the first wins;
// anything but a dictionary gives the empty value.
const Value& Value::at(const char* key) const {
  for (size_t k = 0; kind == dict && k + 1 < items.size(); k += 2)
    if (items[k].kind == string && items[k].text == key) return items[k + 1];
  return empty();
}

// Text left after the value is a failure too, though trailing white space is not. On false, *value
// may hold the part read so far.
bool readValue(const std::string& text, Value* value) {
  Reader reader(text);
  *value = Value();
  return reader.value(value, 0) && reader.atEnd();
}
