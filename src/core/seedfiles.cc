// SPDX-License-Identifier: GPL-2.0-or-later
#include "seedfiles.h"

#include <glib.h>
#include <yaml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <regex>

#include "displaytext.h"

#include <glibmm/i18n.h>

namespace {

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::strlen(start), start) == 0; }


std::string At(size_t line, size_t column) {
  // TRANSLATORS: where a fault lies in a file; %1 and %2 are numbers.
  return Composed(_("line %1, column %2"), line, column);
}


// Deeper nesting than this is refused before a parser sees it: libyaml's work grows
// with the square of the depth, a parser that recurses runs out of stack, and
// cloud-init's own loaders give up at a few hundred. No seed needs 10.
constexpr int kMaxNesting = 100;
// How many events or characters go by between two looks at the stop hook.
constexpr size_t kStopEvery = 256;

bool Asked(const StopHook& stopped) { return stopped && stopped(); }

// Where offset lies in text, counted as an editor counts: from 1, in characters.
std::string AtOffset(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return At(line, column);
}

// The offset of the first bracket that opens level kMaxNesting + 1 in a JSON text, or npos.
size_t JsonTooDeep(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// JSON as Python's json module reads it for cloud-init's load_json: RFC 8259 and no
// more (no comments, no single quotes, no control characters in strings), but NaN,
// Infinity and -Infinity as numbers. Nesting was bounded before.
struct JsonScan {
  std::string error;  // what was expected; "" when the text is JSON
  size_t at = 0;      // the offset where it was not found
  bool object = false;  // the text is an object
  std::vector<std::string> top_keys;  // the names of its members, as written
};

JsonScan ScanJson(const std::string& t) {
  JsonScan scan;
  const size_t n = t.size();
  size_t i = 0;
  std::vector<char> open;  // '{' or '['
  const auto blank = [&] {
    while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  };
  const auto digit = [&] { return i < n && t[i] >= '0' && t[i] <= '9'; };
  const auto digits = [&] {
    while (digit()) ++i;
  };
  const auto fail = [&](const char* expected) {
    scan.error = expected;
    scan.at = i;
    return scan;
  };
  // A string from its opening quote; false where it breaks off, at i.
  const auto string = [&](std::string* raw) {
    const size_t start = ++i;
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == '"') {
        if (raw) raw->assign(t, start, i - start);
        ++i;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (i + 1 >= n) return false;
        const char e = t[i + 1];
        if (e == 'u') {
          for (size_t k = 2; k < 6; ++k)
            if (i + k >= n || !g_ascii_isxdigit(t[i + k])) return false;
          i += 6;
          continue;
        }
        if (e == '\0' || !std::strchr("\"\\/bfnrt", e)) return false;
        i += 2;
        continue;
      }
      ++i;
    }
    return false;
  };
  const auto number = [&] {
    if (t[i] == '-') ++i;
    if (t.compare(i, 8, "Infinity") == 0) {
      i += 8;
      return true;
    }
    if (!digit()) return false;
    if (t[i] == '0') ++i;
    else digits();
    if (i < n && t[i] == '.') {
      ++i;
      if (!digit()) return false;
      digits();
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
      if (!digit()) return false;
      digits();
    }
    return true;
  };
  // A member's name and its colon; i then at the value.
  const auto name = [&] {
    blank();
    std::string raw;
    // TRANSLATORS: these fill %2 of "%1 is not valid JSON: expected %2 at %3."
    if (i >= n || t[i] != '"') return N_("a name in double quotes");
    if (!string(&raw)) return N_("the end of a string");
    if (open.size() == 1) scan.top_keys.push_back(raw);
    blank();
    if (i >= n || t[i] != ':') return "\u201c:\u201d";
    ++i;
    return "";
  };
  blank();
  scan.object = i < n && t[i] == '{';
  for (bool want_value = true;;) {
    if (want_value) {
      blank();
      if (i >= n) return fail(N_("a value"));
      const char c = t[i];
      if (c == '{' || c == '[') {
        open.push_back(c);
        ++i;
        blank();
        if (i < n && t[i] == (c == '{' ? '}' : ']')) {
          ++i;
          open.pop_back();
          want_value = false;
        } else if (c == '{') {
          const char* expected = name();
          if (*expected) return fail(expected);
        }
        continue;
      }
      bool read = false;
      for (const char* literal : {"null", "true", "false", "NaN"})
        if (t.compare(i, std::strlen(literal), literal) == 0) {
          i += std::strlen(literal);
          read = true;
          break;
        }
      if (!read && c == '"') {
        if (!string(nullptr)) return fail(N_("the end of a string"));
        read = true;
      }
      if (!read && (c == '-' || digit())) {
        if (!number()) return fail(N_("a number"));
        read = true;
      }
      if (!read) return fail(N_("a value"));
      want_value = false;
      continue;
    }
    blank();
    if (open.empty()) {
      if (i < n) return fail(N_("the end"));
      return scan;
    }
    if (i >= n) return fail(open.back() == '{' ? "\u201c}\u201d" : "\u201c]\u201d");
    if (t[i] == (open.back() == '{' ? '}' : ']')) {
      ++i;
      open.pop_back();
      continue;
    }
    if (t[i] != ',')
      return fail(open.back() == '{' ? N_("\u201c,\u201d or \u201c}\u201d") : N_("\u201c,\u201d or \u201c]\u201d"));
    ++i;
    if (open.back() == '{') {
      const char* expected = name();
      if (*expected) return fail(expected);
    }
    want_value = true;
  }
}

// The same for the flow collections of a YAML text. libyaml reads a whole run of
// "[[[[" before it gives the first event, so a count of its events comes too late.
// Quoted scalars and comments are skipped roughly: brackets in plain scalars count,
// which errs towards a refusal only for texts no seed holds.
size_t YamlFlowTooDeep(const std::string& text) {
  int depth = 0;
  char quote = 0;
  bool comment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i == 0 ? '\n' : text[i - 1];
    if (comment) {
      comment = c != '\n';
    } else if (quote) {
      if (quote == '"' && c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if ((c == '\'' || c == '"') && std::strchr(" \t\r\n[{,:", before)) {
      quote = c;
    } else if (c == '#' && std::strchr(" \t\r\n", before)) {
      comment = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string::npos;
}

std::string TooDeep(const std::string& name, const char* what, const std::string& where) {
  // TRANSLATORS: %1 is a file's name in quotes, %2 "lists or mappings" or "lists or
  // objects", %3 a number, %4 where ("line 3, column 5").
  return Composed(_("%1 nests %2 more than %3 deep (%4); no seed needs that, and Pellion reads no deeper."),
                  Quoted(name), _(what), kMaxNesting, where);
}

// ---- what PyYAML's safe loader, which cloud-init uses, makes of the nodes ----

const std::string kYamlTag = "tag:yaml.org,2002:";

bool Matches(const std::string& text, const std::regex& pattern) { return std::regex_match(text, pattern); }

int Digits(const std::string& text) { return std::atoi(text.c_str()); }

// A timestamp as the safe loader builds it: datetime() refuses days that don't exist.
bool ValidTimestamp(const std::string& value) {
  static const std::regex kPattern(
      "([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"
      "(?:(?:[Tt]|[ \\t]+)([0-9]{1,2}):([0-9]{2}):([0-9]{2})(?:\\.[0-9]*)?"
      "(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?)?");
  std::smatch m;
  if (!std::regex_match(value, m, kPattern)) return false;
  const int year = Digits(m[1]), month = Digits(m[2]), day = Digits(m[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  if (day > g_date_get_days_in_month(static_cast<GDateMonth>(month), static_cast<GDateYear>(year))) return false;
  if (m[4].matched && (Digits(m[4]) > 23 || Digits(m[5]) > 59 || Digits(m[6]) > 59)) return false;
  return true;
}

// An integer as construct_yaml_int reads it: "_" dropped, then a sign, then 0b, 0x,
// a leading 0 for octal, ":" for base 60, or decimal digits.
bool ValidInteger(std::string value) {
  value.erase(std::remove(value.begin(), value.end(), '_'), value.end());
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) value.erase(0, 1);
  if (value.empty()) return false;
  const auto all = [](const std::string& digits, const char* allowed) {
    return !digits.empty() && digits.find_first_not_of(allowed) == std::string::npos;
  };
  if (value == "0") return true;
  if (StartsWith(value, "0b")) return all(value.substr(2), "01");
  if (StartsWith(value, "0x")) return all(value.substr(2), "0123456789abcdefABCDEF");
  if (value[0] == '0') return all(value, "01234567");
  if (value.find(':') != std::string::npos) {
    for (size_t start = 0;;) {
      const size_t end = value.find(':', start);
      if (!all(value.substr(start, end - start), "0123456789")) return false;
      if (end == std::string::npos) return true;
      start = end + 1;
    }
  }
  return all(value, "0123456789");
}

bool ValidFloat(std::string value) {
  value.erase(std::remove(value.begin(), value.end(), '_'), value.end());
  for (char& c : value) c = static_cast<char>(g_ascii_tolower(c));
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) value.erase(0, 1);
  if (value == ".inf" || value == ".nan") return true;
  if (value.empty() || value.find('x') != std::string::npos) return false;
  if (value.find(':') != std::string::npos) return true;
  char* end = nullptr;
  g_ascii_strtod(value.c_str(), &end);
  return end && *end == '\0';
}

bool ValidBinary(const std::string& value) {
  size_t data = 0, padding = 0;
  for (const char c : value) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (g_ascii_isalnum(c) || c == '+' || c == '/') data += padding == 0;
    if (c == '=') ++padding;
  }
  const size_t rest = data % 4;
  return rest == 0 || (rest == 2 && padding >= 2) || (rest == 3 && padding >= 1);
}

// The tag the safe loader gives a plain scalar without one, as its implicit resolvers do.
std::string ImplicitTag(const std::string& value) {
  static const std::regex kBool("yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF");
  static const std::regex kFloat(
      "[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9_]+(?:[eE][-+][0-9]+)?"
      "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN)");
  static const std::regex kInt(
      "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+");
  static const std::regex kTimestamp(
      "[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:[Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}"
      "(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?");
  if (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL") return kYamlTag + "null";
  if (value == "<<") return kYamlTag + "merge";
  if (value == "=") return kYamlTag + "value";
  const char first = value[0];
  if (std::strchr("yYnNtTfFoO", first) && Matches(value, kBool)) return kYamlTag + "bool";
  if (!std::strchr("-+.0123456789", first)) return kYamlTag + "str";
  // Digits alone are most numbers of a seed; the patterns cost a microsecond each.
  if (value.find_first_not_of("0123456789") == std::string::npos) {
    const bool is_int = first != '0' || value.find_first_not_of("01234567") == std::string::npos;
    return kYamlTag + (is_int ? "int" : "str");
  }
  if (Matches(value, kInt)) return kYamlTag + "int";
  if (Matches(value, kFloat)) return kYamlTag + "float";
  if (value.size() >= 8 && value[4] == '-' && Matches(value, kTimestamp)) return kYamlTag + "timestamp";
  return kYamlTag + "str";
}

enum class NodeKind { Scalar, Sequence, Mapping };

bool IsTag(const std::string& tag, const char* name) {
  return tag.size() == kYamlTag.size() + std::strlen(name) && tag.compare(0, kYamlTag.size(), kYamlTag) == 0 &&
         tag.compare(kYamlTag.size(), std::string::npos, name) == 0;
}

bool OneOf(const std::string& tag, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return IsTag(tag, name); });
}

// Why the safe loader can't build a node of kind with tag (and value for a scalar),
// or "".
std::string UnbuildableNode(NodeKind kind, const std::string& tag, const std::string& value) {
  const bool scalar_tag = OneOf(tag, {"null", "bool", "int", "float", "binary", "timestamp", "str", "python/unicode"});
  const bool sequence_tag = OneOf(tag, {"seq", "omap", "pairs"});
  const bool mapping_tag = OneOf(tag, {"map", "set"});
  if (!scalar_tag && !sequence_tag && !mapping_tag)
    // TRANSLATORS: this and the next texts fill %2 of "%1 is YAML that cloud-init can't
    // load: %2."; %1 here is a tag or a value in quotes.
    return Composed(_("it uses the tag %1, which cloud-init does not load"), Quoted(tag));
  if ((kind == NodeKind::Scalar) != scalar_tag || (kind == NodeKind::Sequence) != sequence_tag)
    return Composed(_("it gives the tag %1 to a node of another kind"), Quoted(tag));
  if (kind != NodeKind::Scalar) return std::string();
  if (IsTag(tag, "int") && !ValidInteger(value)) return Composed(_("it %1 is no integer"), Quoted(value));
  if (IsTag(tag, "float") && !ValidFloat(value)) return Composed(_("it %1 is no number"), Quoted(value));
  static const std::regex kBool("yes|no|true|false|on|off", std::regex::icase);
  if (IsTag(tag, "bool") && !std::regex_match(value, kBool))
    return Composed(_("it %1 is no yes or no"), Quoted(value));
  if (IsTag(tag, "timestamp") && !ValidTimestamp(value)) return Composed(_("it %1 is no date"), Quoted(value));
  if (IsTag(tag, "binary") && !ValidBinary(value)) return Composed(_("it %1 is no base64"), Quoted(value));
  return std::string();
}

// How a YAML text reads: whether it parses and loads, and what its document holds.
struct YamlReading {
  std::string error;      // the parser's own words and where; "" when it parsed
  std::string unloadable; // why the safe loader would fail, and where; "" when it loads
  bool has_node = false;  // false: no document, or one that holds null
  bool mapping = false;   // the document is a mapping, loaded as a dict
  size_t line = 0, column = 0;  // where the top node begins
  std::vector<std::string> top_keys;  // the plain keys of a top mapping
  bool stopped = false;   // ended early, when asked to: nothing above means anything
};

// An open collection, with what its next node is.
struct OpenNode {
  NodeKind kind;
  std::string tag;
  size_t nodes = 0;  // nodes inside so far: for a mapping, keys and values in turn
  bool merge_value = false;  // a mapping whose next node is the value of "<<"
  bool in_merge = false;     // a sequence that is the value of "<<": it holds mappings
  bool pairs = false;        // !!omap or !!pairs: it holds mappings of one pair
};

class YamlLoadCheck {
 public:
  explicit YamlLoadCheck(YamlReading* reading) : reading_(reading) {}

  // False once the text can't be loaded; reading_->unloadable then says why.
  bool Event(const yaml_event_t& event) {
    const Mark at{event.start_mark.line + 1, event.start_mark.column + 1};
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (++documents_ > 1) return Fail(_("it holds more than one YAML document"), at);
        return true;
      case YAML_ALIAS_EVENT: {
        const std::string anchor = Text(event.data.alias.anchor);
        const auto found = anchors_.find(anchor);
        if (found == anchors_.end())
          return Fail(Composed(_("it names the anchor %1 before it is defined"), Quoted(anchor)), at);
        return Node(found->second, "", "", at);
      }
      case YAML_SCALAR_EVENT: {
        const auto& s = event.data.scalar;
        const std::string value(reinterpret_cast<const char*>(s.value), s.length);
        std::string tag = Text(s.tag);
        if (tag.empty() || tag == "!") {
          tag = s.style == YAML_PLAIN_SCALAR_STYLE && tag.empty() ? ImplicitTag(value) : kYamlTag + "str";
        }
        if (!Anchor(s.anchor, NodeKind::Scalar, at)) return false;
        return Node(NodeKind::Scalar, tag, value, at);
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        const bool sequence = event.type == YAML_SEQUENCE_START_EVENT;
        const NodeKind kind = sequence ? NodeKind::Sequence : NodeKind::Mapping;
        std::string tag = Text(sequence ? event.data.sequence_start.tag : event.data.mapping_start.tag);
        if (tag.empty() || tag == "!") tag = kYamlTag + (sequence ? "seq" : "map");
        if (!Anchor(sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor, kind, at))
          return false;
        const bool merge_value = !open_.empty() && open_.back().merge_value;
        if (!Node(kind, tag, "", at)) return false;
        OpenNode node{kind, tag};
        node.in_merge = merge_value && sequence;
        node.pairs = OneOf(tag, {"omap", "pairs"});
        open_.push_back(node);
        return true;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        const OpenNode closed = open_.back();
        open_.pop_back();
        if (!open_.empty() && open_.back().pairs && closed.nodes != 2)
          return Fail(_("it holds an ordered mapping whose entries are not single pairs"), at);
        return true;
      }
      default:
        return true;
    }
  }

 private:
  struct Mark {
    size_t line, column;
  };

  static std::string Text(const yaml_char_t* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

  bool Fail(const std::string& why, Mark at) {
    // TRANSLATORS: %1 says what is wrong, %2 where ("line 3, column 5").
    reading_->unloadable = Composed(_("%1 (%2)"), why, At(at.line, at.column));
    return false;
  }

  bool Anchor(const yaml_char_t* anchor, NodeKind kind, Mark at) {
    if (!anchor) return true;
    if (!anchors_.emplace(Text(anchor), kind).second)
      return Fail(Composed(_("it defines the anchor %1 twice"), Quoted(Text(anchor))), at);
    return true;
  }

  // A node as its place and tag ask; tag "" for an alias, whose node was looked at.
  bool Node(NodeKind kind, const std::string& tag, const std::string& value, Mark at) {
    if (!tag.empty() && !(IsTag(tag, "merge") && IsKey())) {
      const std::string why = UnbuildableNode(kind, tag, value);
      if (!why.empty()) return Fail(why, at);
    }
    if (open_.empty()) {
      if (!tag.empty() && documents_ == 1 && !reading_->has_node && !IsTag(tag, "null")) {
        reading_->has_node = true;
        reading_->mapping = IsTag(tag, "map");
        reading_->line = at.line;
        reading_->column = at.column;
      }
      return true;
    }
    OpenNode& parent = open_.back();
    const bool key = IsKey();
    ++parent.nodes;
    if (parent.in_merge && kind != NodeKind::Mapping) return Fail(_("it merges something that is no mapping"), at);
    if (parent.pairs && kind != NodeKind::Mapping)
      return Fail(_("it holds an ordered mapping whose entries are not single pairs"), at);
    if (parent.kind != NodeKind::Mapping) return true;
    if (parent.merge_value) {
      parent.merge_value = false;
      if (kind == NodeKind::Scalar) return Fail(_("it merges something that is no mapping"), at);
    }
    if (!key) return true;
    if (kind != NodeKind::Scalar) return Fail(_("it has a list or mapping as a key"), at);
    parent.merge_value = IsTag(tag, "merge");
    if (open_.size() == 1 && reading_->mapping && !tag.empty()) reading_->top_keys.push_back(value);
    return true;
  }

  bool IsKey() const { return !open_.empty() && open_.back().kind == NodeKind::Mapping && open_.back().nodes % 2 == 0; }

  YamlReading* reading_;
  int documents_ = 0;
  std::map<std::string, NodeKind> anchors_;
  std::vector<OpenNode> open_;
};

YamlReading ReadYaml(const std::string& text, const StopHook& stopped) {
  YamlReading reading;
  const size_t too_deep = YamlFlowTooDeep(text);
  if (too_deep != std::string::npos) {
    reading.error = "deep:" + AtOffset(text, too_deep);
    return reading;
  }
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) {
    reading.error = _("out of memory");
    return reading;
  }
  // cloud-init decodes the bytes as UTF-8 before it parses them.
  yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  YamlLoadCheck load(&reading);
  int depth = 0;
  size_t events = 0;
  for (bool done = false; !done;) {
    if (++events % kStopEvery == 0 && Asked(stopped)) {
      reading.stopped = true;
      break;
    }
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      // A reader's error has an offset; the others a mark.
      const std::string where = parser.error == YAML_READER_ERROR
                                    ? AtOffset(text, parser.problem_offset)
                                    : At(parser.problem_mark.line + 1, parser.problem_mark.column + 1);
      // TRANSLATORS: %1 is the YAML reader's own (English) reason, %2 where ("line 3, column 5").
      reading.error = Composed(_("%1 at %2"), parser.problem ? parser.problem : _("unreadable"), where);
      break;
    }
    if (event.type == YAML_SEQUENCE_START_EVENT || event.type == YAML_MAPPING_START_EVENT) {
      if (++depth > kMaxNesting) {
        reading.error = "deep:" + At(event.start_mark.line + 1, event.start_mark.column + 1);
        yaml_event_delete(&event);
        break;
      }
    }
    if (event.type == YAML_SEQUENCE_END_EVENT || event.type == YAML_MAPPING_END_EVENT) --depth;
    // The first fault to load is the one told; parsing goes on, for the syntax errors.
    if (reading.unloadable.empty()) load.Event(event);
    done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
  }
  yaml_parser_delete(&parser);
  return reading;
}

std::string YamlFault(const std::string& name, const YamlReading& reading) {
  if (StartsWith(reading.error, "deep:")) return TooDeep(name, N_("lists or mappings"), reading.error.substr(5));
  // TRANSLATORS: %1 is a file's name in quotes, %2 the reason.
  if (!reading.error.empty()) return Composed(_("%1 is not valid YAML: %2."), Quoted(name), reading.error);
  if (!reading.unloadable.empty())
    // TRANSLATORS: %1 is a file's name in quotes, %2 the reason ("it uses the tag ...").
    return Composed(_("%1 is YAML that cloud-init can't load: %2."), Quoted(name), reading.unloadable);
  return std::string();
}

// A mapping; or, where empty_ok, nothing at all: an empty file or one of comments
// only says nothing and is read as an empty mapping.
std::string YamlMappingFault(const std::string& name, const std::string& text, bool empty_ok,
                             const StopHook& stopped) {
  const YamlReading reading = ReadYaml(text, stopped);
  const std::string fault = YamlFault(name, reading);
  if (reading.stopped) return std::string();
  if (!fault.empty() || reading.mapping) return fault;
  if (!reading.has_node)
    // TRANSLATORS: %1 is a file's name in quotes.
    return empty_ok ? std::string()
                    : Composed(_("%1 holds no settings: it is not a YAML mapping of keys to values."), Quoted(name));
  // TRANSLATORS: %1 is a file's name in quotes, %2 where ("line 3, column 5").
  return Composed(_("%1 is YAML, but not a mapping of keys to values (%2)."), Quoted(name),
                  At(reading.line, reading.column));
}

}  // namespace

JsonReading ReadJsonObject(const std::string& name, const std::string& text) {
  JsonReading reading;
  const size_t too_deep = JsonTooDeep(text);
  if (too_deep != std::string::npos) {
    reading.fault = TooDeep(name, N_("lists or objects"), AtOffset(text, too_deep));
    return reading;
  }
  if (StartsWith(text, "\xEF\xBB\xBF")) {
    // TRANSLATORS: %1 is a file's name in quotes.
    reading.fault = Composed(_("%1 begins with a byte order mark, which cloud-init's JSON reader refuses."),
                             Quoted(name));
    return reading;
  }
  const JsonScan scan = ScanJson(text);
  if (!scan.error.empty()) {
    // TRANSLATORS: %1 is a file's name in quotes, %2 what was expected ("a value"), %3
    // where ("line 3, column 5").
    reading.fault = Composed(_("%1 is not valid JSON: expected %2 at %3."), Quoted(name), _(scan.error.c_str()),
                             AtOffset(text, scan.at));
  } else if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // TRANSLATORS: %1 is a file's name in quotes.
    reading.fault = Composed(_("%1 is not UTF-8 text, which cloud-init's JSON reader needs."), Quoted(name));
  } else if (!scan.object) {
    // TRANSLATORS: %1 is a file's name in quotes.
    reading.fault = Composed(_("%1 is JSON, but not an object of names and values."), Quoted(name));
  } else {
    reading.has_uuid = std::find(scan.top_keys.begin(), scan.top_keys.end(), "uuid") != scan.top_keys.end();
  }
  return reading;
}

namespace {

// The encoding an XML declaration names, in small letters; "" when it names none.
std::string DeclaredEncoding(const std::string& text) {
  if (!StartsWith(text, "<?xml")) return std::string();
  const std::string declaration = text.substr(0, text.find("?>"));
  const size_t key = declaration.find("encoding");
  if (key == std::string::npos) return std::string();
  const size_t open = declaration.find_first_of("\"'", key);
  if (open == std::string::npos) return std::string();
  const size_t close = declaration.find(declaration[open], open + 1);
  if (close == std::string::npos) return std::string();
  std::string encoding = declaration.substr(open + 1, close - open - 1);
  for (char& c : encoding) c = static_cast<char>(g_ascii_tolower(c));
  return encoding;
}

std::string CantRead(const std::string& name, const std::string& what) {
  // TRANSLATORS: %1 is a file's name in quotes, %2 what it does ("defines entities of its own").
  return Composed(_("%1 %2, which Pellion can't read; it could not check that Windows setup reads the file."),
                  Quoted(name), what);
}

FileJudgement ReadXml(const std::string& name, const std::string& raw, std::string* root) {
  FileJudgement judgement;
  std::string text = raw;
  // Windows tools write UTF-16 with a byte order mark, or UTF-8 with one; others
  // declare what they wrote.
  std::string encoding;
  if (StartsWith(raw, "\xFF\xFE") || StartsWith(raw, "\xFE\xFF")) encoding = "utf-16";
  if (StartsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  if (encoding.empty()) encoding = DeclaredEncoding(text);
  if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8") {
    gsize written = 0;
    GError* error = nullptr;
    gchar* utf8 = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", encoding.c_str(), nullptr,
                            &written, &error);
    // iconv may not know the name, or know it and find bytes that are none of it.
    const bool unknown = error && error->domain == G_CONVERT_ERROR && error->code != G_CONVERT_ERROR_ILLEGAL_SEQUENCE &&
                         error->code != G_CONVERT_ERROR_PARTIAL_INPUT;
    if (error) g_error_free(error);
    if (!utf8) {
      // TRANSLATORS: fills %2 of "%1 %2, which Pellion can't read; ..."; %1 here is an encoding's name in quotes.
      if (unknown) judgement.unread = CantRead(name, Composed(_("is in the encoding %1"), Quoted(encoding)));
      // TRANSLATORS: %1 is a file's name in quotes, %2 an encoding's name.
      else judgement.fault = Composed(_("%1 is not valid %2, the encoding it names."), Quoted(name), encoding);
      return judgement;
    }
    text.assign(utf8, written);
    g_free(utf8);
  }
  GMarkupParser handlers = {};
  handlers.start_element = [](GMarkupParseContext*, const gchar* element, const gchar**, const gchar**,
                              gpointer data, GError**) {
    auto* found = static_cast<std::string*>(data);
    if (found->empty()) *found = element;
  };
  GMarkupParseContext* context = g_markup_parse_context_new(&handlers, GMarkupParseFlags(0), root, nullptr);
  GError* error = nullptr;
  const bool well_formed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &error) &&
                           g_markup_parse_context_end_parse(context, &error);
  if (!well_formed) {
    // GMarkup knows no document type: entities it defines are beyond it.
    const bool own_entities = text.find("<!ENTITY") != std::string::npos && error &&
                              error->domain == G_MARKUP_ERROR && error->code == G_MARKUP_ERROR_PARSE;
    if (own_entities)
      // TRANSLATORS: fills %2 of "%1 %2, which Pellion can't read; ...".
      judgement.unread = CantRead(name, _("defines entities of its own"));
    else
      // TRANSLATORS: %1 is a file's name in quotes, %2 the XML reader's reason.
      judgement.fault = Composed(_("%1 is not well-formed XML: %2."), Quoted(name),
                                 error ? error->message : _("unreadable"));
  }
  if (error) g_error_free(error);
  g_markup_parse_context_free(context);
  return judgement;
}

// The type cloud-init gives user-data by its start, as type_from_starts_with does:
// after white space, in small letters, the longest of its prefixes; "" for none. A
// MIME message says so in its first 4 KiB.
std::string UserDataType(const std::string& content) {
  std::string start = content.substr(0, 4096);
  for (char& c : start) c = static_cast<char>(g_ascii_tolower(c));
  if (start.find("mime-version:") != std::string::npos) return "mime";
  start.erase(0, start.find_first_not_of(" \t\r\n\v\f"));
  static const char* const kPrefixes[] = {"#cloud-config-archive", "#cloud-config-jsonp", "## template: jinja",
                                          "#cloud-boothook", "#part-handler", "#include-once", "#cloud-config",
                                          "#upstart-job", "#include", "#!"};
  for (const char* prefix : kPrefixes)
    if (StartsWith(start, prefix)) return prefix;
  return std::string();
}

}  // namespace

FileJudgement JudgeAnswerFile(const std::string& name, const std::string& content) {
  std::string root;
  FileJudgement judgement = ReadXml(name, content, &root);
  if (!judgement.fault.empty() || !judgement.unread.empty()) return judgement;
  const size_t colon = root.rfind(':');
  const std::string local = colon == std::string::npos ? root : root.substr(colon + 1);
  if (local != "unattend")
    // TRANSLATORS: %1 is a file's name in quotes, %2 an element's name in quotes, %3 "unattend" in quotes.
    judgement.fault = Composed(_("%1 has the root element %2; Windows setup reads only %3."), Quoted(name),
                               Quoted(root), Quoted("unattend"));
  return judgement;
}

std::string UserDataStartFault(const std::string& content) {
  // Empty user-data asks for nothing; gzip is unpacked before the header is read.
  if (content.empty() || StartsWith(content, "\x1F\x8B")) return std::string();
  if (StartsWith(content, "\xEF\xBB\xBF"))
    // TRANSLATORS: %1 is "user-data" in quotes.
    return Composed(_("%1 begins with a byte order mark; cloud-init then knows none of its headers and ignores it."),
                    Quoted("user-data"));
  // cloud-init decodes the whole file as UTF-8 to read its header. A file cut at the
  // cap may end inside a character.
  const gchar* end = nullptr;
  const auto rest = [&] { return static_cast<gssize>(content.size()) - (end - content.data()); };
  if (!g_utf8_validate(content.data(), static_cast<gssize>(content.size()), &end) && *end != '\0' &&
      g_utf8_get_char_validated(end, rest()) != static_cast<gunichar>(-2))
    // TRANSLATORS: %1 is "user-data" in quotes, %2 where ("line 3, column 5").
    return Composed(_("%1 is not UTF-8 text (%2); cloud-init then knows none of its headers and ignores it."),
                    Quoted("user-data"), AtOffset(content, static_cast<size_t>(end - content.data())));
  if (UserDataType(content).empty())
    // TRANSLATORS: %1 is "user-data", %2 "#cloud-config", %3 "#!", each in quotes.
    return Composed(_("The first line of %1 is none of the headers cloud-init knows, such as %2 or %3; cloud-init "
                      "ignores it."),
                    Quoted("user-data"), Quoted("#cloud-config"), Quoted("#!"));
  return std::string();
}

std::string UserDataFaultUnless(const StopHook& stopped, const std::string& content) {
  const std::string fault = UserDataStartFault(content);
  // Only the plain header asks for a mapping: "#cloud-config-archive" holds a list.
  if (!fault.empty() || content.empty() || UserDataType(content) != "#cloud-config") return fault;
  return YamlMappingFault("user-data", content, false, stopped);
}

std::string MetaDataFaultUnless(const StopHook& stopped, const std::string& content) {
  return YamlMappingFault("meta-data", content, true, stopped);
}

std::string NetworkConfigFaultUnless(const StopHook& stopped, const std::string& content) {
  return YamlMappingFault("network-config", content, true, stopped);
}

std::string UserDataFault(const std::string& content) { return UserDataFaultUnless(nullptr, content); }
std::string MetaDataFault(const std::string& content) { return MetaDataFaultUnless(nullptr, content); }
std::string NetworkConfigFault(const std::string& content) { return NetworkConfigFaultUnless(nullptr, content); }

std::string DriveMetaDataFault(const std::string& content) {
  return ReadJsonObject("meta_data.json", content).fault;
}

std::string AnswerFileFault(const std::string& content) { return JudgeAnswerFile("autounattend.xml", content).fault; }

std::vector<std::string> YamlTopKeys(const std::string& content, const StopHook& stopped) {
  return ReadYaml(content, stopped).top_keys;
}
