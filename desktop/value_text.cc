#include "desktop/value_text.h"

#include <cctype>
#include <cstdlib>

namespace {

const Value& empty() {
  static const Value none;
  return none;
}

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool value(Value* v, int depth) {
    if (depth > 32) return false;  // no text of ours nests deeper
    space();
    // Type words and annotations ("uint32 2", "@a{sv} {}") say nothing we need.
    while (at_ < s_.size() && (s_[at_] == '@' || std::isalpha(static_cast<unsigned char>(s_[at_])))) {
      const size_t start = at_;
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
      return value(v, depth + 1) && take('>');
    }
    if (c == '\'' || c == '"') return quoted(v);
    char* end = nullptr;
    v->kind = Value::number;
    v->x = strtod(s_.c_str() + at_, &end);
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
    for (; at_ < s_.size(); ++at_) {
      char c = s_[at_];
      if (c == quote) {
        ++at_;
        return true;
      }
      if (c == '\\' && at_ + 1 < s_.size()) {
        c = s_[++at_];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
        else if (c == 'u' && at_ + 4 < s_.size()) {
          append(v, strtoul(s_.substr(at_ + 1, 4).c_str(), nullptr, 16));
          at_ += 4;
          continue;
        }
      }
      v->text += c;
    }
    return false;
  }
  // A \uXXXX escape, as UTF-8.
  static void append(Value* v, unsigned long code) {
    std::string& out = v->text;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 63));
    } else {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 63));
      out += static_cast<char>(0x80 | (code & 63));
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

const Value& Value::operator[](size_t k) const { return k < items.size() ? items[k] : empty(); }

const Value& Value::at(const char* key) const {
  for (size_t k = 0; kind == dict && k + 1 < items.size(); k += 2)
    if (items[k].kind == string && items[k].text == key) return items[k + 1];
  return empty();
}

bool readValue(const std::string& text, Value* value) {
  Reader reader(text);
  *value = Value();
  return reader.value(value, 0) && reader.atEnd();
}
