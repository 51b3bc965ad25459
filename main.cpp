// A function may return a pointer to an array it owns, provided the array is
// static: it then lives for the whole run instead of dying with the call.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h> // SetConsoleTitleA
#elif __has_include("terminal_title.h")
#include "terminal_title.h" // SetConsoleTitleA's stand-in: the title goes to the terminal
#else
void SetConsoleTitleA(const char * /*title*/) {} // main.cpp alone: no title
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

int *getRandom()
{
    // r must be static: then one r lives for the whole run, and the pointer
    // returned below still points at it after the call. A plain local
    // would die with the call.
    static int r[10];

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 10; ++i) {
        r[i] = std::rand();
        std::cout << r[i] << std::endl;
    }
    return r;
}

int main()
{
    SetConsoleTitleA("static-array.example");

    int *p = getRandom();
    for (int i = 0; i < 10; ++i) {
        std::cout << "*(p + " << i << ") : " << *(p + i) << std::endl;
    }

    // A report lost to a full disk or a closed stream must not pass for
    // success; the last flush shows what the stream was still holding.
    // strerror's text needs no memory, which may be what ran out.
    if (!std::cout.flush()) {
        const int reason = errno;
        std::cerr << "static-array: could not write the report: " << std::strerror(reason) << std::endl;
        return 1;
    }
    return 0;
}
