// SPDX-License-Identifier: GPL-2.0-or-later
// The files that tell a folder's purpose, read as their readers read them: a seed's
// user-data, meta-data and network-config as cloud-init's YAML, a config drive's
// meta_data.json as JSON, Windows setup's answer file as XML. Each reader says in one
// sentence what keeps a file from being read as meant, or "" when nothing does.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Looked at while a long text is parsed: true ends the parse, and what it found then
// means nothing. Unset: it runs to its end.
using StopHook = std::function<bool()>;

std::string UserDataFault(const std::string& content);
std::string MetaDataFault(const std::string& content);
std::string NetworkConfigFault(const std::string& content);
// The same, unless stopped says to end first.
std::string UserDataFaultUnless(const StopHook& stopped, const std::string& content);
std::string MetaDataFaultUnless(const StopHook& stopped, const std::string& content);
std::string NetworkConfigFaultUnless(const StopHook& stopped, const std::string& content);
std::string DriveMetaDataFault(const std::string& content);
std::string AnswerFileFault(const std::string& content);

// What a reader makes of a file: the fault that makes it ignore the file, or what
// Pellion can't read of it and so can't judge. Both "" when it reads as meant.
struct FileJudgement {
  std::string fault;
  std::string unread;
};
// name: the file as the user spelled it.
FileJudgement JudgeAnswerFile(const std::string& name, const std::string& content);
// What keeps cloud-init from knowing user-data by its start: a byte order mark, or a
// header it does not know. "" also when the start asks for a YAML mapping.
std::string UserDataStartFault(const std::string& content);

// The plain keys of a YAML text's top mapping; none when it is no mapping.
std::vector<std::string> YamlTopKeys(const std::string& content, const StopHook& stopped = nullptr);

// A JSON text that should hold an object: its fault, and whether it names a "uuid".
struct JsonReading {
  std::string fault;
  bool has_uuid = false;
};
// name: the file, for the fault.
JsonReading ReadJsonObject(const std::string& name, const std::string& text);
