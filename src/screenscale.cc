// SPDX-License-Identifier: GPL-2.0-or-later
#include "screenscale.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

double ScaleForResolution(double dpi) {
  if (!(dpi > 0)) return 1.0;
  // A figure half-way between two quarters takes the lower one: 108 dpi stays at 1.
  const double quarters = std::ceil(dpi / 96.0 * 4.0 - 0.5);
  return std::max(1.0, quarters / 4.0);
}

double ScreenScale() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 1.0;
  // The toolkit's settings give the screen its resolution when they are first made.
  gtk_settings_get_for_screen(screen);
  return ScaleForResolution(gdk_screen_get_resolution(screen));
}

int Scaled(int designed) { return static_cast<int>(std::lround(designed * ScreenScale())); }

int WithinScreen(int designed, int size, int screen_size) {
  return std::max(0, std::min(designed, screen_size - size));
}
