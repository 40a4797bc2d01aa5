// Stands in for another program that holds database.bin: a download still writing it
// ("write": open for writing, others may only read), a scanner's exclusive look ("read":
// open for reading, no sharing). Usage: archive_holder MODE FILE READY_EVENT RELEASE_EVENT.
// Signals READY_EVENT once it holds the file and lets it go when RELEASE_EVENT is set.
#include <windows.h>

#include <cwchar>

#include "platform/handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    const wchar_t* mode = argv[1];
    DWORD access = GENERIC_READ, share = 0;
    if (std::wcscmp(mode, L"write") == 0) {
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ;
    } else if (std::wcscmp(mode, L"read") != 0) {
        return 2;
    }
    const UniqueFile file(CreateFileW(argv[2], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 3;
    const UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
    const UniqueKernelHandle release(OpenEventW(SYNCHRONIZE, FALSE, argv[4]));
    if (!ready || !release) return 5;
    SetEvent(ready.get());
    WaitForSingleObject(release.get(), INFINITE);
    return 0;  // the file goes as the process ends
}
