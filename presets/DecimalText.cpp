/*
 * Copies the text into a byte string, refusing non-ASCII characters, and accepts the parse only
 * when it consumed every byte and is finite; on failure the output keeps its value.
 */
#include "presets/DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

bool ReadDecimal(QStringView text, double& value) {
  if (text.isEmpty()) return false;
  std::string ascii;
  ascii.reserve(size_t(text.size()));
  for (QChar c : text) {
    if (c.unicode() > 127) return false;
    ascii += char(c.unicode());
  }
  double number = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(number))
    return false;
  value = number;
  return true;
}
