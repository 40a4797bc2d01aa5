/*
 * Copies screen rectangles or a window's own client painting into plain pixel arrays, and writes
 * such arrays as PNG files. Both kinds of capture go through DrawnInto, which owns the GDI objects
 * and hands the caller's function a memory DC to draw into. CapturePainted builds on this by
 * capturing again and again until the picture holds still. A capture of width 0 stands for
 * "nothing captured", and SavePng refuses it.
 */
#include "tests/support/screen_capture.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/ui_script.h"

namespace {

// A bitmap of the given size, drawn into by `draw(memory, screen)`.
template <typename Draw>
Capture DrawnInto(int width, int height, Draw draw) {
    Capture capture;
    capture.width = width;
    capture.height = height;
    if (capture.width <= 0 || capture.height <= 0) return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height stores the top row first, so pixel (x, y) is at y * width + x as
    // Capture::at expects. At 32 bits a pixel the rows need no padding.
    info.bmiHeader = {sizeof info.bmiHeader, capture.width, -capture.height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(memory, screen);
    // GDI may still hold drawing calls in its batch; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*>(bits);
    // The bits belong to the bitmap, so they are copied before it is deleted. The top byte carries
    // no colour and is cleared, so that comparing two captures compares colours only.
    capture.pixels.assign(source, source + static_cast<size_t>(capture.width) * capture.height);
    for (auto& p : capture.pixels) p &= 0x00FFFFFF;
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

// Copies from the screen itself, so whatever covers the rectangle is captured too.
Capture CaptureRect(const RECT& rect) {
    return DrawnInto(rect.right - rect.left, rect.bottom - rect.top, [&](HDC memory, HDC screen) {
        BitBlt(memory, 0, 0, rect.right - rect.left, rect.bottom - rect.top, screen, rect.left, rect.top, SRCCOPY);
    });
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data. IEND
// therefore has length 0 but still a checksum over its four letters.
void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutBigEndian(png, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

Capture CaptureWindow(HWND hwnd) {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    return CaptureRect(rect);
}

Capture PrintClient(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return DrawnInto(client.right, client.bottom, [&](HDC memory, HDC) {
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    });
}

Capture CaptureScreen() {
    return CaptureRect({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

bool SavePng(const Capture& capture, const Text& path) {
    if (capture.width <= 0) return false;
    std::string raw;
    // Each row is one filter byte plus three bytes a pixel: 2 by 2 pixels take 14 bytes.
    raw.reserve(static_cast<size_t>(capture.width * 3 + 1) * capture.height);
    for (int y = 0; y < capture.height; ++y) {
        // Filter type 0: the row's bytes are stored as they are.
        raw += '\0';
        for (int x = 0; x < capture.width; ++x) {
            const std::uint32_t p = capture.pixels[static_cast<size_t>(y) * capture.width + x];
            raw += static_cast<char>((p >> 16) & 0xFF);
            raw += static_cast<char>((p >> 8) & 0xFF);
            raw += static_cast<char>(p & 0xFF);
        }
    }
    // The bound is the worst case; compress2 replaces it with the real size, to which the buffer
    // is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(capture.width));
    PutBigEndian(header, static_cast<std::uint32_t>(capture.height));
    // The length is passed because the string holds zero bytes, where it would otherwise end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");

    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == png.size();
}

Text ScreenshotFolder() {
    wchar_t folder[MAX_PATH] = L"";
    if (GetEnvironmentVariableW(L"TOVELA_SCREENSHOTS", folder, MAX_PATH) == 0) return L".";
    return WinePath(folder);
}

namespace {

// A picture of a single colour counts as not yet painted, even when both captures agree.
bool SameAndNotBlank(const Capture& a, const Capture& b) {
    if (a.width <= 0 || a.width != b.width || a.height != b.height || a.pixels != b.pixels) return false;
    return std::any_of(a.pixels.begin(), a.pixels.end(), [&](std::uint32_t p) { return p != a.pixels[0]; });
}

}  // namespace

Capture CapturePainted(HWND window) {
    constexpr DWORD kApart = 50;  // between the two captures that must agree
    if (window) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const auto capture = [window] { return window ? CaptureWindow(window) : CaptureScreen(); };
    Capture previous = capture(), current;
    DWORD taken = GetTickCount();
    // Pumping while it waits, so that a window of this thread paints meanwhile too.
    static_cast<void>(PumpUntil([&] {
        if (GetTickCount() - taken < kApart) return false;
        current = capture();
        taken = GetTickCount();
        if (SameAndNotBlank(previous, current)) return true;
        // The newest capture becomes the one to match, so a picture that changes once, as A, B, B,
        // is accepted at the third.
        previous = current;
        return false;
    }));
    // When the wait runs out, the latest capture is returned though it never settled; a window of
    // one colour ends here too.
    return current.width > 0 ? current : previous;
}
