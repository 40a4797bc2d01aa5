// Loads each DLL named on its command line by plain LoadLibraryW, with the loader's
// default search order, the way a program that never restricts it would. Exit code: how
// many of them could not be loaded at all.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        if (!LoadLibraryW(argv[i])) ++missing;
    }
    return missing;
}
