// Another program asking a window something every 100 ms, as Windows' hung-window check
// and other programs do, until the window is gone. Writes how many times it asked, how
// many of the answers came while the window's progress bar stood between its ends (the
// work under way), how many answers took longer than 500 ms, and the slowest answer in
// milliseconds. Each time it also posts the close box's WM_CLOSE, which the window must
// refuse while it works.
// Usage: answer_probe WINDOW PROGRESS_BAR RESULT_FILE
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[1], nullptr, 10)));
    const HWND bar = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[2], nullptr, 10)));
    constexpr DWORD kLate = 500;
    unsigned asked = 0, during = 0, late = 0;
    DWORD worst = 0;
    while (IsWindow(window)) {
        const DWORD start = GetTickCount();
        DWORD_PTR answer = 0;
        // Waits well past the limit, so that the slowest answer is measured, not cut off.
        const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10 * kLate, &answer) != 0;
        const DWORD took = GetTickCount() - start;
        if (!answered && !IsWindow(window)) break;  // destroyed while asked
        ++asked;
        if (!answered || took > kLate) ++late;
        if (took > worst) worst = took;
        DWORD_PTR position = 0;
        if (answered && SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 10 * kLate, &position) &&
            position > 0 && position < 100) {
            ++during;
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (took < 100) Sleep(100 - took);
    }
    FILE* out = _wfopen(argv[3], L"w");
    if (!out) return 1;
    std::fprintf(out, "asked %u\nduring %u\nlate %u\nworst %lu\n", asked, during, late,
                 static_cast<unsigned long>(worst));
    return std::fclose(out) == 0 ? 0 : 1;
}
