// SPDX-License-Identifier: GPL-2.0-or-later
// What a drop on the window hands over: a "text/uri-list", one item per line.
#pragma once

#include <string>
#include <vector>

// The items of a drop, in order: a "file" URI of this machine becomes its path
// (percent-decoded), anything else stays as it came, so that the window can say what
// it is not. Comment lines and empty lines are skipped.
std::vector<std::string> DroppedItems(const std::string& data);
