// SPDX-License-Identifier: GPL-2.0-or-later
// A notification service that has hung: it owns the service's name on the session bus
// and never answers a call. Prints "ready" once it owns the name, then the member of
// each call it swallows, one a line.
#include <gio/gio.h>

#include <cstdio>

namespace {
const char* const kService = "org.freedesktop.Notifications";

GDBusMessage* Swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
      g_strcmp0(g_dbus_message_get_interface(message), kService) == 0) {
    std::printf("%s\n", g_dbus_message_get_member(message));
    std::fflush(stdout);
    g_object_unref(message);
    return nullptr;
  }
  return message;
}
}  // namespace

int main() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 1;
  g_dbus_connection_add_filter(bus, Swallow, nullptr, nullptr);
  const guint kDoNotQueue = 4;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kService, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return 1;
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  if (result != 1) return 1;  // not the primary owner
  std::printf("ready\n");
  std::fflush(stdout);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
