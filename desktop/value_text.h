// Values in the text forms the desktops answer in: JSON (swaymsg,
// kscreen-doctor) and GVariant's text form (gdbus).
#pragma once
#include <string>
#include <vector>

/// An array or tuple, an object or dictionary (keys and values alternating
/// in items), a string, a number or a boolean (0 or 1; null is 0).
struct Value {
  enum Kind { list, dict, string, number } kind = number;
  std::vector<Value> items;
  std::string text;
  double x = 0;

  /// The k-th item; an empty value past the end.
  const Value& operator[](size_t k) const;
  /// A dictionary's value for key; an empty value when it has none.
  const Value& at(const char* key) const;
};

/// Reads the one value the text holds (a variant's content stands for the
/// variant, type words are passed over); false when it is not one.
bool readValue(const std::string& text, Value* value);
