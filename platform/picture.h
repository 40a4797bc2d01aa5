#pragma once
// A decoded picture kept as 32-bit top-down pixels, drawn stretched to any rectangle.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Picture {
public:
    Picture(int width, int height, std::vector<std::uint32_t> pixels);

    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }

    // Stretches the whole picture over `target`, aspect ratio not kept; halftone when the
    // display has more than 16 bits per pixel.
    void Draw(HDC dc, const RECT& target) const noexcept;

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB
};

// Decodes baseline and progressive JPEG; null when the bytes are not a usable JPEG.
[[nodiscard]] std::shared_ptr<const Picture> DecodeJpeg(std::span<const unsigned char> bytes);
[[nodiscard]] std::shared_ptr<const Picture> LoadJpegResource(int resourceId);
