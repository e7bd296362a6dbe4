// SPDX-License-Identifier: GPL-2.0-or-later
#include "purposechecks.h"

#include <glib.h>
#include <json-glib/json-glib.h>
#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sizeformat.h"

const char* const kSeedLabel = "cidata";
const char* const kConfigDriveLabel = "config-2";

namespace {

// Windows shows no more of a Joliet volume label.
constexpr long kWindowsLabelChars = 16;

std::string Quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::strlen(start), start) == 0; }

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string At(size_t line, size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// ---- the parsers ----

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

// The content of a JSON file, or its fault.
struct JsonReading {
  std::string fault;
  bool has_uuid = false;
};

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

// name: the file as the user spelled it.
std::string AnswerFileFaultOf(const std::string& name, const std::string& content) {
  const XmlReading reading = ReadXml(name, content);
  if (!reading.fault.empty()) return reading.fault;
  const size_t colon = reading.root.rfind(':');
  const std::string local = colon == std::string::npos ? reading.root : reading.root.substr(colon + 1);
  if (local == "unattend") return std::string();
  return Quoted(name) + " has the root element " + Quoted(reading.root) + "; Windows setup reads only " +
         Quoted("unattend") + ".";
}

// What keeps cloud-init from knowing user-data by its start: a byte order mark, or a
// header it does not know. "" also when the start asks for a YAML mapping.
std::string UserDataStartFault(const std::string& content) {
  if (StartsWith(content, "\xEF\xBB\xBF"))
    return Quoted("user-data") + " begins with a byte order mark; cloud-init then knows none of its headers and ignores it.";
  if (!UserDataHeaderKnown(content))
    return "The first line of " + Quoted("user-data") + " is none of the headers cloud-init knows, such as " +
           Quoted("#cloud-config") + " or " + Quoted("#!") + "; cloud-init ignores it.";
  return std::string();
}

// ---- the content ----

// The faults and notes of the files that tell the purpose: faults make a reader
// ignore a file; notes are about a file that works, but maybe not as meant.
struct ContentFindings {
  std::vector<std::string> faults;
  std::vector<std::string> notes;
};

// A file too large to read whole is not parsed: what was left out would make a
// sound file look broken.
bool Parsable(const PurposeFile& file) { return file.Present() && file.error.empty() && !file.cut; }

ContentFindings FindContentFaults(const FolderPurpose& purpose) {
  ContentFindings found;
  const auto add = [&found](const std::string& fault) {
    if (!fault.empty()) found.faults.push_back(fault);
  };
  if (purpose.NoCloudSeed()) {
    // Of a file too large to read whole, the start alone is looked at.
    if (Parsable(purpose.user_data)) add(UserDataFault(purpose.user_data.content));
    if (purpose.user_data.cut && purpose.user_data.error.empty()) add(UserDataStartFault(purpose.user_data.content));
    if (Parsable(purpose.meta_data)) {
      const std::string fault = MetaDataFault(purpose.meta_data.content);
      add(fault);
      // cloud-init then takes "nocloud" as the id, and runs the first boot's work
      // once for that id, whatever a later seed says.
      const YamlReading reading = ReadYaml(purpose.meta_data.content);
      const bool names_id =
          std::find(reading.top_keys.begin(), reading.top_keys.end(), "instance-id") != reading.top_keys.end();
      if (fault.empty() && !names_id)
        found.notes.push_back(Quoted("meta-data") + " has no " + Quoted("instance-id") +
                              ": cloud-init then takes " + Quoted("nocloud") +
                              ", and a machine that has booted once with that id ignores a changed seed.");
    }
    if (Parsable(purpose.network_config)) add(NetworkConfigFault(purpose.network_config.content));
  }
  for (const PurposeFile& file : purpose.drive_meta_data) {
    if (!Parsable(file)) continue;
    const JsonReading reading = ReadJsonObject(file.path, file.content);
    add(reading.fault);
    if (reading.fault.empty() && !reading.has_uuid)
      found.notes.push_back(Quoted(file.path) + " has no " + Quoted("uuid") +
                            ", which cloud-init takes as the machine's instance id.");
  }
  if (Parsable(purpose.answer_file)) add(AnswerFileFaultOf(purpose.answer_file.path, purpose.answer_file.content));
  return found;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// ---- the checks ----

std::string PurposeName(const FolderPurpose& purpose) {
  return purpose.NoCloudSeed() ? "a cloud-init seed" : "an OpenStack config drive";
}

bool IsSeedLabel(const std::string& label) { return label == "cidata" || label == "CIDATA"; }
bool IsConfigDriveLabel(const std::string& label) { return label == "config-2" || label == "CONFIG-2"; }

std::vector<BuildCheck> LabelChecks(const BuildFacts& facts) {
  const FolderPurpose& purpose = facts.notes.purpose;
  std::string wanted;
  if (purpose.NoCloudSeed() && !IsSeedLabel(facts.label)) wanted = kSeedLabel;
  if (!purpose.NoCloudSeed() && purpose.ConfigDrive() && !IsConfigDriveLabel(facts.label)) wanted = kConfigDriveLabel;
  if (wanted.empty()) return {};
  BuildCheck check{CheckId::PurposeLabel, CheckKind::AskChange,
                   "This folder is " + PurposeName(purpose) + "; cloud-init finds it only by the label " +
                       Quoted(wanted) + ".",
                   "The label is now " + Quoted(facts.label) + ".", ""};
  check.change_caption = "Use " + Quoted(wanted);
  check.keep_caption = "Keep " + Quoted(facts.label);
  check.change = SettingChange::Label;
  check.new_label = wanted;
  return {check};
}

std::vector<BuildCheck> ContentChecks(const BuildFacts& facts) {
  const ContentFindings found = FindContentFaults(facts.notes.purpose);
  std::vector<BuildCheck> checks;
  if (!found.faults.empty()) {
    const std::string text = found.faults.size() == 1
                                 ? found.faults.front()
                                 : std::to_string(found.faults.size()) +
                                       " files that this image is for would not be read as meant:";
    checks.push_back({CheckId::PurposeContent, CheckKind::AskBuildAnyway, text,
                      found.faults.size() == 1 ? std::string() : Lines(found.faults), ""});
  }
  if (!found.notes.empty())
    checks.push_back({CheckId::PurposeNotes, CheckKind::AskBuildAnyway, found.notes.front(),
                      Lines(std::vector<std::string>(found.notes.begin() + 1, found.notes.end())), ""});
  return checks;
}

std::vector<BuildCheck> JolietOptionChecks(const BuildFacts& facts) {
  const FolderPurpose& purpose = facts.notes.purpose;
  if (facts.joliet || !(purpose.WindowsAnswers() || purpose.AnyCloudSeed())) return {};
  // Measured with genisoimage -l: "user-data" is "USER_DATA." in the ISO 9660 tree.
  std::string details = "Without Joliet it sees only the ISO 9660 names: capitals, \u201c_\u201d for \u201c-\u201d "
                        "and other characters, at most 31 characters";
  details += purpose.NoCloudSeed() ? "; " + Quoted("user-data") + " becomes " + Quoted("USER_DATA") + "." : ".";
  BuildCheck check{CheckId::PurposeJoliet, CheckKind::AskChange, "Windows reads these files through their Joliet names.",
                   details, ""};
  check.change_caption = "Turn Joliet on";
  check.keep_caption = "Keep Joliet off";
  check.change = SettingChange::JolietOn;
  return {check};
}

std::string ClashList(const FolderNotes& notes) {
  std::string list;
  for (const auto& pair : notes.joliet_clash_paths)
    list += (list.empty() ? "" : "\n\n") + pair.first + "\n" + pair.second;
  const int64_t more = notes.joliet_clashes - static_cast<int64_t>(notes.joliet_clash_paths.size());
  if (more > 0) list += "\n\nand " + std::to_string(more) + " more";
  return list;
}

std::vector<BuildCheck> NameChecks(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  std::vector<BuildCheck> checks;
  if (!facts.joliet) return checks;
  if (facts.joliet_clash_fails && n.joliet_clashes > 0) {
    const std::string limit = std::to_string(FolderNotes::kJolietNameLimit);
    checks.push_back({CheckId::JolietClash, CheckKind::Refuse,
                      n.joliet_clashes == 1
                          ? "Two names of one folder agree in their first " + limit +
                                " characters, all that Joliet keeps; the build would fail. Rename one of them:"
                          : std::to_string(n.joliet_clashes) + " pairs of names agree in their first " + limit +
                                " characters, all that Joliet keeps; the build would fail. Rename one of each:",
                      ClashList(n), ""});
  }
  if (n.outside_bmp_names > 0) {
    std::string list;
    for (const std::string& path : n.outside_bmp_paths) list += path + "\n";
    const int64_t more = n.outside_bmp_names - static_cast<int64_t>(n.outside_bmp_paths.size());
    if (more > 0) list += "and " + std::to_string(more) + " more\n";
    checks.push_back(
        {CheckId::BeyondBmpNames, CheckKind::AskBuildAnyway,
         (n.outside_bmp_names == 1 ? std::string("1 name holds a character")
                                   : std::to_string(n.outside_bmp_names) + " names hold characters") +
             " that Joliet can't hold, such as an emoji:",
         list + "\ngenisoimage ends the Joliet name before that character, and fails when another name of the "
                "folder begins the same way; xorrisofs puts \u201c_\u201d in its place.",
         ""});
  }
  return checks;
}

}  // namespace

std::vector<BuildCheck> PurposeChecks(const BuildFacts& facts) {
  std::vector<BuildCheck> checks;
  for (auto* group : {&LabelChecks, &ContentChecks, &JolietOptionChecks, &NameChecks})
    for (BuildCheck& check : group(facts)) checks.push_back(std::move(check));
  return checks;
}

std::vector<BuildCheck> SeedHugeFilesChecks(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  if (!n.purpose.AnyCloudSeed() || !facts.big_files_become_udf || n.big_files == 0) return {};
  const std::string what = n.big_files == 1 ? "The file " + Quoted(n.largest_path) + " (" +
                                                  ReadableSize(n.largest_size) + ") is"
                                            : std::to_string(n.big_files) + " files are";
  return {{CheckId::SeedHugeFiles, CheckKind::Refuse,
           what + " too large for ISO 9660, and the UDF that would hold " + (n.big_files == 1 ? "it" : "them") +
               " hides a seed from cloud-init.",
           "Take files of 4 GiB or more out of this folder.", ""}};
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

std::string JolietClashSentence(const std::string& log) {
  // genisoimage: Error: t/aaa…2.txt and t/aaa…1.txt have the same Joliet name
  // Joliet tree sort failed. The -joliet-long switch may help you.
  const char* const kEnd = " have the same Joliet name";
  const char* const kStart = "Error: ";
  const size_t end = log.find(kEnd);
  if (end == std::string::npos) return std::string();
  const size_t line_start = log.rfind('\n', end) == std::string::npos ? 0 : log.rfind('\n', end) + 1;
  const size_t start = log.find(kStart, line_start);
  if (start == std::string::npos || start > end) return std::string();
  const std::string both = log.substr(start + std::strlen(kStart), end - start - std::strlen(kStart));
  // A path may hold " and " itself: the split is where both sides lie in one folder.
  for (size_t at = both.find(" and "); at != std::string::npos; at = both.find(" and ", at + 1)) {
    const std::string first = both.substr(0, at);
    const std::string second = both.substr(at + 5);
    if (first.substr(0, first.rfind('/') + 1) == second.substr(0, second.rfind('/') + 1))
      return "Joliet keeps only the first " + std::to_string(FolderNotes::kJolietNameLimit) +
             " characters of a name, and these two agree in them: " + Quoted(first) + " and " + Quoted(second) +
             ". Rename one of them.";
  }
  return std::string();
}

std::string WithoutJolietLongAdvice(const std::string& log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(start, end - start);
    if (line.find("-joliet-long switch may help") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

std::string LabelViews(const std::string& label, bool joliet) {
  std::string views = std::to_string(kLabelByteLimit) + " bytes at most: " + std::to_string(label.size()) + " used";
  if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return views;
  std::string windows = label;
  if (joliet && g_utf8_strlen(label.c_str(), -1) > kWindowsLabelChars)
    windows.resize(static_cast<size_t>(g_utf8_offset_to_pointer(label.c_str(), kWindowsLabelChars) - label.c_str()));
  views += "\nWindows shows: " + windows;
  // udisks names the mount folder after the label, with "/" made "_", and after the
  // image's date when there is no label.
  std::string folder = label;
  for (char& c : folder)
    if (c == '/') c = '_';
  views += "\nLinux desktops mount it at: /media/" + std::string(g_get_user_name()) + "/" +
           (folder.empty() ? std::string("<the date and time of the build>") : folder);
  return views;
}
