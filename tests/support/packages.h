// The packages' names, as the package workflow gives them.
#pragma once

#include <string>

// The packages' names for this version, as the package workflow gives them:
// the Windows zip, and the tarball for a Linux machine ("x86_64").
std::string windowsPackage();
std::string linuxPackage(const std::string &machine);
// The folder that an archive unpacks into: its name less the extension.
std::string topOf(const std::string &archive);
