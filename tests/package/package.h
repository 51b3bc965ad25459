// What the package cases share: the archives' names on this machine, and a
// command run in a folder.
#pragma once

#include "support/checks.h"
#include "support/packages.h"

#include <sys/utsname.h>

#include <string>
#include <vector>

inline std::string machine()
{
    utsname name{};
    uname(&name);
    return name.machine;
}

inline const std::string kLinuxArchive = linuxPackage(machine());
inline const std::string kWindowsArchive = windowsPackage();

inline Outcome run(const std::vector<std::string> &command, const std::string &directory = "")
{
    Invocation invocation;
    invocation.command = command;
    invocation.directory = directory;
    return execute(invocation);
}
