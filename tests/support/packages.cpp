#include "support/packages.h"

#ifndef STATIC_ARRAY_VERSION
#error "STATIC_ARRAY_VERSION is the version that the package names carry"
#endif

std::string windowsPackage()
{
    return std::string("static-array-") + STATIC_ARRAY_VERSION + "-win32.zip";
}

std::string linuxPackage(const std::string &machine)
{
    return std::string("static-array-") + STATIC_ARRAY_VERSION + "-linux-" + machine + ".tar.gz";
}

std::string topOf(const std::string &archive)
{
    for (const std::string extension : {".tar.gz", ".zip"}) {
        if (archive.size() > extension.size() &&
            archive.compare(archive.size() - extension.size(), extension.size(), extension) == 0) {
            return archive.substr(0, archive.size() - extension.size());
        }
    }
    return archive;
}
