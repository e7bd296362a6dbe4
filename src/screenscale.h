// SPDX-License-Identifier: GPL-2.0-or-later
// The windows are designed for a 96 dpi screen. On a finer screen their text, set
// in points, grows with the resolution; their sizes in pixels grow with it in
// quarter steps, as a designed form is scaled when it is shown.
#pragma once

// The factor for a screen of dpi dots per inch: dpi / 96 rounded to the nearest
// quarter, never below 1, so that a screen of up to 108 dpi keeps the design.
double ScaleForResolution(double dpi);
// The factor for the default screen, from the resolution the desktop gives it
// (Xft.dpi), or the X server's own figure without a desktop; 1 without a display.
double ScreenScale();
// A size of the design in pixels, scaled for the default screen.
int Scaled(int designed);

// Where a window of size pixels goes along a screen of screen_size pixels when its
// design puts it at designed: there, unless that would push it past the screen's far
// edge; then as near to it as the screen allows, never before the screen's start.
int WithinScreen(int designed, int size, int screen_size);
