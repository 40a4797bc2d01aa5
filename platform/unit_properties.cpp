// Unit properties by index: 0 to 7 for every unit, 8 and up by the unit's kind.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "platform/framework_internal.h"
#include "platform/guarded_call.h"
#include "platform/window_layout.h"

using namespace framework_detail;

namespace {

// What a property call works on once its reference is resolved. For the window itself `unit` is
// null and `kind` is only a filler, so code must test `unit` before it trusts `kind`.
struct Target {
    LiveWindow* window = nullptr;
    LiveUnit* unit = nullptr;  // null: the window itself
    HWND hwnd = nullptr;
    UnitKind kind = UnitKind::PushButton;
};

Text Hex(std::uint32_t value) {
    wchar_t buffer[16];
    wsprintfW(buffer, L"0x%08X", value);
    return buffer;
}

// An unknown window or unit ends in FatalRuntimeError, so callers use `window` without a test.
// `hwnd` may still be null.
Target Resolve(UnitRef ref) {
    LiveWindow* window = FindLive(ref.window);
    if (!window) FatalRuntimeError(L"访问了未载入窗口 " + Hex(ref.window) + L" 的组件 " + Hex(ref.unit));
    // The window's own id is tried before the units are searched. CheckWindowDef refuses a unit
    // with the same id, so the two cannot be confused.
    if (ref.unit == window->def->selfUnit) return {window, nullptr, window->hwnd, UnitKind::PushButton};
    LiveUnit* unit = FindUnit(*window, ref.unit);
    if (!unit) FatalRuntimeError(L"窗口 " + Hex(ref.window) + L" 中没有组件 " + Hex(ref.unit));
    return {window, unit, unit->hwnd, unit->def->kind};
}

// Being noreturn, it can end GetUnitProperty without a value to return.
[[noreturn]] void BadIndex(UnitRef ref, int index) {
    FatalRuntimeError(L"组件 " + Hex(ref.unit) + L" 没有属性 " + std::to_wstring(index));
}

// Only the integer alternative is accepted; text that looks like a number is not converted.
std::int32_t AsInt(UnitRef ref, int index, const PropertyValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
    FatalRuntimeError(L"组件 " + Hex(ref.unit) + L" 的属性 " + std::to_wstring(index) + L" 需要数值");
}

// The reference points into `value`, so it is good only as long as the caller keeps that value.
const Text& AsText(UnitRef ref, int index, const PropertyValue& value) {
    if (const auto* text = std::get_if<Text>(&value)) return *text;
    FatalRuntimeError(L"组件 " + Hex(ref.unit) + L" 的属性 " + std::to_wstring(index) + L" 需要文本");
}

// Left, top, width and height: screen pixels for a window; for a control, its place in the
// window's 96-dpi layout, which the framework scales to the window's DPI.
RECT Placement(const Target& target) {
    // The stored layout is returned, not the control's real rectangle, so a value that was written
    // reads back exactly, without rounding from the DPI scaling.
    if (target.unit) return target.unit->layout;
    RECT rect{};
    if (target.hwnd) GetWindowRect(target.hwnd, &rect);
    return rect;
}

bool HasTextProperty(UnitKind kind) {
    return kind == UnitKind::Label || kind == UnitKind::EditBox || kind == UnitKind::PushButton;
}

// std::max keeps the second clamp valid when the maximum lies below the minimum: with 50 and 20,
// each position becomes 50.
std::int32_t ClampPosition(const LiveUnit& bar, std::int32_t value) {
    value = std::clamp(value, 0, 32767);
    return std::clamp(value, bar.minimum, std::max(bar.minimum, bar.maximum));
}

// Painting the segmented bar costs milliseconds under Wine, and an extraction writes a new
// position up to a hundred times a second: a position is painted at once when the bar's
// last paint is at least this old or it reaches either end of the range, and otherwise
// by the next write after that, or by a timer from the next message loop that runs.
constexpr DWORD kBarPaintInterval = 100;
// One thread timer serves all bars; 0 means that none is pending.
UINT_PTR g_barTimer = 0;

// Records what is on screen and when, which MoveBar and PaintWaitingBars compare against later.
void PaintBar(LiveUnit& bar) {
    bar.shownPosition = bar.position;
    bar.paintedAt = GetTickCount();
    SendMessageW(bar.hwnd, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
    UpdateWindow(bar.hwnd);  // seen at once, even while the caller keeps the thread busy
}

void CALLBACK PaintWaitingBars(HWND, UINT, UINT_PTR timer, DWORD) {
    // A thread timer repeats until it is killed. Killing it and clearing the id first makes it
    // fire once and lets a later MoveBar start another.
    KillTimer(nullptr, timer);
    g_barTimer = 0;
    InvokeGuarded([] {
        for (LiveWindow* window : LiveWindows())
            for (LiveUnit& unit : window->units)
                if (unit.hwnd && unit.def->kind == UnitKind::ProgressBar && unit.shownPosition != unit.position)
                    PaintBar(unit);
    });
}

// With a range of 0 to 100 and the last paint at tick 1000, a write of 40 at 1030 is only stored
// and starts the timer, 41 at 1060 replaces it, and 42 at 1110 is painted at once. The timer then
// finds nothing left to do for this bar.
void MoveBar(LiveUnit& bar, std::int32_t position) {
    if (position == bar.position) return;  // writing the same position again shows nothing new
    bar.position = position;
    // Uses the same upper end as ClampPosition, so a clamped position still counts as an end when
    // the range is reversed.
    const bool atEnd = position == bar.minimum || position == std::max(bar.minimum, bar.maximum);
    if (atEnd || GetTickCount() - bar.paintedAt >= kBarPaintInterval) {
        PaintBar(bar);
    } else if (!g_barTimer) {
        g_barTimer = SetTimer(nullptr, 0, kBarPaintInterval, PaintWaitingBars);
    }
}

}  // namespace

PropertyValue GetUnitProperty(UnitRef ref, int index) {
    const Target target = Resolve(ref);
    // These four indexes double as subscripts of `geometry`, so they must stay 0 to 3 in the order
    // left, top, width, height.
    if (index >= prop::kLeft && index <= prop::kHeight) {
        const RECT place = Placement(target);
        const std::int32_t geometry[4] = {place.left, place.top, place.right - place.left, place.bottom - place.top};
        return geometry[index];
    }
    switch (index) {
        case prop::kTag: return target.unit ? target.unit->tag : target.window->tag;
        case prop::kVisible:
            // The style bit is the control's own setting; IsWindowVisible would also report a
            // control as hidden while its window is.
            return target.hwnd && (GetWindowLongPtrW(target.hwnd, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
        case prop::kDisabled: return target.hwnd && !IsWindowEnabled(target.hwnd) ? 1 : 0;
        case prop::kCursor: return target.unit ? target.unit->cursor : target.window->cursor;
        default: break;
    }
    // Must come before the tests of `kind`, which says nothing about a window.
    if (!target.unit) {
        if (index == prop::kCaption) return WindowText(target.hwnd);
        BadIndex(ref, index);
    }
    if (index == prop::kCaption && HasTextProperty(target.kind)) return WindowText(target.hwnd);
    if (target.kind == UnitKind::ProgressBar) {
        if (index == prop::kMinimum) return target.unit->minimum;
        if (index == prop::kMaximum) return target.unit->maximum;
        // The last position written, which may not be painted yet.
        if (index == prop::kPosition) return target.unit->position;
    }
    BadIndex(ref, index);
}

Text GetUnitText(UnitRef ref, int index) {
    // The local keeps the value alive while AsText's reference is copied into the result.
    const PropertyValue value = GetUnitProperty(ref, index);
    return AsText(ref, index, value);
}

void SetUnitProperty(UnitRef ref, int index, const PropertyValue& value) {
    const Target target = Resolve(ref);
    if (index >= prop::kLeft && index <= prop::kHeight) {
        // Checked before the handle, so a value of the wrong type fails even where there is no
        // window to move.
        const std::int32_t number = AsInt(ref, index, value);
        if (!target.hwnd) return;
        const RECT current = Placement(target);
        int geometry[4] = {current.left, current.top, current.right - current.left, current.bottom - current.top};
        // Working with width and height lets a new left or top move the target without resizing
        // it: 10, 20, 100, 30 with left set to 50 gives the edges 50, 20, 150, 50.
        geometry[index] = number;
        RECT place{geometry[0], geometry[1], geometry[0] + geometry[2], geometry[1] + geometry[3]};
        if (target.unit) {
            // The unscaled rectangle is what is kept; only the copy handed to SetWindowPos is
            // scaled.
            target.unit->layout = place;
            place = ScaleLayoutRect(place, target.window->scaleDpi);
        }
        SetWindowPos(target.hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    switch (index) {
        case prop::kTag:
            (target.unit ? target.unit->tag : target.window->tag) = AsInt(ref, index, value);
            return;
        case prop::kCursor:
            (target.unit ? target.unit->cursor : target.window->cursor) = AsInt(ref, index, value);
            return;
        case prop::kVisible:
            if (!target.hwnd) return;
            ShowWindow(target.hwnd, AsInt(ref, index, value) ? SW_SHOW : SW_HIDE);
            // The area a hidden unit uncovers belongs to the window, so the window is the one to
            // update.
            UpdateWindow(target.unit ? target.window->hwnd : target.hwnd);
            return;
        case prop::kDisabled:
            if (target.hwnd) EnableWindow(target.hwnd, AsInt(ref, index, value) ? FALSE : TRUE);
            return;
        default:
            break;
    }
    if (index == prop::kCaption && (!target.unit || HasTextProperty(target.kind))) {
        SetWindowTextW(target.hwnd, AsText(ref, index, value).c_str());
        InvalidateRect(target.hwnd, nullptr, TRUE);
        // Paints before returning, so the new text shows even if the caller goes on working
        // without a message loop.
        UpdateWindow(target.hwnd);
        return;
    }
    if (target.kind == UnitKind::ProgressBar && target.unit) {
        LiveUnit& bar = *target.unit;
        const std::int32_t number = AsInt(ref, index, value);
        if (index == prop::kMinimum || index == prop::kMaximum) {
            (index == prop::kMinimum ? bar.minimum : bar.maximum) = std::clamp(number, 0, 32767);
            // The message packs both ends into 16-bit halves, hence the clamp to 32767.
            SendMessageW(bar.hwnd, PBM_SETRANGE, 0, MAKELPARAM(bar.minimum, bar.maximum));
            bar.position = bar.shownPosition = static_cast<std::int32_t>(SendMessageW(bar.hwnd, PBM_GETPOS, 0, 0));
            return;
        }
        if (index == prop::kPosition) {
            MoveBar(bar, ClampPosition(bar, number));
            return;
        }
    }
    BadIndex(ref, index);
}
