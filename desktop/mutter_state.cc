// GNOME's monitors as mutter has them: the text gdbus prints for
// org.gnome.Mutter.DisplayConfig.GetCurrentState, read into a small tree.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "desktop/backend.h"

namespace {

// A value of GVariant's text form: a tuple, an array or a dictionary
// (keys and values alternating in items), a string, a number or a boolean.
struct Value {
  enum Kind { tuple, array, dict, string, number, boolean } kind = number;
  std::vector<Value> items;
  std::string text;
  double x = 0;

  const Value& operator[](size_t k) const {
    static const Value none;
    return k < items.size() ? items[k] : none;
  }
  // A dictionary's entry; a variant's content is the value itself.
  const Value& at(const char* key) const {
    static const Value none;
    for (size_t k = 0; kind == dict && k + 1 < items.size(); k += 2)
      if (items[k].text == key) return items[k + 1];
    return none;
  }
};

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool value(Value* v, int depth = 0) {
    if (depth > 16) return false;
    space();
    // Type words and annotations ("uint32 2", "@a{sv} {}") say nothing we need.
    while (at_ < s_.size() && (s_[at_] == '@' || std::isalpha(static_cast<unsigned char>(s_[at_])))) {
      const size_t start = at_;
      const bool annotation = s_[at_] == '@';  // a type string, up to the space
      while (at_ < s_.size() && (annotation ? !std::isspace(static_cast<unsigned char>(s_[at_]))
                                            : std::isalnum(static_cast<unsigned char>(s_[at_]))))
        ++at_;
      const std::string word = s_.substr(start, at_ - start);
      if (word == "true" || word == "false") {
        v->kind = Value::boolean;
        v->x = word == "true";
        return true;
      }
      space();
    }
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '(') return list(v, Value::tuple, ')', depth);
    if (c == '[') return list(v, Value::array, ']', depth);
    if (c == '{') return list(v, Value::dict, '}', depth);
    if (c == '<') {
      ++at_;
      if (!value(v, depth + 1)) return false;
      return take('>');
    }
    if (c == '\'' || c == '"') return quoted(v);
    char* end = nullptr;
    v->kind = Value::number;
    v->x = strtod(s_.c_str() + at_, &end);
    if (end == s_.c_str() + at_) return false;
    at_ = end - s_.c_str();
    return true;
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
  // Items parted by commas (a dictionary's key and value by a colon).
  bool list(Value* v, Value::Kind kind, char close, int depth) {
    v->kind = kind;
    ++at_;
    for (;;) {
      if (take(close)) return true;
      v->items.emplace_back();
      if (!value(&v->items.back(), depth + 1)) return false;
      if (kind == Value::dict) {
        if (!take(':') && !take(',')) return false;
        v->items.emplace_back();
        if (!value(&v->items.back(), depth + 1)) return false;
      }
      if (!take(',') && !take(close)) return false;
      if (s_[at_ - 1] == close) return true;
    }
  }
  bool quoted(Value* v) {
    const char quote = s_[at_++];
    v->kind = Value::string;
    for (; at_ < s_.size(); ++at_) {
      if (s_[at_] == quote) {
        ++at_;
        return true;
      }
      if (s_[at_] == '\\' && at_ + 1 < s_.size()) ++at_;
      v->text += s_[at_];
    }
    return false;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

bool mutterLayout(const std::string& state, DesktopLayout* layout) {
  Value top;
  if (!Reader(state).value(&top) || top.kind != Value::tuple) return false;
  // (serial, monitors, logical monitors, properties); a monitor is
  // ((connector, ...), modes, properties), a mode (id, width, height, ...,
  // properties), a logical monitor (x, y, scale, transform, primary,
  // monitors, properties).
  const auto currentMode = [&](const std::string& connector, int* width, int* height) {
    for (const Value& monitor : top[1].items) {
      if (monitor[0][0].text != connector) continue;
      for (const Value& mode : monitor[1].items)
        if (mode[6].at("is-current").x == 1) {
          *width = static_cast<int>(mode[1].x);
          *height = static_cast<int>(mode[2].x);
          return true;
        }
    }
    return false;
  };
  // In the logical layout a monitor of scale s shows a spanned picture at s
  // times its logical size: the picture is made at the largest scale, sharp
  // on the monitors of that scale.
  const bool logical = top[3].at("layout-mode").x == 1;
  double most = 1;
  for (const Value& l : top[2].items) most = std::max(most, l[2].x);
  layout->spanned = true;
  layout->width = layout->height = 0;
  layout->monitors.clear();
  for (const Value& l : top[2].items) {
    Monitor m = {l[5][0][0].text, 0, 0, 0, 0};
    if (!currentMode(m.name, &m.width, &m.height) || !(l[2].x > 0)) return false;
    if (static_cast<int>(l[3].x) % 2 == 1) std::swap(m.width, m.height);  // turned a quarter
    // Logical sizes are the mode's divided by the scale, rounded.
    const double s = l[2].x, factor = logical ? most : 1;
    if (logical) {
      m.width = static_cast<int>(std::lround(std::round(m.width / s) * most));
      m.height = static_cast<int>(std::lround(std::round(m.height / s) * most));
    }
    m.x = static_cast<int>(std::lround(l[0].x * factor));
    m.y = static_cast<int>(std::lround(l[1].x * factor));
    layout->width = std::max(layout->width, m.x + m.width);
    layout->height = std::max(layout->height, m.y + m.height);
    if (l[4].x == 1) layout->monitors.insert(layout->monitors.begin(), m);
    else layout->monitors.push_back(m);
  }
  return !layout->monitors.empty();
}
