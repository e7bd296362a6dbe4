// SPDX-License-Identifier: GPL-2.0-or-later
#include "terminaltext.h"

#include <glib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

std::string Escaped(unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// One character as the terminal shows it, and how many columns it takes.
struct Piece {
  std::string text;
  int width;
};

// text cut into pieces that are each one character on the terminal, escapes whole.
std::vector<Piece> Pieces(const std::string& text) {
  std::vector<Piece> pieces;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      const bool control = (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F;
      pieces.push_back(control ? Piece{Escaped(byte), 4} : Piece{std::string(1, *p), 1});
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // Not UTF-8: a byte of 0x80 to 0x9F is a C1 control to a terminal that reads bytes.
      pieces.push_back(byte <= 0x9F ? Piece{Escaped(byte), 4} : Piece{std::string(1, *p), 1});
      ++p;
      continue;
    }
    const char* const next = g_utf8_next_char(p);
    if (c >= 0x80 && c <= 0x9F) {
      std::string escaped;
      for (const char* q = p; q < next; ++q) escaped += Escaped(static_cast<unsigned char>(*q));
      pieces.push_back({escaped, static_cast<int>(escaped.size())});
    } else {
      const int width = g_unichar_iszerowidth(c) ? 0 : g_unichar_iswide(c) ? 2 : 1;
      pieces.push_back({std::string(p, next), width});
    }
    p = next;
  }
  return pieces;
}

int Width(const std::vector<Piece>& pieces, size_t from, size_t to) {
  int width = 0;
  for (size_t i = from; i < to; ++i) width += pieces[i].width;
  return width;
}

}  // namespace

std::string TerminalSafe(const std::string& text) {
  std::string safe;
  for (const Piece& piece : Pieces(text)) safe += piece.text;
  return safe;
}

std::string ForStandardError(const std::string& text) {
  return isatty(STDERR_FILENO) == 1 ? TerminalSafe(text) : text;
}

int TerminalColumns(int fd) {
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string ProgressLine(const std::string& name, int percent, int columns, const std::string& doing) {
  const std::string before = doing + " ", after = ": " + std::to_string(percent) + " %";
  const std::vector<Piece> pieces = Pieces(name);
  const int room = columns - 1 - static_cast<int>(before.size() + after.size());
  if (columns <= 0 || Width(pieces, 0, pieces.size()) <= room) return before + TerminalSafe(name) + after;
  // The start and the end of a name tell most: "holiday-ph…-2026.iso".
  const int keep = room - 1;  // the ellipsis takes one column
  if (keep < 1) return before + "\u2026" + after;  // a terminal too narrow for any of the name
  size_t head = 0, tail = pieces.size();
  int head_width = 0, tail_width = 0;
  while (head < tail) {
    const bool take_head = head_width <= tail_width;
    const Piece& piece = take_head ? pieces[head] : pieces[tail - 1];
    if (head_width + tail_width + piece.width > keep) break;
    if (take_head) {
      head_width += piece.width;
      ++head;
    } else {
      tail_width += piece.width;
      --tail;
    }
  }
  std::string shown = before;
  for (size_t i = 0; i < head; ++i) shown += pieces[i].text;
  shown += "\u2026";
  for (size_t i = tail; i < pieces.size(); ++i) shown += pieces[i].text;
  return shown + after;
}
