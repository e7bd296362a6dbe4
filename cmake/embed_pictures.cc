// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the pictures of resources/ into pixel data in one C++ source file, so that the
// program shows them without decoding anything at start-up.
// Called as: embed_pictures OUT.cc a.png b.png ...
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Identifier(const std::string& name) {
  std::string id = "picture_";
  for (char c : name) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: embed_pictures OUT.cc PICTURE...\n");
    return 2;
  }
  std::ostringstream body, table;
  body << "// Generated from resources/: do not edit.\n#include \"resources.h\"\n\n#include <cstring>\n\nnamespace {\n";
  for (int i = 2; i < argc; ++i) {
    GError* error = nullptr;
    GdkPixbuf* loaded = gdk_pixbuf_new_from_file(argv[i], &error);
    if (!loaded) {
      std::fprintf(stderr, "embed_pictures: %s: %s\n", argv[i], error->message);
      return 1;
    }
    // Always RGBA, rows packed: one form for every picture.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
    const int width = gdk_pixbuf_get_width(rgba), height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    const std::string name = BaseName(argv[i]), id = Identifier(name);
    body << "const unsigned char " << id << "[] = {";
    for (int y = 0; y < height; ++y) {
      body << "\n";
      for (int x = 0; x < width * 4; ++x) body << int(pixels[y * stride + x]) << ',';
    }
    body << "};\n";
    table << "    {\"" << name << "\", {" << width << ", " << height << ", " << id << "}},\n";
    g_object_unref(rgba);
  }
  body << "\nstruct Entry {\n  const char* name;\n  ResourcePixels picture;\n};\n"
       << "const Entry kEntries[] = {\n" << table.str() << "    {nullptr, {0, 0, nullptr}}};\n\n}  // namespace\n\n"
       << "bool FindResource(const char* name, ResourcePixels* picture) {\n"
       << "  for (const Entry* e = kEntries; e->name; ++e)\n"
       << "    if (std::strcmp(e->name, name) == 0) {\n      *picture = e->picture;\n      return true;\n    }\n"
       << "  return false;\n}\n";
  std::ofstream out(argv[1]);
  out << body.str();
  return out.good() ? 0 : 1;
}
