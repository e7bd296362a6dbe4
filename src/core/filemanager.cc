// SPDX-License-Identifier: GPL-2.0-or-later
#include "filemanager.h"

#include <glibmm/i18n.h>

namespace {
std::string TakeMessage(GError* error) {
  std::string message = error && error->message ? error->message : _("unknown error");
  g_clear_error(&error);
  return message;
}
}  // namespace

std::string OpenInFileManager(const std::string& folder, GAppLaunchContext* context) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (!uri) return TakeMessage(error);
  // The desktop's default for the URI's scheme and then for a folder's type
  // (inode/directory), started with the URI as one argument, through no shell.
  const bool started = g_app_info_launch_default_for_uri(uri, context, &error);
  g_free(uri);
  return started ? std::string() : TakeMessage(error);
}
