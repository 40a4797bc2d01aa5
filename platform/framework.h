#pragma once
// The window framework: builds windows from their tables, runs the message loops,
// and reads and writes unit properties by index. Everything runs on the GUI thread.
#include <windows.h>

#include <cstdint>
#include <string>
#include <variant>

#include "platform/text.h"
#include "platform/window_table.h"

using ExitRoutine = void (*)();
using PropertyValue = std::variant<std::int32_t, Text>;

enum class MessageBoxResult { Ok = 0, Cancel = 1, Abort = 2, Retry = 3, Ignore = 4, Yes = 5, No = 6 };

inline constexpr unsigned kBoxInformationOk = 0x40;
inline constexpr unsigned kBoxInformationYesNo = 0x44;
inline constexpr unsigned kBoxPlainOk = 0;
inline constexpr unsigned kBoxWarningOk = 0x30;
inline constexpr unsigned kBoxWarningYesNo = 0x34;

void StartFramework();
// The same, with the start window's picture decoded from the first moment on, while the
// framework starts and the window is built.
void StartFramework(const WindowDef& startWindow);
// Begins what can be done for a window before it is loaded: decoding its picture. Its next
// load takes that work; a window prepared again before then keeps the work begun. One
// window is prepared at a time: preparing another waits for the first one's work and
// drops it.
void PrepareWindow(const WindowDef& window);
void RegisterExitRoutine(ExitRoutine routine);
void LoadStartWindow(const WindowDef& window);
void RunMessageLoop() noexcept;
// Runs the exit routine once and releases what the framework holds; returns the exit code:
// 0 unless the program set another.
int FinishFramework();
void SetExitCode(int code) noexcept;

// True once the window is loaded; a modal one returns when it is gone.
[[nodiscard]] bool LoadWindow(const WindowDef& window, WindowId parent, bool modal);
void UnloadWindow(WindowId window);

MessageBoxResult ShowMessageBox(const Text& text, unsigned flags, const Text& title);

PropertyValue GetUnitProperty(UnitRef unit, int index);
void SetUnitProperty(UnitRef unit, int index, const PropertyValue& value);
inline void SetUnitProperty(UnitRef unit, int index, bool value) {
    SetUnitProperty(unit, index, PropertyValue{static_cast<std::int32_t>(value ? 1 : 0)});
}
inline void SetUnitProperty(UnitRef unit, int index, int value) {
    SetUnitProperty(unit, index, PropertyValue{static_cast<std::int32_t>(value)});
}
inline void SetUnitProperty(UnitRef unit, int index, const wchar_t* value) {
    SetUnitProperty(unit, index, PropertyValue{Text(value)});
}
Text GetUnitText(UnitRef unit, int index);

void DelayWithEvents(int milliseconds) noexcept;
// Waits until `object` (a process, an event) is signalled, the windows answering meanwhile.
void WaitWithEvents(HANDLE object) noexcept;
// Long work on the GUI thread calls this between its steps: every 50 ms or so it
// dispatches the messages that are waiting, so that the windows repaint and answer and
// Windows never takes the program for hung. Handlers may run nested inside it, as they do
// inside the delay; in between it returns at once.
void KeepWindowsAnswering() noexcept;
void SetVisualStyle(int style);

// Events of non-visual units (the ZIP component).
[[nodiscard]] bool UnitWindowExists(UnitRef unit) noexcept;
[[nodiscard]] EventReply RaiseUnitEvent(UnitRef unit, int event, std::int32_t argument) noexcept;

// Ends the process as a run-time error does: a message box titled "错误", exit code -1.
[[noreturn]] void FatalRuntimeError(const Text& cause);
