// SPDX-License-Identifier: GPL-2.0-or-later
// The files that tell a folder's purpose, read as their readers read them: a seed's
// user-data, meta-data and network-config as cloud-init's YAML, a config drive's
// meta_data.json as JSON, Windows setup's answer file as XML. Each reader says in one
// sentence what keeps a file from being read as meant, or "" when nothing does.
#pragma once

#include <string>
#include <vector>

std::string UserDataFault(const std::string& content);
std::string MetaDataFault(const std::string& content);
std::string NetworkConfigFault(const std::string& content);
std::string DriveMetaDataFault(const std::string& content);
std::string AnswerFileFault(const std::string& content);
// name: the file as the user spelled it.
std::string AnswerFileFaultOf(const std::string& name, const std::string& content);
// What keeps cloud-init from knowing user-data by its start: a byte order mark, or a
// header it does not know. "" also when the start asks for a YAML mapping.
std::string UserDataStartFault(const std::string& content);

// The plain keys of a YAML text's top mapping; none when it is no mapping.
std::vector<std::string> YamlTopKeys(const std::string& content);

// A JSON text that should hold an object: its fault, and whether it names a "uuid".
struct JsonReading {
  std::string fault;
  bool has_uuid = false;
};
// name: the file, for the fault.
JsonReading ReadJsonObject(const std::string& name, const std::string& text);
