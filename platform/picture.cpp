#include "platform/picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/resources.h"
#include "platform/scope_exit.h"

Picture::Picture(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

void Picture::Draw(HDC dc, const RECT& target) const noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const bool deep = GetDeviceCaps(dc, BITSPIXEL) > 16;
    const int oldMode = SetStretchBltMode(dc, deep ? HALFTONE : COLORONCOLOR);
    const ScopeExit restoreMode([&] { SetStretchBltMode(dc, oldMode); });
    POINT oldOrigin;
    SetBrushOrgEx(dc, 0, 0, &oldOrigin);  // halftone needs the brush origin reset
    const ScopeExit restoreOrigin([&] { SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr); });
    StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                  width_, height_, pixels_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}
void OnJpegMessage(j_common_ptr) {}

// Kept free of objects with destructors between setjmp and longjmp.
bool DecodeInto(std::span<const unsigned char> bytes, std::vector<std::uint32_t>& pixels, int& width,
                int& height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = OnJpegMessage;
    JSAMPLE* row = nullptr;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.resize(static_cast<size_t>(width) * height);
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * 3));
    while (info.output_scanline < info.output_height) {
        const auto y = info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        std::uint32_t* out = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = (std::uint32_t{row[x * 3]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    return true;
}

}  // namespace

std::shared_ptr<const Picture> DecodeJpeg(std::span<const unsigned char> bytes) {
    if (bytes.size() < 4) return nullptr;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    if (!DecodeInto(bytes, pixels, width, height) || width <= 0 || height <= 0) return nullptr;
    return std::make_shared<const Picture>(width, height, std::move(pixels));
}

std::shared_ptr<const Picture> LoadJpegResource(int resourceId) {
    return DecodeJpeg(ResourceBytes(resourceId));
}
