// SPDX-License-Identifier: GPL-2.0-or-later
// How the systems that mount an image will show its volume label.
#pragma once

#include <string>

// The label field's tooltip: how systems will show label.
std::string LabelViews(const std::string& label, bool joliet);
