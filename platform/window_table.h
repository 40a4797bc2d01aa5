#pragma once
// Windows and their units are declared as data: one WindowDef per window, with a table
// of UnitDefs. The framework checks each table once and builds the window from it.
#include <cstdint>
#include <span>

using WindowId = std::uint32_t;
using UnitId = std::uint32_t;

enum class UnitKind { PushButton, Label, EditBox, ProgressBar, PictureBox, ZipComponent };

// What an event handler gave back: nothing, or a logical value.
enum class EventReply { Nothing, True, False };

using CreatedHandler = void (*)();
using ClickedHandler = void (*)();
using CloseQuery = bool (*)();  // false keeps the window open
using IntEventHandler = void (*)(std::int32_t);
using IntEventQuery = bool (*)(std::int32_t);  // a handler that may answer false

struct UnitEventBinding {
    int event = 0;
    IntEventHandler handler = nullptr;
    IntEventQuery query = nullptr;
};

struct UnitDef {
    const wchar_t* name = L"";
    UnitId id = 0;
    UnitKind kind = UnitKind::PushButton;
    int left = 0, top = 0, width = 0, height = 0;
    const wchar_t* caption = L"";
    bool visible = true;
    bool tabStop = false;
    int pictureResource = 0;  // PictureBox: an RCDATA JPEG
    ClickedHandler clicked = nullptr;
    std::span<const UnitEventBinding> events = {};
};

struct WindowDef {
    const wchar_t* name = L"";
    WindowId id = 0;
    UnitId selfUnit = 0;  // the window addressed as a unit of its own
    const wchar_t* title = L"";
    int outerWidth = 0, outerHeight = 0;
    bool minimizeBox = false;
    bool visible = true;        // shown once its created event has run
    bool escapeCloses = false;  // Escape anywhere in it acts as the close box
    int iconResource = 0;
    int backgroundPicture = 0;  // RCDATA JPEG stretched over the client area
    CreatedHandler created = nullptr;
    CloseQuery mayClose = nullptr;
    std::span<const UnitDef> units = {};
};

struct UnitRef {
    WindowId window = 0;
    UnitId unit = 0;
};

// Property indices shared by every unit, and those of particular kinds.
namespace prop {
inline constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kTag = 4, kVisible = 5,
                     kDisabled = 6, kCursor = 7;
inline constexpr int kCaption = 8;   // label, button
inline constexpr int kContent = 8;   // edit box
inline constexpr int kMinimum = 11;  // progress bar
inline constexpr int kMaximum = 12;
inline constexpr int kPosition = 13;
}  // namespace prop
