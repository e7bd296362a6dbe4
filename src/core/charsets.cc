// SPDX-License-Identifier: GPL-2.0-or-later
#include "charsets.h"

#include <glib.h>
#include <langinfo.h>

#include <cctype>
#include <cstring>

#include <glibmm/i18n.h>

namespace charsets {

// Item order is the order of ReferenceText()'s paragraphs, and index 54 must stay "UTF-8" because
// kDesignedIndex and IndexOfCodeset's fallback rely on it; kCount fixes the length at 55, so
// adding or removing an item means changing both constants. Blanks inside the quotes are kept:
// IndexOfItem counts them, NameKey drops them.
const char* const kItems[kCount] = {
    "iso8859-1",   "iso8859-2",   "iso8859-3",   "iso8859-4",   "iso8859-5",   "iso8859-6",
    "iso8859-7",   "iso8859-8",   "iso8859-9 ",  "iso8859-10",  "iso8859-11",  "iso8859-13 ",
    "iso8859-14 ", "iso8859-15 ", "iso8859-16 ", "iso-2022-JP", "ARMSCII-8",   "TIS-620",
    "MuleLao-1",   "VISCII",      "KOI8-T",      "KOI8-R ",     "KOI8-U",      "EUC-JP",
    "EUC-CN",      "EUC-KR",      "CP437",       "CP737",       "CP775",       "CP850",
    "CP852",       "CP855",       "CP857",       "CP860",       "CP861",       "CP862",
    "CP863",       "CP865",       "CP866",       "CP869",       "CP874",       "CP932",
    "CP936",       "CP949",       "CP950",       "CP1250",      "CP1251",      "CP1252",
    "CP1253",      "CP1254",      "CP1255",      "CP1256",      "CP1257",      "CP1258",
    "UTF-8",
};

namespace {
// The C library spells the ISO charsets "ISO-8859-1" where the list, in mkisofs's
// spelling, has "iso8859-1": only letters and digits tell charset names apart.
std::string NameKey(const std::string& name) {
  std::string key;
  // Hyphens, underscores and blanks are dropped and the rest lowercased, so "ISO-8859-15" and
  // "iso8859-15 " both give "iso885915". Dots and other signs stay, so "ANSI_X3.4-1968" keeps its
  // dot. The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (const char c : name)
    if (c != '-' && c != '_' && c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}
}  // namespace

// Each call rebuilds the key of every item, which stays cheap with 55 short items. A codeset that
// matches no item, such as "ANSI_X3.4-1968" (key "ansix3.41968"), falls back to kDesignedIndex, so
// the caller always gets an index inside kItems, never -1.
int IndexOfCodeset(const std::string& codeset) {
  const std::string wanted = NameKey(codeset);
  for (int i = 0; i < kCount; ++i)
    if (!wanted.empty() && NameKey(kItems[i]) == wanted) return i;
  return kDesignedIndex;
}

int IndexOfItem(const std::string& name) {
  // Unlike IndexOfCodeset, the length must match first, so trailing blanks count: "KOI8-R" (6
  // bytes) misses "KOI8-R " (7 bytes), while "koi8-r " finds index 21. g_ascii_strncasecmp folds
  // only ASCII letters, and once the lengths agree, comparing name.size() bytes is a full
  // comparison.
  for (int i = 0; i < kCount; ++i)
    if (name.size() == std::strlen(kItems[i]) && g_ascii_strncasecmp(name.c_str(), kItems[i], name.size()) == 0)
      return i;
  // Returning -1 rather than kDesignedIndex lets the caller tell an unknown name from UTF-8.
  return -1;
}

int LocaleIndex() {
  // The result follows the LC_CTYPE locale the program set up; before setlocale runs, the C
  // locale's codeset is read (on glibc "ANSI_X3.4-1968"), which matches no item and yields the
  // UTF-8 index.
  const char* codeset = nl_langinfo(CODESET);
  // A null result is treated as empty, which IndexOfCodeset turns into kDesignedIndex.
  return IndexOfCodeset(codeset ? codeset : "");
}

// The text is translated once, at the first call, through the function-local static, whose
// initialization C++ makes thread-safe; a locale changed later does not reach it. The returned
// reference stays valid until the program exits.
const std::string& ReferenceText() {
  // Code page names are padded so that their descriptions line up in the window.
  // TRANSLATORS: the text of the charsets window. Keep each charset's name at the start
  // of its line, and the code page names padded as they are.
  static const std::string text =
      _("# ISO 8859-1 Western European languages: English, French, German, Spanish, \n"
      "Portuguese, Italian, Dutch, Catalan, Basque, Galician, Irish, Albanian, \n"
      "Afrikaans, Finnish and the Scandinavian languages (Danish, Norwegian, \n"
      "Swedish, Icelandic, Faroese). Also known as Latin-1; it was the usual charset \n"
      "of Unix systems and of the web before UTF-8 took over.\n"
      "\n"
      "# ISO 8859-2 Central and Eastern European languages in the Latin script: \n"
      "Polish, Czech, Slovak, Hungarian, Slovene, Croatian, Bosnian, Serbian (Latin), \n"
      "Romanian, Albanian, Sorbian and German. Also known as Latin-2; DOS and Windows \n"
      "use their own code pages for these languages (CP852, CP1250).\n"
      "\n"
      "# ISO 8859-3 Turkish, Maltese and Esperanto\n"
      "\n"
      "# ISO 8859-4 Estonian, Latvian, Lithuanian, Greenlandic and Sami (Latin-4)\n"
      "\n"
      "# ISO 8859-5 Russian, Ukrainian, or Belarusian\n"
      "\n"
      "# ISO 8859-6 Arabic alphabet, but lacks many needed glyphs and therefore was \n"
      "never too popular.\n"
      "\n"
      "# ISO 8859-7 Modern Greek\n"
      "\n"
      "# ISO 8859-8 Hebrew\n"
      "\n"
      "# ISO 8859-9 Turkish (Latin-5)\n"
      "\n"
      "# ISO 8859-10 Nordic languages: Sami, Inuit, Icelandic, Faroese (Latin-6)\n"
      "\n"
      "# ISO 8859-11 Thai\n"
      "\n"
      "# ISO 8859-13 Baltic languages: Estonian, Latvian, Lithuanian, also Polish (Latin-7)\n"
      "\n"
      "# ISO 8859-14 Celtic languages: Irish, Scottish Gaelic, Welsh, Manx, Breton (Latin-8)\n"
      "\n"
      "# ISO 8859-15 Western European languages like ISO 8859-1, with the euro sign (Latin-9)\n"
      "\n"
      "# ISO 8859-16 South-Eastern European languages, also known as Latin-10. \n"
      "It was made for Romanian above all: it holds the letters S and T with a comma \n"
      "below, which Romanian needs and ISO 8859-2 lacks. \n"
      "It serves Albanian, Croatian, Hungarian, Polish and Slovene as well, \n"
      "and French, German, Italian and, in its new spelling, Irish, \n"
      "with the euro sign besides. \n"
      "It is little used: Romanian text is mostly written in CP1250 \n"
      "or in UTF-8.\n"
      "\n"
      "#ISO-2022-JP Widely used encoding for Japanese\n"
      "\n"
      "# ARMSCII-8 Armenian\n"
      "\n"
      "# TIS-620 Thai (Thai Industrial Standard)\n"
      "\n"
      "# MuleLao-1 Lao, as used by the MULE extension of Emacs\n"
      "\n"
      "# VISCII Vietnamese\n"
      "\n"
      "# KOI8-T Tajik (Cyrillic)\n"
      "\n"
      "# KOI8-R  Russian, Bulgarian\n"
      "\n"
      "# KOI8-U  Ukrainian, Russian\n"
      "\n"
      "# EUC-JP Japanese, mostly on Unix systems\n"
      "\n"
      "# EUC-CN Simplified Chinese (GB 2312)\n"
      "\n"
      "# EUC-KR Korean (KS X 1001)\n"
      "\n"
      "#CP437   MS-DOS United States\n"
      "\n"
      "#CP737   MS-DOS Greek\n"
      "\n"
      "#CP775   MS-DOS Baltic Rim: Estonian, Latvian, Lithuanian\n"
      "\n"
      "#CP850   MS-DOS Western Europe (Latin-1)\n"
      "\n"
      "#CP852   MS-DOS Central Europe (Latin-2)\n"
      "\n"
      "#CP855   MS-DOS Cyrillic: Serbian, Macedonian, Bulgarian, Russian\n"
      "\n"
      "#CP857   MS-DOS Turkish\n"
      "\n"
      "#CP860   MS-DOS Portuguese\n"
      "\n"
      "#CP861   MS-DOS Icelandic\n"
      "\n"
      "#CP862   MS-DOS Hebrew\n"
      "\n"
      "#CP863   MS-DOS Canadian French\n"
      "\n"
      "#CP865   MS-DOS Nordic: Danish, Norwegian\n"
      "\n"
      "#CP866   MS-DOS Russian (Cyrillic)\n"
      "\n"
      "#CP869   MS-DOS Modern Greek\n"
      "\n"
      "#CP874   Thai (Windows and MS-DOS)\n"
      "\n"
      "#CP932   Japanese (Shift JIS, Windows)\n"
      "\n"
      "#CP936  Chinese (People's Republic of China)\n"
      "\n"
      "#CP949   Korean (Unified Hangul Code, Windows)\n"
      "\n"
      "#CP950   Traditional Chinese (Big5: Taiwan, Hong Kong)\n"
      "\n"
      "#CP1250  Windows Latin-2\n"
      "\n"
      "#CP1251  Windows Cyrillic\n"
      "\n"
      "#CP1252  Windows Latin-1\n"
      "\n"
      "#CP1253  Windows Greek\n"
      "\n"
      "#CP1254  Windows Turkish\n"
      "\n"
      "#CP1255  Windows Hebrew\n"
      "\n"
      "#CP1256  Windows Arabic\n"
      "\n"
      "#CP1257  Windows Baltic\n"
      "\n"
      "#CP1258  Windows Vietnamese\n"
      "\n"
      "# UTF-8 Full Unicode");
  return text;
}

}  // namespace charsets
