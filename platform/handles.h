#pragma once
// One move-only owner per Win32 handle kind, each naming its own empty value, so that
// NULL and INVALID_HANDLE_VALUE are never mixed up and nothing is closed twice.
#include <windows.h>
#include <objbase.h>

#include <utility>

// Traits supplies the Handle type, empty() and close(); close() is not called with the empty
// value.
template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    // Compares with this kind's own empty value and nothing else: a UniqueKernelHandle given
    // INVALID_HANDLE_VALUE counts as valid, so the alias must match how the creating call reports
    // failure.
    [[nodiscard]] bool valid() const noexcept { return handle_ != Traits::empty(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership: closing the handle is now up to the caller.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::empty()); }
    void reset(Handle handle = Traits::empty()) noexcept {
        // The new value is stored before the old handle is closed. Closing can run other code, as
        // DestroyWindow does by sending messages, and that code then no longer finds the dying
        // handle here.
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::empty()) Traits::close(old);
    }

private:
    Handle handle_ = Traits::empty();
};

struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { CloseHandle(h); }
};
struct KernelHandleTraits {  // handles whose failure value is NULL: processes, events, mappings
    using Handle = HANDLE;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { CloseHandle(h); }
};
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle empty() noexcept { return INVALID_HANDLE_VALUE; }
    // Search handles from FindFirstFileW must go to FindClose; CloseHandle is not valid for them.
    static void close(Handle h) noexcept { FindClose(h); }
};
struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { DeleteObject(h); }
};
struct IconTraits {
    using Handle = HICON;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { DestroyIcon(h); }
};
struct HookTraits {
    using Handle = HHOOK;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { UnhookWindowsHookEx(h); }
};
struct ScreenDcTraits {  // the screen's device context, from GetDC(nullptr)
    using Handle = HDC;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { ReleaseDC(nullptr, h); }
};
struct ChangeNotificationTraits {  // FindFirstChangeNotification's
    using Handle = HANDLE;
    static Handle empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { FindCloseChangeNotification(h); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { FreeLibrary(h); }
};
struct WindowTraits {
    using Handle = HWND;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { DestroyWindow(h); }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueHook = UniqueHandle<HookTraits>;
using UniqueScreenDc = UniqueHandle<ScreenDcTraits>;
using UniqueChangeNotification = UniqueHandle<ChangeNotificationTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;

// Owns one reference to a COM interface.
template <typename Interface>
class ComPtr {
public:
    ComPtr() noexcept = default;
    // The reference moves along with the pointer, so no AddRef is needed.
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        // Moving onto itself would otherwise release the reference and leave the pointer null.
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    void reset() noexcept {
        // The pointer is nulled before Release() runs, so code reached from there sees an empty
        // ComPtr.
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    [[nodiscard]] Interface* get() const noexcept { return p_; }
    Interface* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // For out-parameters of CoCreateInstance and QueryInterface; drops what it held.
    [[nodiscard]] Interface** put() noexcept {
        // The callee overwrites the pointer without releasing it, so a reference still held would
        // leak.
        reset();
        return &p_;
    }
    [[nodiscard]] void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

private:
    Interface* p_ = nullptr;
};

// CoTaskMemFree from ole32, which is loaded only once the shell is used.
void FreeCoTaskMemory(void* memory) noexcept;

// Releases a piece of memory the shell allocated (PIDLs).
struct CoTaskMemTraits {
    using Handle = void*;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle h) noexcept { FreeCoTaskMemory(h); }
};
using UniqueCoTaskMem = UniqueHandle<CoTaskMemTraits>;
