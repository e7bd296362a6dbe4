// SPDX-License-Identifier: GPL-2.0-or-later
// Paths as the program handles them: split, resolved and completed. Paths are bytes
// as the system gives them; nothing here converts them for display.
#pragma once

#include <string>

// The folder part of path: "/a" of "/a/b" and of "/a/b/", "/" of "/b", "." of "b".
std::string DirName(const std::string& path);
// The name after the last slash: "b" of "/a/b" and of "b", "" of "/a/b/" (a path that
// ends in a slash names no file; GLib's basename would give "b").
std::string BaseName(const std::string& path);
// folder and name joined by exactly one slash.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path with every link and every "." and ".." resolved; "" when it can't be
// resolved (nothing there, no permission).
std::string RealPath(const std::string& path);
// Where a chain of links finally leads, also when nothing is there yet: a file that is
// written through a link is written at its target, and the link stays. The path as
// given when it is no link.
std::string FinalTarget(const std::string& path);

// A mkstemp() template for a hidden file in the folder of path: "dir/.name.XXXXXX".
// A file written there can be renamed over path: both are on one file system.
std::string HiddenTemplateBeside(const std::string& path);

// "example.org" of "https://example.org/page".
std::string HostOf(const std::string& address);

// The folder of the running program, with a final slash; "" when it can't be found.
std::string ExecutableDir();

// Appends extension (".iso", ".sh") to a confirmed name that has none, unless
// something of exactly that name exists.
std::string WithDefaultExtension(const std::string& path, const char* extension);

// The path a save dialog confirmed: the name as chosen, in the physical folder that
// holds it, so that a folder reached through a link is seen for what it is.
std::string PhysicalSavePath(const std::string& chosen);
