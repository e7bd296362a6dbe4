// SPDX-License-Identifier: GPL-2.0-or-later
#include "seedfiles.h"

#include <glib.h>
#include <json-glib/json-glib.h>
#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "displaytext.h"

namespace {

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::strlen(start), start) == 0; }

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string At(size_t line, size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}


// How a YAML text reads: whether it parses, and what its first document holds.
struct YamlReading {
  std::string error;  // the parser's own words and where; "" when it parsed
  bool has_node = false;  // false: no document, or only comments
  yaml_event_type_t first = YAML_NO_EVENT;  // the first document's top node
  bool null_scalar = false;  // an empty plain scalar: a document that says nothing
  size_t line = 0, column = 0;  // where the top node begins
  std::vector<std::string> top_keys;  // the plain keys of a top mapping
};

YamlReading ReadYaml(const std::string& text) {
  YamlReading reading;
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) {
    reading.error = "out of memory";
    return reading;
  }
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  int depth = 0;               // collections open
  int documents_ended = 0;
  size_t top_nodes = 0;        // nodes of the first document's top mapping: keys and values in turn
  for (bool done = false; !done;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      reading.error = std::string(parser.problem ? parser.problem : "unreadable") + " at " +
                      At(parser.problem_mark.line + 1, parser.problem_mark.column + 1);
      break;
    }
    const yaml_event_type_t type = event.type;
    const bool node = type == YAML_SCALAR_EVENT || type == YAML_SEQUENCE_START_EVENT ||
                      type == YAML_MAPPING_START_EVENT || type == YAML_ALIAS_EVENT;
    if (node && !reading.has_node) {
      reading.has_node = true;
      reading.first = type;
      reading.null_scalar = type == YAML_SCALAR_EVENT && event.data.scalar.length == 0 &&
                            event.data.scalar.plain_implicit;
      reading.line = event.start_mark.line + 1;
      reading.column = event.start_mark.column + 1;
    }
    const bool in_top_mapping = documents_ended == 0 && reading.first == YAML_MAPPING_START_EVENT && depth == 1;
    if (node && in_top_mapping && top_nodes++ % 2 == 0 && type == YAML_SCALAR_EVENT)
      reading.top_keys.emplace_back(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
    if (type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) ++depth;
    if (type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT) --depth;
    if (type == YAML_DOCUMENT_END_EVENT) ++documents_ended;
    done = type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
  }
  yaml_parser_delete(&parser);
  return reading;
}

// A mapping; or, where empty_ok, nothing at all: an empty file or one of comments
// only says nothing and is read as an empty mapping.
std::string YamlMappingFault(const std::string& name, const std::string& text, bool empty_ok) {
  const YamlReading reading = ReadYaml(text);
  if (!reading.error.empty()) return Quoted(name) + " is not valid YAML: " + reading.error + ".";
  if (reading.first == YAML_MAPPING_START_EVENT) return std::string();
  if (!reading.has_node || reading.null_scalar)
    return empty_ok ? std::string() : Quoted(name) + " holds no settings: it is not a YAML mapping of keys to values.";
  return Quoted(name) + " is YAML, but not a mapping of keys to values (" + At(reading.line, reading.column) + ").";
}

}  // namespace

JsonReading ReadJsonObject(const std::string& name, const std::string& text) {
  JsonReading reading;
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), &error)) {
    reading.fault = Quoted(name) + " is not valid JSON: " + (error ? error->message : "unreadable") + ".";
    if (error) g_error_free(error);
  } else {
    JsonNode* root = json_parser_get_root(parser);
    if (!root || JSON_NODE_TYPE(root) != JSON_NODE_OBJECT)
      reading.fault = Quoted(name) + " is JSON, but not an object of names and values.";
    else
      reading.has_uuid = json_object_has_member(json_node_get_object(root), "uuid");
  }
  g_object_unref(parser);
  return reading;
}

namespace {

// The name of the root element of an XML text, or its fault.
struct XmlReading {
  std::string fault;
  std::string root;
};

XmlReading ReadXml(const std::string& name, const std::string& raw) {
  XmlReading reading;
  std::string text = raw;
  // Windows tools write UTF-16 with a byte order mark, or UTF-8 with one.
  if (StartsWith(raw, "\xFF\xFE") || StartsWith(raw, "\xFE\xFF")) {
    gsize written = 0;
    gchar* utf8 = g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8", "UTF-16", nullptr, &written, nullptr);
    if (!utf8) {
      reading.fault = Quoted(name) + " is not valid UTF-16.";
      return reading;
    }
    text.assign(utf8, written);
    g_free(utf8);
  }
  if (StartsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  GMarkupParser handlers = {};
  handlers.start_element = [](GMarkupParseContext*, const gchar* element, const gchar**, const gchar**,
                              gpointer data, GError**) {
    auto* root = static_cast<std::string*>(data);
    if (root->empty()) *root = element;
  };
  GMarkupParseContext* context = g_markup_parse_context_new(&handlers, GMarkupParseFlags(0), &reading.root, nullptr);
  GError* error = nullptr;
  const bool well_formed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &error) &&
                           g_markup_parse_context_end_parse(context, &error);
  if (!well_formed) {
    reading.fault = Quoted(name) + " is not well-formed XML: " + (error ? error->message : "unreadable") + ".";
    if (error) g_error_free(error);
  }
  g_markup_parse_context_free(context);
  return reading;
}

// cloud-init reads the start of user-data in small letters, after leading white
// space; a MIME message says so in a header line.
std::string UserDataStart(const std::string& content) {
  std::string start = content.substr(0, 4096);
  for (char& c : start) c = static_cast<char>(g_ascii_tolower(c));
  return start;
}

bool IsMime(const std::string& start) {
  return start.find("mime-version:") != std::string::npos || StartsWith(start, "content-type:");
}

bool UserDataHeaderKnown(const std::string& content) {
  // Empty user-data asks for nothing; gzip is unpacked before the header is read.
  if (content.empty() || StartsWith(content, "\x1F\x8B")) return true;
  std::string start = UserDataStart(content);
  if (IsMime(start)) return true;
  start.erase(0, start.find_first_not_of(" \t\r\n"));
  static const char* const kHeaders[] = {"#cloud-config", "#!", "#include", "#cloud-boothook", "## template: jinja",
                                         "#part-handler", "#upstart-job"};
  return std::any_of(std::begin(kHeaders), std::end(kHeaders), [&](const char* h) { return StartsWith(start, h); });
}

// Only the plain header asks for a mapping: "#cloud-config-archive" holds a list.
bool AsksForMapping(const std::string& content) {
  if (content.empty() || StartsWith(content, "\x1F\x8B")) return false;
  std::string start = UserDataStart(content);
  if (IsMime(start)) return false;
  start.erase(0, start.find_first_not_of(" \t\r\n"));
  return FirstLine(start) == "#cloud-config";
}

}  // namespace

std::string AnswerFileFaultOf(const std::string& name, const std::string& content) {
  const XmlReading reading = ReadXml(name, content);
  if (!reading.fault.empty()) return reading.fault;
  const size_t colon = reading.root.rfind(':');
  const std::string local = colon == std::string::npos ? reading.root : reading.root.substr(colon + 1);
  if (local == "unattend") return std::string();
  return Quoted(name) + " has the root element " + Quoted(reading.root) + "; Windows setup reads only " +
         Quoted("unattend") + ".";
}

std::string UserDataStartFault(const std::string& content) {
  if (StartsWith(content, "\xEF\xBB\xBF"))
    return Quoted("user-data") + " begins with a byte order mark; cloud-init then knows none of its headers and ignores it.";
  if (!UserDataHeaderKnown(content))
    return "The first line of " + Quoted("user-data") + " is none of the headers cloud-init knows, such as " +
           Quoted("#cloud-config") + " or " + Quoted("#!") + "; cloud-init ignores it.";
  return std::string();
}
std::string UserDataFault(const std::string& content) {
  const std::string fault = UserDataStartFault(content);
  if (!fault.empty() || !AsksForMapping(content)) return fault;
  return YamlMappingFault("user-data", content, false);
}

std::string MetaDataFault(const std::string& content) { return YamlMappingFault("meta-data", content, true); }

std::string NetworkConfigFault(const std::string& content) {
  const YamlReading reading = ReadYaml(content);
  return reading.error.empty() ? std::string() : Quoted("network-config") + " is not valid YAML: " + reading.error + ".";
}

std::string DriveMetaDataFault(const std::string& content) {
  return ReadJsonObject("meta_data.json", content).fault;
}

std::string AnswerFileFault(const std::string& content) { return AnswerFileFaultOf("autounattend.xml", content); }

std::vector<std::string> YamlTopKeys(const std::string& content) { return ReadYaml(content).top_keys; }
