// SPDX-License-Identifier: GPL-2.0-or-later
#include "mkisofscommand.h"

#include <cstdlib>

#include "bootcommand.h"
#include "paths.h"

namespace {
// A path as a pattern of xorrisofs' -m that matches that path alone, whatever
// characters its names hold.
std::string ExactPattern(const std::string& path) {
  // xorriso matches each part between slashes that holds one of "*?[\" as a POSIX
  // basic regular expression of its own making: "?" becomes ".", "+" becomes "\+",
  // and a backslash passes the next character on with the backslash. In GNU's basic
  // expressions "\?" and "\+" repeat what stands before them (the pattern "x\?y"
  // takes "xy" and "y"), and brackets can't hold "?" ("[?]" becomes "[.]"). At the
  // start of a group both are plain characters: "\(\?\)" takes "?" alone. "\*", "\["
  // and "\\" are plain characters anywhere; the other characters it makes plain itself.
  std::string pattern;
  for (char c : path) {
    if (c == '?' || c == '+') {
      pattern += std::string("\\(\\") + c + "\\)";
      continue;
    }
    if (c == '\\' || c == '*' || c == '[') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// A path as a pattern of genisoimage's -m (fnmatch) that matches that path alone.
std::string FnmatchPattern(const std::string& path) {
  std::string pattern;
  for (char c : path) {
    if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// A path as one side of a graft point: "=" separates the sides, a backslash escapes.
std::string GraftSide(const std::string& path) {
  std::string side;
  for (char c : path) {
    if (c == '\\' || c == '=') side += '\\';
    side += c;
  }
  return side;
}

std::string Below(const std::string& folder, const std::string& path) {
  return folder.empty() || folder.back() == '/' ? folder + path : folder + "/" + path;
}
}  // namespace

std::vector<std::string> MkisofsArguments(const BuildOptions& choice) {
  const bool genisoimage = choice.kind == IsoToolKind::Genisoimage;
  std::vector<std::string> args = choice.leading;
  // Level 3 writes a big file whole in several extents; the tools that can do it
  // refuse such a file at the default level.
  if (!genisoimage && choice.big_files) args.insert(args.end(), {"-iso-level", "3"});
  if (genisoimage && !choice.creation_date.empty()) args.insert(args.end(), {"-creation-date", choice.creation_date});
  // xorrisofs refuses "-jcharset"; cdrtools' manual gives it as "-J -input-charset".
  if (choice.joliet)
    args.insert(args.end(), {"-J", "-joliet-long", genisoimage ? "-jcharset" : "-input-charset", choice.charset});
  args.insert(args.end(), {"-l", "-r", "-V", choice.label});
  if (StopsAtUnreadableEntries(choice.kind))
    for (const std::string& path : choice.left_out) args.insert(args.end(), {"-m", ExactPattern(path)});
  // mkisofs reads every word that begins with "-" as an option, also in the last
  // place; only the folder stands there without an option before it.
  const std::string folder =
      !choice.folder.empty() && choice.folder[0] == '-' ? "./" + choice.folder : choice.folder;
  BootPlan boot = PlanBoot(choice);
  // Never the user's own boot file for a tool that writes into it.
  if (boot.private_boot_file && choice.boot_file_copy.empty()) boot = BootPlan();
  // Boot like... puts the arguments it read from its image here, in place of the folder's.
  args.insert(args.end(), boot.arguments.begin(), boot.arguments.end());
  // The tool matches the paths as it reads them, beginning with the folder as given.
  const std::string read_as = boot.private_boot_file ? choice.folder : folder;
  for (const std::string& path : boot.left_out)
    args.insert(args.end(), {"-m", choice.kind == IsoToolKind::Xorrisofs ? ExactPattern(Below(read_as, path))
                                                                         : FnmatchPattern(Below(read_as, path))});
  if (!boot.private_boot_file) {
    args.insert(args.end(), {"-o", choice.output, folder});
    return args;
  }
  // Measured with genisoimage 1.1.11: given "/=FOLDER", "-m FOLDER/PATH" leaves the
  // original out and the graft puts the copy at its path.
  args.insert(args.end(), {"-graft-points", "-o", choice.output, "/=" + GraftSide(choice.folder),
                           GraftSide(choice.boot_setup.bios_file) + "=" + GraftSide(choice.boot_file_copy)});
  return args;
}

void FitToTool(const IsoTool& tool, const FolderNotes& notes, bool leave_out_unreadable, BuildOptions* choice) {
  // What the search chose, by its path: started by name, the first file of that name
  // along the search path would run, also one that may not be run.
  choice->program = tool.path;
  choice->kind = tool.kind;
  choice->big_files = notes.big_files > 0;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  choice->creation_date = epoch != nullptr && tool.takes_creation_date ? epoch : "";
  choice->left_out.clear();
  if (leave_out_unreadable) {
    choice->left_out = notes.unopened_folder_paths;
    choice->left_out.insert(choice->left_out.end(), notes.unreadable_file_paths.begin(),
                            notes.unreadable_file_paths.end());
  }
}

std::vector<std::string> MkisofsCommand(const BuildOptions& choice) {
  BuildOptions physical = choice;
  // A path that can't be resolved goes as given, so that mkisofs names what is wrong with it.
  physical.folder = RealPath(choice.folder);
  if (physical.folder.empty()) physical.folder = choice.folder;
  // The tool matches the paths it reads, which begin with the physical folder.
  std::string given = choice.folder;
  if (!given.empty() && given.back() != '/') given += '/';
  for (std::string& path : physical.left_out)
    if (path.compare(0, given.size(), given) == 0) path = physical.folder + "/" + path.substr(given.size());
  std::vector<std::string> command = {choice.program};
  const std::vector<std::string> args = MkisofsArguments(physical);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}


std::string CommandText(const std::string& program, const std::vector<std::string>& args) {
  std::string text = program;
  for (const std::string& arg : args) {
    text += " \"";
    for (char c : arg) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
}  // namespace

std::vector<std::string> SplitCommandText(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && IsSeparator(text[i])) ++i;
    if (i == n) break;

    std::string word;
    char open_quote = 0;  // the quote character of the stretch we are in, 0 outside
    // Whether the word's last character is a quote character as written, not one
    // that a backslash turned into content: only such a pair encloses the word.
    bool ends_with_bare_quote = false;
    for (; i < n; ++i) {
      const char c = text[i];
      if (open_quote == 0 && IsSeparator(c)) break;
      if (open_quote == '"' && c == '\\' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        word += text[++i];
        ends_with_bare_quote = false;
        continue;
      }
      if (open_quote == 0 && IsQuote(c)) {
        open_quote = c;
      } else if (open_quote != 0 && c == open_quote) {
        open_quote = 0;
      }
      word += c;
      ends_with_bare_quote = IsQuote(c);
    }

    // The first character of a word can never be an escaped one: a backslash
    // escapes only inside a stretch, which the word's first character opens.
    if (word.size() >= 2 && IsQuote(word.front()) && ends_with_bare_quote &&
        word.back() == word.front()) {
      word = word.substr(1, word.size() - 2);
    }
    words.push_back(word);
  }
  return words;
}
