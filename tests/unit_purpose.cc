// SPDX-License-Identifier: GPL-2.0-or-later
// What a folder is for and what its readers need: the purpose found by the real walk
// over real folders, the content faults as tables of files (the user-data ones held
// against cloud-init's own schema check), the checks and what a job and Add make of
// them, the names Joliet breaks as the real genisoimage breaks them, and the label views.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buildchecks.h"
#include "buildpolicy.h"
#include "buildrun.h"
#include "files.h"
#include "folderwalk.h"
#include "labelviews.h"
#include "mkisofsrun.h"
#include "mkisofscommand.h"
#include "paths.h"
#include "purposechecks.h"
#include "seedfiles.h"

using namespace testkit;

namespace {

const std::string kLongA(110, 'a');

// A list of lists in block style, depth deep: "- - - x" on one line.
std::string NestedBlockList(size_t depth) {
  // Each "- " opens a list one level inside the previous one, so NestedBlockList(3) gives "- - -
  // x\n", three lists deep, all on one line.
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "- ";
  return text + "x\n";
}

// The facts as a job gathers them, by a walk of folder, with Joliet on.
BuildFacts WalkedFacts(const std::string& folder, const std::string& output, const std::string& label) {
  // These facts come from GatherBuildFacts, the same gathering a job uses, so besides the walk's
  // notes they also carry the near-miss look-ups that the seed-label cases read back.
  BuildOptions choice;
  choice.folder = folder;
  choice.output = output;
  choice.label = label;
  choice.joliet = true;
  return GatherBuildFacts(choice, IsoToolKind::Genisoimage, nullptr);
}

// Runs only the walk, with default hooks, and keeps its notes. The counts are thrown away. The
// trailing slash is added here, so callers pass the folder without one.
FolderNotes Walk(const std::string& folder) {
  FolderCounts counts;
  FolderNotes notes;
  WalkFolder(folder + "/", counts, &notes, WalkHooks());
  return notes;
}

// A seed that passes the content checks: user-data has a header and one setting, and meta-data has
// an instance-id. The label is then the only thing left to judge, which is why
// PurposeChecks(SeedFacts("L")) yields exactly one check.
BuildFacts SeedFacts(const std::string& label) {
  BuildFacts facts;
  facts.label = label;
  facts.joliet = true;
  facts.notes.purpose.user_data = {"user-data", "#cloud-config\nhostname: vm\n", false, ""};
  facts.notes.purpose.meta_data = {"meta-data", "instance-id: vm-1\n", false, ""};
  return facts;
}

// Reducing the checks to their ids lets a whole vector compare in one assertion, so a test says
// both which checks failed and that no others did.
std::vector<CheckId> Ids(const std::vector<BuildCheck>& checks) {
  std::vector<CheckId> ids;
  for (const BuildCheck& check : checks) ids.push_back(check.id);
  return ids;
}

}  // namespace

// ---- the purpose, noted during the count ----

TEST(PurposeWalk, FilesAtTheTopTellThePurposeAndAreReadUpToTheirCap) {
  TempDir dir;
  const std::string top = dir / "seed";
  // The folder mixes files at the top, which count, with two openstack version folders and a
  // deeper user-data, which must not.
  MakeDirs(top + "/openstack/latest");
  MakeDirs(top + "/openstack/2018-08-27");
  MakeDirs(top + "/deeper");
  WriteFile(top + "/user-data", "#cloud-config\n");
  WriteFile(top + "/meta-data", "instance-id: a\n");
  WriteFile(top + "/network-config", "version: 2\n");
  // The file is ten bytes over the cap, so it is read up to the cap and flagged as cut rather than
  // refused.
  WriteFile(top + "/vendor-data", std::string(PurposeFile::kReadCap + 10, '#'));
  WriteFile(top + "/openstack/latest/meta_data.json", "{\"uuid\": \"1\"}");
  WriteFile(top + "/openstack/2018-08-27/meta_data.json", "{}");
  WriteFile(top + "/AutoUnattend.XML", "<unattend/>");
  WriteFile(top + "/deeper/user-data", "not at the top");
  const FolderPurpose p = Walk(top).purpose;
  EXPECT_TRUE(p.NoCloudSeed());
  EXPECT_EQ(p.user_data.content, "#cloud-config\n");
  EXPECT_EQ(p.network_config.content, "version: 2\n");
  EXPECT_EQ(p.vendor_data.content.size(), PurposeFile::kReadCap);
  EXPECT_TRUE(p.vendor_data.cut);
  // The walk lists latest/meta_data.json ahead of the dated version folder.
  ASSERT_EQ(p.drive_meta_data.size(), 2u);
  EXPECT_EQ(p.drive_meta_data[0].path, "openstack/latest/meta_data.json");
  EXPECT_EQ(p.drive_meta_data[1].path, "openstack/2018-08-27/meta_data.json");
  // The answer file is found despite its mixed-case spelling, and its path is kept exactly as
  // spelled on disk.
  EXPECT_EQ(p.answer_file.path, "AutoUnattend.XML");
  EXPECT_EQ(p.answer_file.content, "<unattend/>");
}

// A file cut at the cap is judged by its start alone: its cut end is no fault.
TEST(PurposeWalk, AUserDataLargerThanTheCap) {
  TempDir dir;
  // Repeats a valid write_files entry until the text passes the cap, so the cut falls somewhere
  // inside an entry and leaves YAML that would not parse if read whole.
  std::string big = "#cloud-config\nwrite_files:\n";
  while (big.size() < PurposeFile::kReadCap) big += "  - path: /etc/motd\n    content: hello world\n";
  MakeDirs(dir / "seed");
  WriteFile(dir / "seed/meta-data", "instance-id: a\n");
  WriteFile(dir / "seed/user-data", big);
  BuildFacts facts;
  facts.label = "cidata";
  facts.joliet = true;
  facts.notes = Walk(dir / "seed");
  ASSERT_TRUE(facts.notes.purpose.user_data.cut);
  // The cut user-data raises no fault, so the broken tail past the cap is never judged.
  EXPECT_TRUE(FailedChecks(facts).empty()) << FailedChecks(facts).front().text;
  // The same large file with a byte order mark in front now fails. The start is still judged even
  // when the end is cut.
  WriteFile(dir / "seed/user-data", "\xEF\xBB\xBF" + big);
  facts.notes = Walk(dir / "seed");
  EXPECT_EQ(Ids(FailedChecks(facts)), std::vector<CheckId>{CheckId::PurposeContent});
}

TEST(PurposeWalk, NoPurposeWithoutItsFiles) {
  TempDir dir;
  MakeDirs(dir / "half/user-data.d");
  // user-data.d is a folder and openstack is a plain file, so neither name may be taken for a seed
  // or a config drive.
  WriteFile(dir / "half/user-data", "#cloud-config\n");  // no meta-data: no seed
  WriteFile(dir / "half/openstack", "a file, not a folder");
  const FolderPurpose p = Walk(dir / "half").purpose;
  EXPECT_FALSE(p.NoCloudSeed());
  EXPECT_FALSE(p.ConfigDrive());
  EXPECT_FALSE(p.WindowsAnswers());
  // With no sound content in play, SeedFacts under the label "L" shows that a wrong label yields
  // exactly one check.
  EXPECT_TRUE(PurposeChecks(SeedFacts("L")).size() == 1);  // the label only
}

// ---- content ----

struct ContentCase {
  const char* name;
  // This is one of the fault functions. It returns "" when the content is sound and otherwise a
  // sentence naming the fault.
  std::string (*check)(const std::string&);
  std::string content;
  // Only part of the sentence is matched, so wording around the position or the parser message can
  // change without breaking rows.
  std::string fault;  // a part of the sentence; "" when sound
};

class ContentFaults : public testing::TestWithParam<ContentCase> {};

TEST_P(ContentFaults, SaysWhatKeepsAFileFromBeingRead) {
  const ContentCase& c = GetParam();
  // An empty fault expects the function to say nothing at all. A non-empty fault need only appear
  // somewhere in what it says.
  const std::string said = c.check(c.content);
  if (c.fault.empty())
    EXPECT_EQ(said, "");
  else
    EXPECT_NE(said.find(c.fault), std::string::npos) << said;
}

// Each row pairs a content with the fault function for its file kind. Rows cover sound and faulty
// YAML, JSON and XML, plus cases where cloud-init reads differently from a bare parser: one
// document only, anchors, tags, merges, nesting capped at 100 deep, and strict JSON. Row names are
// also the test names and the file names in the reader test below, so each must be unique.
const ContentCase kContentCases[] = {
    {"cloud_config", &UserDataFault, "#cloud-config\nusers:\n  - name: a\n", ""},
    {"script", &UserDataFault, "#!/bin/sh\necho hi\n", ""},
    {"archive_is_a_list", &UserDataFault, "#cloud-config-archive\n- type: text/x-shellscript\n", ""},
    {"jinja", &UserDataFault, "## template: jinja\n#cloud-config\n", ""},
    {"mime", &UserDataFault, "Content-Type: multipart/mixed; boundary=\"x\"\nMIME-Version: 1.0\n", ""},
    {"empty", &UserDataFault, "", ""},
    {"bom", &UserDataFault, "\xEF\xBB\xBF#cloud-config\nusers: []\n", "begins with a byte order mark"},
    {"no_header", &UserDataFault, "users:\n  - name: a\n", "none of the headers cloud-init knows"},
    {"bad_yaml", &UserDataFault, "#cloud-config\nfoo: [1, 2\n", "is not valid YAML: did not find expected ',' or ']' at line 3, column 1"},
    {"tab_indent", &UserDataFault, "#cloud-config\nusers:\n\t- a\n", "is not valid YAML"},
    {"list", &UserDataFault, "#cloud-config\n- a\n- b\n", "not a mapping of keys to values (line 2, column 1)"},
    {"header_only", &UserDataFault, "#cloud-config\n", "holds no settings"},
    {"meta_mapping", &MetaDataFault, "instance-id: x\nlocal-hostname: vm\n", ""},
    {"meta_empty", &MetaDataFault, "", ""},
    {"meta_scalar", &MetaDataFault, "just words\n", "not a mapping of keys to values (line 1, column 1)"},
    {"meta_bad", &MetaDataFault, "a: b: c\n", "is not valid YAML"},
    {"network_v2", &NetworkConfigFault, "version: 2\nethernets:\n  eth0:\n    dhcp4: true\n", ""},
    {"network_bad", &NetworkConfigFault, "version: 2\n ethernets: {\n", "is not valid YAML"},
    {"json_object", &DriveMetaDataFault, "{\"uuid\": \"83679162\", \"hostname\": \"vm\"}", ""},
    {"json_array", &DriveMetaDataFault, "[1, 2]", "is JSON, but not an object"},
    {"json_bad", &DriveMetaDataFault, "{\"uuid\": }", "is not valid JSON"},
    {"xml_unattend", &AnswerFileFault,
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unattend xmlns=\"urn:schemas-microsoft-com:unattend\">\n"
     "<settings pass=\"windowsPE\"/></unattend>\n",
     ""},
    {"xml_bom", &AnswerFileFault, "\xEF\xBB\xBF<unattend></unattend>", ""},
    {"xml_utf16", &AnswerFileFault, std::string("\xFF\xFE<\0u\0n\0a\0t\0t\0e\0n\0d\0/\0>\0", 24), ""},
    {"xml_prefixed", &AnswerFileFault, "<u:unattend xmlns:u=\"urn:x\"/>", ""},
    {"xml_other_root", &AnswerFileFault, "<answers/>", "has the root element \u201canswers\u201d"},
    {"xml_unclosed", &AnswerFileFault, "<unattend>\n<settings>\n</unattend>\n", "is not well-formed XML: Error on line 3"},
    // Well-formed, though GMarkup alone reads neither: what Pellion can't read is no fault.
    {"xml_latin1", &AnswerFileFault,
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<unattend><o>Caf\xE9 M\xFCller</o></unattend>\n", ""},
    {"xml_dtd_entity", &AnswerFileFault,
     "<?xml version=\"1.0\"?>\n<!DOCTYPE unattend [<!ENTITY org \"Example\">]>\n<unattend><o>&org;</o></unattend>\n", ""},
    {"xml_latin1_broken", &AnswerFileFault, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<unattend>\n<o></unattend>",
     "is not well-formed XML: Error on line 3"},
    // Where cloud-init reads a file otherwise than libyaml alone would: PyYAML's safe
    // loader, #cloud-config as a prefix, MIME only with MIME-Version.
    {"two_documents", &UserDataFault, "#cloud-config\na: 1\n---\nb: 2\n", "more than one YAML document (line 3, column 1)"},
    {"undefined_alias", &UserDataFault, "#cloud-config\na: *nowhere\n", "names the anchor \u201cnowhere\u201d before it is defined (line 2, column 4)"},
    {"duplicate_anchor", &UserDataFault, "#cloud-config\na: &x 1\nb: &x 2\n", "defines the anchor \u201cx\u201d twice (line 3, column 4)"},
    {"python_tag", &UserDataFault, "#cloud-config\nrun: !!python/object/apply:os.system [ls]\n",
     "the tag \u201ctag:yaml.org,2002:python/object/apply:os.system\u201d, which cloud-init does not load (line 2, column 6)"},
    {"custom_tag", &UserDataFault, "#cloud-config\na: !custom x\n", "the tag \u201c!custom\u201d"},
    {"python_unicode", &UserDataFault, "#cloud-config\na: !!python/unicode x\n", ""},
    {"int_abc", &UserDataFault, "#cloud-config\na: !!int abc\n", "\u201cabc\u201d is no integer (line 2, column 4)"},
    {"bool_maybe", &UserDataFault, "#cloud-config\na: !!bool maybe\n", "is no yes or no"},
    {"no_date", &UserDataFault, "#cloud-config\nexpire: 2024-02-30\n", "\u201c2024-02-30\u201d is no date"},
    {"binary_cut", &UserDataFault, "#cloud-config\na: !!binary AAAAA\n", "is no base64"},
    {"equals_sign", &UserDataFault, "#cloud-config\na: =\n", "tag:yaml.org,2002:value"},
    {"complex_key", &UserDataFault, "#cloud-config\n? [a, b]\n: c\n", "a list or mapping as a key (line 2, column 3)"},
    {"merge_scalar", &UserDataFault, "#cloud-config\n<<: 5\n", "merges"},
    {"merge_mapping", &UserDataFault, "#cloud-config\nbase: &b {a: 1}\nother:\n  <<: [*b, {c: 2}]\n  d: 3\n", ""},
    {"top_set", &UserDataFault, "#cloud-config\n!!set {a, b}\n", "not a mapping of keys to values (line 2, column 1)"},
    {"tilde", &UserDataFault, "#cloud-config\n~\n", "holds no settings"},
    {"header_comment", &UserDataFault, "#cloud-config # for the lab\nfoo: [1, 2\n", "is not valid YAML"},
    {"header_ure", &UserDataFault, "#cloud-configure\nfoo: [1, 2\n", "is not valid YAML"},
    {"header_capitals", &UserDataFault, "#Cloud-Config\n- a\n", "not a mapping"},
    {"content_type_alone", &UserDataFault, "Content-Type: text/cloud-config\nfoo: bar\n", "none of the headers cloud-init knows"},
    {"nul_on_line_2", &UserDataFault, std::string("#cloud-config\na: b\0\n", 21), "control characters are not allowed at line 2, column 5"},
    {"latin1_script", &UserDataFault, "#!/bin/sh\necho caf\xE9\n", "is not UTF-8 text"},
    {"latin1_mime", &UserDataFault, "MIME-Version: 1.0\nContent-Type: text/x-shellscript\n\n#!/bin/sh\necho caf\xE9\n",
     "is not UTF-8 text (line 5, column 9)"},
    {"nested_50", &UserDataFault, "#cloud-config\na: " + std::string(50, '[') + std::string(50, ']') + "\n", ""},
    {"nested_flow", &UserDataFault, "#cloud-config\na: " + std::string(40000, '[') + std::string(40000, ']') + "\n",
     "nests lists or mappings more than 100 deep (line 2, column 104)"},
    {"nested_block", &UserDataFault, "#cloud-config\na:\n" + NestedBlockList(40000), "more than 100 deep"},
    {"nested_unclosed", &UserDataFault, "#cloud-config\n" + std::string(1000000, '['), "more than 100 deep"},
    {"meta_tilde", &MetaDataFault, "~\n", ""},
    {"meta_two_documents", &MetaDataFault, "instance-id: a\n---\ninstance-id: b\n", "more than one YAML document"},
    {"meta_utf16", &MetaDataFault, std::string("\xFF\xFEi\0:\0 \0a\0\n\0", 12), "is not valid YAML"},
    {"meta_nested", &MetaDataFault, "a: " + std::string(40000, '{') + std::string(40000, '}'), "more than 100 deep"},
    {"network_list", &NetworkConfigFault, "- version: 2\n", "not a mapping"},
    {"network_comments", &NetworkConfigFault, "# none\n", ""},
    {"json_nested_50", &DriveMetaDataFault, "{\"uuid\": " + std::string(50, '[') + std::string(50, ']') + "}", ""},
    {"json_nested", &DriveMetaDataFault, "{\"uuid\":" + std::string(100000, '['),
     "nests lists or objects more than 100 deep (line 1, column 108)"},
    // Python's json module, which cloud-init reads it with, is strict where json-glib
    // was lenient, and takes NaN and lone surrogates.
    {"json_bom", &DriveMetaDataFault, "\xEF\xBB\xBF{\"uuid\": \"u\"}", "begins with a byte order mark"},
    {"json_comment", &DriveMetaDataFault, "{\"uuid\": \"u\" /* the lab */}", "is not valid JSON: expected \u201c,\u201d or \u201c}\u201d at line 1, column 14"},
    {"json_single_quotes", &DriveMetaDataFault, "{'uuid': 'u'}", "is not valid JSON: expected a name in double quotes at line 1, column 2"},
    {"json_tab_in_string", &DriveMetaDataFault, "{\"uuid\": \"a\tb\"}", "the end of a string"},
    {"json_leading_zero", &DriveMetaDataFault, "{\"uuid\": \"u\", \"n\": 01}", "is not valid JSON"},
    {"json_trailing_comma", &DriveMetaDataFault, "{\"uuid\": \"u\",}", "is not valid JSON"},
    {"json_extra", &DriveMetaDataFault, "{\"uuid\": \"u\"}\n{}", "expected the end at line 2, column 1"},
    {"json_latin1", &DriveMetaDataFault, "{\"uuid\": \"caf\xE9\"}", "is not UTF-8 text"},
    {"json_nan", &DriveMetaDataFault, "{\"uuid\": \"u\", \"load\": NaN, \"max\": -Infinity}", ""},
    {"json_lone_surrogate", &DriveMetaDataFault, "{\"uuid\": \"\\ud800\", \"e\": 1.5E+3}", ""},
    {"json_nested_in_string", &DriveMetaDataFault, "{\"uuid\": \"" + std::string(200, '[') + "\"}", ""},
};

// The row's own name becomes the test's suffix, so a failing row is reported by name instead of by
// index.
INSTANTIATE_TEST_SUITE_P(Files, ContentFaults, testing::ValuesIn(kContentCases),
                         [](const testing::TestParamInfo<ContentCase>& row) { return std::string(row.param.name); });

// cloud-init's own check, where it is installed, says yes and no to the same files.
TEST(ContentFaults, CloudInitSchemaAgrees) {
  // Needs the cloud-init command on the PATH. Without it the test is skipped, not failed.
  if (Capture("command -v cloud-init").empty()) GTEST_SKIP() << "cloud-init is not installed";
  TempDir dir;
  for (const ContentCase& c : kContentCases) {
    // Empty content and the jinja, MIME, script and archive rows are left out, because the schema
    // check only judges #cloud-config documents.
    if (c.check != &UserDataFault || c.content.empty() || std::string(c.name) == "jinja" ||
        std::string(c.name) == "mime" || std::string(c.name) == "script" || std::string(c.name) == "archive_is_a_list")
      continue;  // cloud-init's schema check reads #cloud-config only
    SCOPED_TRACE(c.name);
    WriteFile(dir / "user-data", c.content);
    int status = 0;
    // Only the exit status is kept. Zero means the schema check accepted the file.
    Capture("cloud-init schema --config-file '" + dir / "user-data" + "' >/dev/null 2>&1", &status);
    // Agreement in both directions: cloud-init accepts exactly the rows that the user-data check
    // finds no fault in.
    EXPECT_EQ(status == 0, UserDataFault(c.content).empty());
  }
}

// Every row of the table as cloud-init itself reads it, through the functions its
// NoCloud and ConfigDrive sources call: it ignores what Pellion finds a fault in.
TEST(ContentFaults, CloudInitReadersAgree) {
  // Checks that the system Python can import cloudinit. The echo only runs when the import
  // succeeds, so the output is exactly "ok\n" then.
  if (Capture("/usr/bin/python3 -c 'import cloudinit' 2>&1 && echo ok") != "ok\n")
    GTEST_SKIP() << "cloud-init is not installed";
  struct Kind {
    std::string (*check)(const std::string&);
    const char* file;
  };
  // Maps each fault function to the file kind that the fixture script is told to read the content
  // as. The answer-file rows match no kind and are not sent.
  const Kind kinds[] = {
      {&UserDataFault, "user-data"}, {&MetaDataFault, "meta-data"}, {&NetworkConfigFault, "network-config"},
      {&DriveMetaDataFault, "meta_data.json"}};
  TempDir dir;
  // The fixture path is spliced in at compile time by string literal concatenation with the
  // PELLION_TEST_FIXTURES macro.
  std::string command = "/usr/bin/python3 '" PELLION_TEST_FIXTURES "/cloudinit_verdict.py'";
  std::vector<const ContentCase*> asked;
  // Each row of a known kind adds one "kind path" pair to a single command line. The asked vector
  // records the rows in the same order, so the verdict lines can be matched to rows.
  for (const ContentCase& c : kContentCases)
    for (const auto& kind : kinds)
      if (c.check == kind.check) {
        WriteFile(dir / c.name, c.content);
        command += std::string(" ") + kind.file + " '" + dir / c.name + "'";
        asked.push_back(&c);
      }
  // One run of the script judges every row. Its output is read as one verdict line per asked row,
  // in the order the pairs were given.
  const std::string verdicts = Capture(command + " 2>&1");
  size_t start = 0;
  for (const ContentCase* c : asked) {
    SCOPED_TRACE(c->name);
    const size_t end = verdicts.find('\n', start);
    // Fewer lines than rows, for instance from a Python traceback mixed in through 2>&1, stops the
    // test and shows the whole output.
    ASSERT_NE(end, std::string::npos) << verdicts;
    const std::string verdict = verdicts.substr(start, end - start);
    start = end + 1;
    const std::string fault = c->check(c->content);
    // "accepts" is expected for rows the code finds sound, and "ignores" for rows it reports a
    // fault in.
    EXPECT_EQ(verdict, fault.empty() ? "accepts" : "ignores") << fault;
  }
}

// ---- the checks, the job and Add ----

TEST(PurposeChecks, TheLabelReadersLookFor) {
  struct Case {
    const char* what;
    BuildFacts facts;
    std::string text;  // "" when the label is right
  };
  // A config drive whose only file is a sound latest/meta_data.json with a uuid, so only the label
  // can fail.
  BuildFacts drive;
  drive.label = "Config Drive";
  drive.joliet = true;
  drive.notes.purpose.drive_meta_data = {{"openstack/latest/meta_data.json", "{\"uuid\": \"u\"}", false, ""}};
  BuildFacts drive_named = drive;
  drive_named.label = "config-2";
  // The seed label passes in all small letters or all capitals, but "CiData" in mixed case is
  // asked about. The config drive needs "config-2" as written.
  const Case cases[] = {
      {"a seed labelled otherwise", SeedFacts("CiData"),
       "This folder is a cloud-init seed; cloud-init finds it only by the label \u201ccidata\u201d."},
      {"a seed in small letters", SeedFacts("cidata"), ""},
      {"a seed in capitals", SeedFacts("CIDATA"), ""},
      {"a config drive labelled otherwise", drive,
       "This folder is an OpenStack config drive; cloud-init finds it only by the label \u201cconfig-2\u201d."},
      {"a config drive", drive_named, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BuildCheck> checks = FailedChecks(c.facts);
    if (c.text.empty()) {
      EXPECT_TRUE(checks.empty()) << checks.front().text;
      continue;
    }
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].text, c.text);
    EXPECT_EQ(checks[0].kind, CheckKind::AskChange);
    // The caption for keeping the label quotes the label as the user typed it.
    EXPECT_EQ(checks[0].keep_caption, "Keep \u201c" + c.facts.label + "\u201d");
    EXPECT_EQ(checks[0].change, SettingChange::Label);
    // Nobody can answer for a job or a script line.
    EXPECT_EQ(JudgeJobChecks(c.facts).refusal.rfind(c.text, 0), 0u);
    EXPECT_EQ(AddCheckRefusal(c.facts).rfind(c.text, 0), 0u);
  }
}

TEST(PurposeChecks, WhatEndsAJobAndWhatIsOnlySaid) {
  BuildFacts bad = SeedFacts("cidata");
  // A byte order mark before the header is a content fault that ends a job and is refused by Add,
  // and both name the mark.
  bad.notes.purpose.user_data.content = "\xEF\xBB\xBF#cloud-config\n";
  EXPECT_EQ(Ids(FailedChecks(bad)), std::vector<CheckId>{CheckId::PurposeContent});
  EXPECT_NE(JudgeJobChecks(bad).refusal.find("byte order mark"), std::string::npos);
  EXPECT_NE(AddCheckRefusal(bad).find("byte order mark"), std::string::npos);

  BuildFacts no_id = SeedFacts("cidata");
  // An instance-id that only appears inside a comment does not count. Its absence is a note: a job
  // warns but goes on, and Add raises no refusal.
  no_id.notes.purpose.meta_data.content = "local-hostname: vm\n# instance-id: in a comment\n";
  EXPECT_EQ(Ids(FailedChecks(no_id)), std::vector<CheckId>{CheckId::PurposeNotes});
  const JobVerdict noted = JudgeJobChecks(no_id);
  EXPECT_EQ(noted.refusal, "");
  EXPECT_NE(noted.warnings.find("has no \u201cinstance-id\u201d"), std::string::npos);
  EXPECT_EQ(AddCheckRefusal(no_id), "");

  BuildFacts windows;
  windows.label = "WIN";
  windows.joliet = false;
  // An answer file with Joliet off gives only the Joliet check, and that check offers to turn
  // Joliet on.
  windows.notes.purpose.answer_file = {"Autounattend.xml", "<unattend/>", false, ""};
  const std::vector<BuildCheck> checks = FailedChecks(windows);
  ASSERT_EQ(Ids(checks), std::vector<CheckId>{CheckId::PurposeJoliet});
  EXPECT_EQ(checks[0].text, "Windows reads these files through their Joliet names.");
  EXPECT_EQ(checks[0].change, SettingChange::JolietOn);
  EXPECT_NE(JudgeJobChecks(windows).refusal.find("Joliet names"), std::string::npos);
  // Turning Joliet on clears the only check, so the "<unattend/>" content itself raises nothing.
  windows.joliet = true;
  EXPECT_TRUE(FailedChecks(windows).empty());

  // cloud-init reads a seed and a config drive through their Rock Ridge names.
  BuildFacts drive;
  drive.label = "config-2";
  drive.notes.purpose.drive_meta_data = {{"openstack/latest/meta_data.json", "{\"uuid\": \"u\"}", false, ""}};
  // Both Linux kinds pass with Joliet off. The Joliet check applies only to the Windows answer
  // file.
  for (const BuildFacts& linux_seed : {SeedFacts("cidata"), drive}) {
    BuildFacts without_joliet = linux_seed;
    without_joliet.joliet = false;
    EXPECT_TRUE(FailedChecks(without_joliet).empty()) << FailedChecks(without_joliet).front().text;
  }
  // Without a uuid cloud-init refuses the drive ("No 'uuid' entry in metadata").
  drive.notes.purpose.drive_meta_data[0].content = "{\"hostname\": \"vm\"}";
  EXPECT_EQ(Ids(FailedChecks(drive)), std::vector<CheckId>{CheckId::PurposeContent});
  EXPECT_EQ(JudgeJobChecks(drive).refusal.rfind("\u201copenstack/latest/meta_data.json\u201d has no \u201cuuid\u201d", 0),
            0u);
  EXPECT_NE(AddCheckRefusal(drive), "");

  // The answer file's fault names the file as it is spelled.
  windows.notes.purpose.answer_file.content = "<unattend>";
  ASSERT_EQ(FailedChecks(windows).size(), 1u);
  EXPECT_EQ(FailedChecks(windows)[0].text.rfind("\u201cAutounattend.xml\u201d is not well-formed XML", 0), 0u);

  // What Pellion can't read is a question in the window and a warning in a job, never
  // a refusal: Windows setup may well read it.
  for (const std::string& content :
       {std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE unattend [<!ENTITY org \"Example\">]>\n<unattend>&org;</unattend>"),
        std::string("<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?>\n<unattend/>")}) {
    SCOPED_TRACE(content);
    windows.notes.purpose.answer_file.content = content;
    const std::vector<BuildCheck> unread = FailedChecks(windows);
    ASSERT_EQ(Ids(unread), std::vector<CheckId>{CheckId::PurposeNotes});
    EXPECT_EQ(unread[0].kind, CheckKind::AskBuildAnyway);
    EXPECT_NE(unread[0].text.find("Pellion can't read"), std::string::npos) << unread[0].text;
    const JobVerdict job = JudgeJobChecks(windows);
    EXPECT_EQ(job.refusal, "");
    EXPECT_NE(job.warnings.find("Pellion can't read"), std::string::npos);
    EXPECT_EQ(AddCheckRefusal(windows), "");
  }
}

// The checks look at the hook while they parse, not only between files, and end
// early once it says so.
TEST(PurposeChecks, TheChecksHearAStopWhileTheyParse) {
  BuildFacts facts = SeedFacts("cidata");
  std::string big = "#cloud-config\n";
  // Adds "kN: [1, 2, 3]" lines until the text reaches 512 KiB, so parsing takes many steps that
  // can each consult the hook.
  for (int i = 0; big.size() < 512 * 1024; ++i) big += "k" + std::to_string(i) + ": [1, 2, 3]\n";
  facts.notes.purpose.user_data.content = big;
  int asked = 0;
  // This hook counts its calls and never asks to stop, since the count only goes up from zero.
  facts.stopped = [&asked] { return ++asked < 0; };
  EXPECT_TRUE(FailedChecks(facts).empty());
  // More than 100 calls for a single file shows that the hook is consulted during parsing, not
  // once per file.
  EXPECT_GT(asked, 100);
  asked = 0;
  facts.notes.purpose.user_data.content = big + "broken: [\n";
  // This hook asks to stop on its third call. Exactly three calls means the checks end as soon as
  // it says stop and never ask again.
  facts.stopped = [&asked] { return ++asked > 2; };
  FailedChecks(facts);
  EXPECT_EQ(asked, 3);
}

// A label that asks for a seed on a folder that is none: what the job refuses, and
// the folder one down that the window offers, from the real walk and look-ups.
TEST(PurposeChecks, ALabelAskingForASeedThatIsNotThere) {
  TempDir dir;
  MakeDirs(dir / "half");
  // "half" has user-data but only meta-data.txt, a near miss. Its user-data.txt is not reported
  // because user-data itself is present.
  WriteFile(dir / "half/user-data", "#cloud-config\n");
  WriteFile(dir / "half/user-data.txt", "an old copy");
  WriteFile(dir / "half/meta-data.txt", "instance-id: a\n");
  MakeDirs(dir / "vm/seed");
  MakeDirs(dir / "vm/.hidden");
  // The seed is placed both in a visible and a hidden subfolder. Only the visible one may be
  // offered.
  for (const char* folder : {"vm/seed", "vm/.hidden"}) {
    WriteFile(dir / folder + "/user-data", "#cloud-config\nhostname: vm\n");
    WriteFile(dir / folder + "/meta-data", "instance-id: a\n");
  }
  // A config drive one level too deep. Building "up/drive/openstack" or "named" instead shows the
  // two ways the openstack folder itself gets picked.
  MakeDirs(dir / "up/drive/openstack/latest");
  WriteFile(dir / "up/drive/openstack/latest/meta_data.json", "{\"uuid\": \"u\"}");
  MakeDirs(dir / "named/2018-08-27");
  WriteFile(dir / "named/2018-08-27/meta_data.json", "{\"uuid\": \"u\"}");
  MakeDirs(dir / "empty");

  struct Case {
    const char* folder;
    const char* label;
    CheckKind kind;
    std::string text;  // how the refusal begins
    std::string details;
    // Empty when nothing is offered. Otherwise the folder the window would switch to.
    std::string use = "";  // the folder offered
  };
  const Case cases[] = {
      {"half", "cidata", CheckKind::Refuse,
       "The label \u201ccidata\u201d is for a cloud-init seed, but \u201cmeta-data\u201d is missing at the top of this "
       "folder, where cloud-init looks for it.",
       // user-data.txt is no miss: user-data is there.
       "\u201cmeta-data.txt\u201d is here, but cloud-init reads only the name without \u201c.txt\u201d: rename it."},
      {"empty", "CIDATA", CheckKind::Refuse,
       "The label \u201cCIDATA\u201d is for a cloud-init seed, but \u201cuser-data\u201d and \u201cmeta-data\u201d are "
       "missing at the top of this folder, where cloud-init looks for them.",
       ""},
      // Of the hidden folder nothing is offered: it is no folder the user sees.
      {"vm", "cidata", CheckKind::AskChange, "The label \u201ccidata\u201d is for a cloud-init seed, but",
       "Both are one folder down, in \u201c" + dir / "vm/seed\u201d: build that folder.", dir / "vm/seed"},
      {"up", "CONFIG-2", CheckKind::AskChange,
       "The label \u201cCONFIG-2\u201d is for an OpenStack config drive, but \u201copenstack/latest/meta_data.json\u201d "
       "is missing at the top of this folder, where cloud-init looks for it.",
       "\u201copenstack\u201d is one folder down, in \u201c" + dir / "up/drive\u201d: build that folder.",
       dir / "up/drive"},
      {"up/drive/openstack", "config-2", CheckKind::Refuse, "The label \u201cconfig-2\u201d",
       "This folder holds \u201clatest/meta_data.json\u201d: it is the \u201copenstack\u201d folder itself. Build the "
       "folder that holds it, \u201c" + dir / "up/drive\u201d."},
      {"named", "config-2", CheckKind::Refuse, "The label \u201cconfig-2\u201d",
       "This folder holds \u201c2018-08-27/meta_data.json\u201d: it is the \u201copenstack\u201d folder itself. Name it "
       "\u201copenstack\u201d and build the folder that holds it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Built from a real walk and the real look-ups on disk, with a label that asks for a seed or a
    // drive.
    const BuildFacts facts = WalkedFacts(dir / c.folder, dir / "out.iso", c.label);
    const std::vector<BuildCheck> checks = FailedChecks(facts);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].kind, c.kind);
    EXPECT_EQ(checks[0].text.rfind(c.text, 0), 0u) << checks[0].text;
    EXPECT_EQ(checks[0].details, c.details);
    // Only rows whose details point one folder down offer a new folder. The others can only be
    // refused.
    EXPECT_EQ(checks[0].new_folder, c.use);
    if (!c.use.empty()) {
      // The caption names just the last part of the offered path, for example "Use “seed”" for
      // vm/seed. There is no keep option, because keeping the folder would make an image
      // cloud-init never reads.
      EXPECT_EQ(checks[0].change_caption, "Use \u201c" + BaseName(c.use) + "\u201d");
      EXPECT_EQ(checks[0].keep_caption, "");  // built as it is, it would be no seed
    }
    // Nobody can take the offer for a job or a script line.
    EXPECT_EQ(JudgeJobChecks(facts).refusal, checks[0].text + (c.details.empty() ? "" : "\n" + c.details));
    EXPECT_NE(AddCheckRefusal(facts), "");
  }

  // Without a label that asks for a seed, or on a seed, nothing is looked up.
  for (const std::pair<const char*, const char*>& no_look :
       {std::make_pair("half", "Photos"), std::make_pair("vm", "VM"), std::make_pair("vm/seed", "cidata")}) {
    SCOPED_TRACE(no_look.first);
    const BuildFacts facts = WalkedFacts(dir / no_look.first, dir / "out.iso", no_look.second);
    EXPECT_TRUE(facts.near_misses.text_names.empty() && facts.near_misses.seed_folder.empty());
    EXPECT_TRUE(FailedChecks(facts).empty()) << FailedChecks(facts).front().text;
  }
}

TEST(PurposeChecks, NoUdfAnswerForASeedWhereBigFilesWouldBecomeUdf) {
  BuildFacts facts = SeedFacts("cidata");
  facts.notes.big_files = 1;
  facts.notes.largest_path = "/vm/seed/disk.img";
  // 4831838208 bytes is shown as "4.8 GB", rounded to one decimal in units of 10^9 bytes.
  facts.notes.largest_size = 4831838208;
  std::vector<BuildCheck> checks = FailedChecks(facts);
  ASSERT_EQ(Ids(checks), std::vector<CheckId>{CheckId::SeedHugeFiles});
  EXPECT_EQ(checks[0].kind, CheckKind::Refuse);
  EXPECT_EQ(checks[0].text,
            "The file \u201c/vm/seed/disk.img\u201d (4.8 GB) is too large for ISO 9660, and the UDF that would hold it "
            "hides a seed from cloud-init.");
  EXPECT_EQ(JudgeJobChecks(facts).refusal.rfind(checks[0].text, 0), 0u);
  // Where big files would not become UDF (xorrisofs writes them whole), the seed
  // needs no such refusal, and there is no question about UDF either.
  facts.big_files_become_udf = false;
  EXPECT_EQ(Ids(FailedChecks(facts)), std::vector<CheckId>{});
}

// ---- the names Joliet breaks ----

TEST(JolietNames, TheWalkFindsClashesAndCharactersBeyondTheBmp) {
  TempDir dir;
  MakeDirs(dir / "top/sub");
  // These two 115-character names in one folder differ only after the first 103 characters, so
  // they clash.
  WriteFile(dir / "top/sub/" + kLongA + "1.txt", "");
  WriteFile(dir / "top/sub/" + kLongA + "2.txt", "");
  WriteFile(dir / "top/" + kLongA + "1.txt", "");             // another folder: no clash
  // This matches the 103 characters that the 115-character name in the same folder is cut to,
  // giving a second clash.
  WriteFile(dir / "top/" + std::string(103, 'a'), "");         // 103: what the longer one is cut to
  // The emoji takes four bytes and lies beyond the BMP, so it counts as a name Joliet can't hold.
  WriteFile(dir / "top/x\xF0\x9F\x98\x80y.txt", "");          // an emoji
  WriteFile(dir / "top/\xC3\xA9t\xC3\xA9.txt", "");           // two bytes, in the BMP
  const FolderNotes notes = Walk(dir / "top");
  // Two clashes: the sub pair and the top pair. The same name in different folders is not a clash.
  EXPECT_EQ(notes.joliet_clashes, 2);
  ASSERT_EQ(notes.joliet_clash_paths.size(), 2u);
  const auto& pairs = notes.joliet_clash_paths;
  // The order within a stored pair is not fixed, so min and max compare the pair regardless of
  // order.
  const bool sub_pair = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
    return std::min(p.first, p.second) == dir / "top/sub/" + kLongA + "1.txt" &&
           std::max(p.first, p.second) == dir / "top/sub/" + kLongA + "2.txt";
  });
  EXPECT_TRUE(sub_pair);
  // Three names are long: the three 115-character ones. The 103-character name is within the
  // limit.
  EXPECT_EQ(notes.long_names, 3);
  EXPECT_EQ(notes.outside_bmp_names, 1);
  EXPECT_EQ(notes.outside_bmp_paths, std::vector<std::string>{dir / "top/x\xF0\x9F\x98\x80y.txt"});

  BuildFacts facts;
  facts.label = "L";
  facts.joliet = true;
  facts.notes = notes;
  const JobVerdict verdict = JudgeJobChecks(facts);
  // Clashes end a job, and the refusal begins with the count of pairs.
  EXPECT_EQ(verdict.refusal.rfind("2 pairs of names agree in their first 103 characters", 0), 0u) << verdict.refusal;
  facts.notes.joliet_clashes = 0;
  // With no clashes left, the character beyond the BMP only warns.
  const JobVerdict warned = JudgeJobChecks(facts);
  EXPECT_EQ(warned.refusal, "");
  EXPECT_NE(warned.warnings.find("1 name holds a character that Joliet can't hold"), std::string::npos);
  // With Joliet off, neither the clashes nor the BMP note raise a check.
  facts.joliet = false;
  EXPECT_TRUE(FailedChecks(facts).empty());
}

// What the checks say rests on what genisoimage does; the tool's own failure, when it
// comes anyway, is told in Pellion's words.
TEST(JolietNames, GenisoimageAsTheChecksSayIt) {
  TempDir dir;
  MakeDirs(dir / "clash");
  WriteFile(dir / "clash/" + kLongA + "1.txt", "");
  WriteFile(dir / "clash/" + kLongA + "2.txt", "");
  MkisofsRun run;
  // Runs the real tool on a folder with two clashing names. The stop hook never stops it and the
  // output lines are dropped, so only the report is judged.
  run.Run({"genisoimage", "-J", "-joliet-long", "-jcharset", "utf-8", "-l", "-r", "-o", dir / "c.iso", dir / "clash"},
          [] { return false; }, [](const std::string&) {});
  const BuildReport report = JudgeRun(run);
  ASSERT_EQ(report.outcome, BuildOutcome::Failed) << report.whole_log;
  // The tool's failure is retold as a sentence naming both clashing paths.
  EXPECT_EQ(report.sentence.rfind("Joliet keeps only the first 103 characters of a name, and these two agree in them: ", 0), 0u)
      << report.sentence;
  EXPECT_NE(report.sentence.find(dir / "clash/" + kLongA + "1.txt"), std::string::npos);
  EXPECT_NE(report.sentence.find(dir / "clash/" + kLongA + "2.txt"), std::string::npos);
  // The kept tool lines do not contain the option text "-joliet-long".
  EXPECT_EQ(report.tool_lines.find("-joliet-long"), std::string::npos) << report.tool_lines;

  // A character beyond the BMP ends the Joliet name, and fails the build when another
  // name of the folder begins the same way up to it.
  MakeDirs(dir / "emoji");
  WriteFile(dir / "emoji/x\xF0\x9F\x98\x80y.txt", "");
  WriteFile(dir / "emoji/plain.txt", "");
  // -quiet and 2>&1 keep the captured output to what the tool reports about the names themselves.
  const std::string build = "genisoimage -quiet -J -joliet-long -jcharset utf-8 -l -r -o '" + dir / "e.iso" + "' '" +
                            dir / "emoji" + "' 2>&1";
  int status = 0;
  Capture(build, &status);
  ASSERT_EQ(status, 0);
  // The Joliet listing shows the emoji name cut off at the emoji, so it becomes just "/x".
  EXPECT_EQ(Capture("isoinfo -J -f -i '" + dir / "e.iso" + "'"), "/plain.txt\n/x\n");
  // A second file whose name begins with "x" before its dot matches the cut name up to the emoji,
  // and the tool aborts.
  WriteFile(dir / "emoji/x.txt", "");
  const std::string said = Capture(build, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(said.find("Aborting"), std::string::npos) << said;
}

// ---- label views ----

TEST(LabelViews, BytesWindowsAndTheMountFolder) {
  // "id -un" ends in a newline, which is dropped before the name goes into the expected mount
  // path.
  const std::string user = Capture("id -un").substr(0, Capture("id -un").size() - 1);
  // The label "Holiday photos 2024/25 backup" is 29 bytes. Windows shows its first 16 characters,
  // "Holiday photos 2", and the mount folder replaces "/" with "_".
  EXPECT_EQ(LabelViews("Holiday photos 2024/25 backup", true),
            "32 bytes at most: 29 used\nWindows shows: Holiday photos 2\nLinux desktops mount it at: /media/" + user +
                "/Holiday photos 2024_25 backup");
  // With false as the second argument, the Windows line shows the whole label. It starts at offset
  // 26, right after the 25 characters of "32 bytes at most: 29 used" and its newline.
  EXPECT_EQ(LabelViews("Holiday photos 2024/25 backup", false).find("Windows shows: Holiday photos 2024/25 backup"),
            26u);
  // Sixteen characters, not bytes.
  EXPECT_NE(LabelViews("\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage de Nice", true)
                .find("Windows shows: \xC3\xA9t\xC3\xA9 \xC3\xA0 la plage d\n"),
            std::string::npos);
  // An empty label still gets the byte line, with 0 bytes used.
  EXPECT_EQ(LabelViews("", true).rfind("32 bytes at most: 0 used", 0), 0u);
}
