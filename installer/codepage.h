// Text from old scripts: valid UTF-8 is kept, anything else is read as code
// page 850, the code page such scripts were usually written in.
#pragma once
#include <cstddef>
#include <string>

bool isUtf8(const std::string& text);

/// text itself when it is valid UTF-8, else its code page 850 reading.
std::string toUtf8(const std::string& text);

/// The longest start of UTF-8 text of at most maxBytes bytes that ends on a
/// character boundary.
std::string utf8Prefix(const std::string& text, size_t maxBytes);
