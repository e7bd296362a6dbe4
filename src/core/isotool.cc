// SPDX-License-Identifier: GPL-2.0-or-later
#include "isotool.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "childprocess.h"

#include <glibmm/i18n.h>

const char* const kNoIsoToolMessage = N_("No mkisofs was found. Install the package genisoimage or xorriso.");
const char* const kIsoToolVariable = "PELLION_MKISOFS";

namespace {

// The names looked for, in order: the one that users and scripts know first.
const char* const kProgramNames[] = {"mkisofs", "genisoimage", "xorrisofs"};
// A program that takes longer than this to tell its version is not one we know.
constexpr int kAnswerTimeoutMs = 5000;
constexpr size_t kAnswerLimit = 16384;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string FirstLine(const std::string& text) {
  const size_t start = text.find_first_not_of("\n\r ");
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_first_of("\n\r", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "genisoimage 1.1.11 (Linux)" gives "genisoimage 1.1.11": the first two words.
std::string FirstTwoWords(const std::string& line) {
  const size_t first_end = line.find(' ');
  if (first_end == std::string::npos) return line;
  const size_t second_end = line.find(' ', line.find_first_not_of(' ', first_end));
  return line.substr(0, second_end);
}

// What the program writes, both streams, when run with args; "" when it could not run.
std::string Answer(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  if (!child.Start(argv, &error)) return std::string();
  std::string text;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  while (text.size() < kAnswerLimit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const ssize_t n = child.Read(buffer, sizeof buffer, static_cast<int>(left.count()));
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  child.Terminate();
  return text;
}

}  // namespace

std::string FindIsoProgram(const char* override_value, std::string* path) {
  if (override_value != nullptr && *override_value != '\0') {
    *path = FindProgram(override_value);
    return path->empty() ? std::string() : override_value;
  }
  for (const char* name : kProgramNames) {
    *path = FindProgram(name);
    if (!path->empty()) return name;
  }
  return std::string();
}

IsoToolKind KindOfVersionText(const std::string& text) {
  // xorrisofs: "mkisofs 2.01-Emulation Copyright (C) 2019 see libburnia-project.org xorriso".
  if (Contains(text, "xorriso") || Contains(text, "libburnia")) return IsoToolKind::Xorrisofs;
  // cdrtools: "mkisofs 3.02a09 (x86_64-pc-linux-gnu) Copyright (C) 1993-1997 Eric Youngdale
  // (C) 1997-2017 Joerg Schilling".
  if (Contains(text, "Schilling")) return IsoToolKind::Cdrtools;
  return IsoToolKind::Genisoimage;
}

std::string VersionOfText(const std::string& text, IsoToolKind kind) {
  if (kind == IsoToolKind::Xorrisofs) {
    // Its own version stands in "xorriso version   :  1.5.4" and in
    // "xorriso 1.5.4 : RockRidge filesystem manipulator"; the first line is the
    // version of the mkisofs it emulates.
    const char* const marker = "xorriso version";
    const size_t at = text.find(marker);
    if (at != std::string::npos) {
      const size_t colon = text.find(':', at);
      const size_t start = colon == std::string::npos ? std::string::npos : text.find_first_not_of(' ', colon + 1);
      if (start != std::string::npos) {
        const size_t end = text.find_first_of(" \n\r", start);
        return "xorriso " + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      }
    }
    const size_t named = text.find("xorriso ");
    if (named != std::string::npos) return FirstTwoWords(FirstLine(text.substr(named)));
  }
  // Called as mkisofs, genisoimage begins with "mkisofs 2.01 is not what you see
  // here" and names itself on a later line: "genisoimage 1.1.11 (Linux)".
  const size_t named = text.find("\ngenisoimage ");
  if (named != std::string::npos) return FirstTwoWords(FirstLine(text.substr(named + 1)));
  return FirstTwoWords(FirstLine(text));
}

namespace {

// Finds the program and asks it its version. A program that does not answer within a
// few seconds is taken as genisoimage, as anything else unknown.
IsoTool AskIsoTool() {
  IsoTool tool;
  tool.program = FindIsoProgram(std::getenv(kIsoToolVariable), &tool.path);
  if (!tool.Found()) return tool;
  // xorriso takes its part from the name it is called by: the path ends with the
  // name a build calls it by.
  const std::string answer = Answer(tool.path, {"-version"});
  tool.kind = KindOfVersionText(answer);
  tool.version = VersionOfText(answer, tool.kind);
  if (tool.kind == IsoToolKind::Genisoimage && std::getenv("SOURCE_DATE_EPOCH") != nullptr)
    tool.takes_creation_date = Contains(Answer(tool.path, {"-help"}), "-creation-date");
  return tool;
}

}  // namespace

IsoTool CurrentIsoTool() {
  static std::mutex mutex;
  static std::string asked_for;  // the environment the tool was asked in
  static IsoTool tool;
  static bool asked = false;
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) + '\1' : std::string("\2");
  };
  const std::string environment =
      value(kIsoToolVariable) + '\0' + value("PATH") + '\0' + value("SOURCE_DATE_EPOCH");
  std::lock_guard<std::mutex> lock(mutex);
  if (!asked || environment != asked_for) {
    tool = AskIsoTool();
    asked_for = environment;
    asked = true;
  }
  return tool;
}

bool WritesBigFilesWhole(IsoToolKind kind) { return kind != IsoToolKind::Genisoimage; }

bool StopsAtUnreadableEntries(IsoToolKind kind) { return kind == IsoToolKind::Xorrisofs; }

bool HonoursSourceDateEpoch(IsoToolKind kind) { return kind == IsoToolKind::Xorrisofs; }

std::string IsoToolName(const IsoTool& tool) { return tool.version.empty() ? tool.program : tool.version; }
