// SPDX-License-Identifier: GPL-2.0-or-later
#include "droppeditems.h"

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A "file" URI of this machine becomes its path; anything else stays as it came.
std::string DroppedItem(const std::string& line) {
  // A raw NUL is no part of any path, like an encoded one: the line stays as it came.
  if (line.compare(0, 5, "file:") != 0 || line.find('\0') != std::string::npos) return line;
  std::string rest = line.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const auto slash = rest.find('/', 2);
    if (slash == std::string::npos) return line;
    const std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && host != "localhost") return line;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return line;
  const std::string path = PercentDecoded(rest);
  // A "%00" would cut the path short wherever it is used.
  return path.find('\0') == std::string::npos ? path : line;
}
}  // namespace

std::vector<std::string> DroppedItems(const std::string& data) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (!line.empty() && line[0] != '#') items.push_back(DroppedItem(line));
    start = end + 1;
  }
  return items;
}
