#pragma once
// A decoded picture kept as 32-bit top-down pixels, drawn stretched to any rectangle.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <vector>

class Picture {
public:
    Picture(int width, int height, std::vector<std::uint32_t> pixels);

    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }

    // Stretches the whole picture over `target`, aspect ratio not kept. When the display has
    // more than 16 bits per pixel, each target pixel averages the picture's pixels it covers
    // where the picture is made smaller, and blends the two nearest where it is enlarged;
    // otherwise it takes the nearest one. The stretched copy is kept for the next
    // paint of the same size, so a repaint only copies it.
    void Draw(HDC dc, const RECT& target) const;
    // Makes that copy ahead of the first paint (any thread, before the picture is shared).
    void Stretch(int width, int height, bool smooth) const;

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB
    struct Stretched {
        int width = 0, height = 0;
        bool smooth = false;
        std::vector<std::uint32_t> pixels;
    };
    mutable Stretched stretched_;
};

// Decodes baseline and progressive JPEG; null when the bytes are not a usable JPEG.
[[nodiscard]] std::shared_ptr<const Picture> DecodeJpeg(std::span<const unsigned char> bytes);
[[nodiscard]] std::shared_ptr<const Picture> LoadJpegResource(int resourceId);

// A picture decoded and stretched on a worker thread while its window is being built;
// get() waits for it and gives null when the resource is no usable JPEG. The size to
// stretch to and the display's depth are asked on that thread once the picture is decoded,
// so that the caller need not wait for the window system to answer them.
using PendingPicture = std::shared_future<std::shared_ptr<const Picture>>;
[[nodiscard]] PendingPicture LoadJpegResourceAhead(int resourceId, std::function<SIZE()> stretchedTo);
// Whether pictures are drawn smoothed on this display (more than 16 bits per pixel).
[[nodiscard]] bool SmoothDisplay(HDC dc) noexcept;
