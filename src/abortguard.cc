// SPDX-License-Identifier: GPL-2.0-or-later
#include "abortguard.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>

guint32 LastPressTime() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gdk_x11_display_get_user_time(display) : 0;
}

void TAbortGuard::Arm() { armed_at_ = LastPressTime(); }

bool TAbortGuard::TooSoon() const {
  if (gtk_get_current_event_time() == GDK_CURRENT_TIME || armed_at_ == 0) return false;
  gint double_click_ms = 250;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_ms, nullptr);
  // The presses of a double-click are compared, as the toolkit compares them.
  const guint32 since = LastPressTime() - armed_at_;  // unsigned: the server's clock wraps
  return since < static_cast<guint32>(double_click_ms);
}
