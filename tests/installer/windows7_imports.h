#pragma once
// The functions our programs may import, per DLL: each is one that Windows 7 SP1 provides,
// by Microsoft's documented "minimum supported client" (Windows 7 or older). A function a
// build starts to import is checked the same way before it is added here. DLL names in
// lower case, function names exact.
#include <string_view>

struct AllowedImports {
    std::string_view dll;
    std::string_view functions;  // separated by white space
};

inline constexpr AllowedImports kWindows7Sp1Imports[] = {
    // Windows XP and Vista functions; none newer. SetDefaultDllDirectories and AddDllDirectory
    // are missing on purpose: Windows 7 has them only with KB2533623, so they are looked up at run time.
    {"kernel32.dll", R"(
AcquireSRWLockExclusive AcquireSRWLockShared AddVectoredExceptionHandler CloseHandle CompareFileTime
CompareStringOrdinal CopyFileW CreateDirectoryW CreateEventA CreateEventW CreateFileMappingW CreateFileW
CreateHardLinkW CreateMutexW CreateProcessW CreateSemaphoreA CreateThread DeleteCriticalSection DeleteFileW
DeviceIoControl DuplicateHandle EnterCriticalSection ExitProcess ExitThread FileTimeToLocalFileTime
FileTimeToSystemTime FindClose FindFirstFileExW FindFirstFileW FindNextFileW FindResourceW FlushFileBuffers
FormatMessageA FormatMessageW FreeLibrary GetCommandLineW GetCurrentDirectoryW GetCurrentProcess
GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceExW GetDriveTypeW
GetEnvironmentVariableW GetExitCodeProcess GetExitCodeThread GetFileAttributesExW GetFileAttributesW
GetFileInformationByHandle GetFileInformationByHandleEx GetFileSize GetFileSizeEx GetFileType
GetFinalPathNameByHandleW GetFullPathNameW GetHandleInformation GetLastError GetLocalTime
GetLogicalProcessorInformation GetLongPathNameW GetModuleFileNameW GetModuleHandleA GetModuleHandleW
GetNativeSystemInfo GetProcAddress GetProcessAffinityMask GetProcessHeap GetProcessTimes GetShortPathNameW
GetStartupInfoW GetSystemDirectoryW GetSystemInfo GetSystemTime GetSystemTimeAdjustment
GetSystemTimeAsFileTime GetTempFileNameW GetTempPathW GetThreadContext GetThreadPriority GetThreadTimes
GetTickCount GetTickCount64 GetVersionExW GetVolumeInformationW GetWindowsDirectoryW GlobalAlloc GlobalFree
GlobalLock GlobalUnlock HeapAlloc HeapFree HeapReAlloc InitializeConditionVariable InitializeCriticalSection
InitializeCriticalSectionAndSpinCount InitializeSRWLock InterlockedCompareExchange InterlockedDecrement
InterlockedExchange InterlockedIncrement IsDBCSLeadByteEx IsDebuggerPresent LCMapStringW LeaveCriticalSection LoadLibraryA
LoadLibraryExW LoadLibraryW LoadResource LocalAlloc LocalFileTimeToFileTime LocalFree LockResource lstrlenW
MapViewOfFile MoveFileExW MoveFileW MulDiv MultiByteToWideChar OpenProcess OutputDebugStringA QueryDosDeviceW QueryPerformanceCounter
QueryPerformanceFrequency QueueUserWorkItem RaiseException ReadFile ReleaseMutex ReleaseSemaphore ReleaseSRWLockExclusive
ReleaseSRWLockShared RemoveDirectoryW RemoveVectoredExceptionHandler ReplaceFileW ResetEvent ResumeThread
SetCurrentDirectoryW SetDllDirectoryW SetEndOfFile SetEnvironmentVariableW SetEvent SetFileAttributesW
SetFileInformationByHandle SetFilePointer SetFilePointerEx SetFileTime SetLastError SetProcessAffinityMask
SetSystemTime SetThreadContext SetThreadPriority SetUnhandledExceptionFilter SizeofResource Sleep
SleepConditionVariableCS SleepConditionVariableSRW SleepEx SuspendThread SystemTimeToFileTime TerminateProcess
TlsAlloc TlsGetValue TlsSetValue TryEnterCriticalSection UnmapViewOfFile VirtualAlloc VirtualFree
VirtualProtect VirtualQuery WaitForMultipleObjects WaitForSingleObject WaitForSingleObjectEx
WakeAllConditionVariable WakeConditionVariable WideCharToMultiByte WriteFile
)"},
    // Windows 2000 and XP functions. The *LongPtr* names are macros on 32-bit Windows, not exports.
    {"user32.dll", R"(
AdjustWindowRectEx AllowSetForegroundWindow BeginPaint BringWindowToTop CallNextHookEx CallWindowProcW ClientToScreen CreateWindowExW DefWindowProcW
DestroyIcon DestroyWindow DispatchMessageW DrawFocusRect DrawTextW EnableWindow EndPaint EnumChildWindows
EnumThreadWindows EnumWindows EqualRect FillRect FindWindowExW FindWindowW FrameRect GetActiveWindow GetAncestor
GetClassInfoExW GetClassNameW GetClientRect GetCursorPos GetDC GetDesktopWindow GetDlgItem GetFocus
GetForegroundWindow GetMessageW GetMonitorInfoW GetParent GetPropW GetSysColor GetSysColorBrush GetSystemMetrics GetWindow
GetWindowDC GetWindowLongW GetWindowRect GetWindowTextLengthW GetWindowTextW GetWindowThreadProcessId
InflateRect InvalidateRect IsChild IsDialogMessageW IsIconic IsWindow IsWindowEnabled IsWindowVisible
KillTimer LoadCursorW LoadIconW LoadImageW MapWindowPoints MessageBeep MessageBoxW MonitorFromPoint MonitorFromRect
MsgWaitForMultipleObjectsEx
OffsetRect PeekMessageW PostMessageW PostQuitMessage PostThreadMessageW RedrawWindow RegisterClassExW
ReleaseDC RemovePropW ScreenToClient SendMessageTimeoutW SendMessageW SetActiveWindow SetCursor SetFocus
SetForegroundWindow SetPropW SetTimer SetWindowLongW SetWindowPos SetWindowsHookExW SetWindowTextA
SetWindowTextW ShowWindow TrackMouseEvent TranslateMessage UnhookWindowsHookEx UnregisterClassW UpdateWindow
WaitForInputIdle wsprintfW
)"},
    // Windows 2000 functions; GdiGradientFill is the export behind msimg32's GradientFill.
    {"gdi32.dll", R"(
BitBlt CreateCompatibleBitmap CreateCompatibleDC CreateDIBSection CreateFontIndirectW CreatePen
CreateSolidBrush DeleteDC DeleteObject GdiFlush GdiGradientFill GetDeviceCaps GetObjectW GetPixel
GetStockObject GetTextExtentPoint32W Rectangle SelectObject SetBkColor SetBkMode SetBrushOrgEx
SetStretchBltMode SetTextColor StretchBlt StretchDIBits TextOutW
)"},
    // Windows 2000 functions.
    {"ole32.dll", R"(
CoCreateInstance CoTaskMemFree OleInitialize OleUninitialize
)"},
    // Windows 2000 functions.
    {"shell32.dll", R"(
SHBrowseForFolderW ShellExecuteW SHGetPathFromIDListW SHGetSpecialFolderPathW
)"},
    // The C runtime of Windows itself, as MinGW links it (Debian 13's mingw-w64 adds
    // _vsnprintf); all present in Windows XP's msvcrt.
    {"msvcrt.dll", R"(
__mb_cur_max __p__commode __p__fmode __p__wcmdln __set_app_type __setusermatherr __wgetmainargs __winitenv
_amsg_exit _beginthreadex _cexit _close _endthreadex _errno _filelengthi64 _fileno _initterm _iob _lock
_onexit _read _setjmp3 _strdup _ultoa _unlock _vsnprintf abort atoi calloc exit fclose ferror fflush fgetpos fopen
fprintf fputc fputs fputwc fread free fseek fsetpos ftell fwprintf fwrite getc getenv islower isspace isupper
iswctype isxdigit localeconv longjmp malloc memchr memcmp memcpy memmove memset printf realloc setlocale
signal strchr strcmp strcoll strerror strftime strlen strncmp strncpy strtol strtoul strxfrm tolower towlower
towupper ungetc vfprintf wcscoll wcscpy wcsftime wcslen wcsxfrm
)"},
};
