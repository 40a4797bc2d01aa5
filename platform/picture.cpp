/*
 * Decodes a JPEG into 32-bit pixels and draws it scaled to a rectangle. Each picture keeps its
 * last stretched copy, keyed by width, height and smoothness, so repeated drawing at one size
 * costs only the copy to the screen. Scaling first works out, for each axis, which source pixels
 * feed each target pixel, then blends along rows and after that along columns. Loading ahead
 * decodes and stretches on another thread, so that a later draw with the same key finds its copy
 * ready.
 */
#include "platform/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/handles.h"
#include "platform/resources.h"

Picture::Picture(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// At 16 bits a pixel or fewer, the answer is false and Coverage takes one source pixel for each
// target pixel, with no blending.
bool SmoothDisplay(HDC dc) noexcept { return GetDeviceCaps(dc, BITSPIXEL) > 16; }

void Picture::Draw(HDC dc, const RECT& target) const {
    const int width = target.right - target.left, height = target.bottom - target.top;
    // An empty or inverted rectangle must stop here, because Coverage divides by the target size.
    if (width <= 0 || height <= 0) return;
    Stretch(width, height, SmoothDisplay(dc));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Source and target sizes are equal, so GDI copies pixel for pixel; the scaling was done by
    // Stretch. The pixels hold 0x00RRGGBB, the layout a 32-bit BI_RGB bitmap expects.
    StretchDIBits(dc, target.left, target.top, width, height, 0, 0, width, height, stretched_.pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

namespace {

// For each target pixel along one axis, the source pixels it takes and how much of each,
// in 1/65536ths that add up to 65536: those it covers where the picture is made smaller.
struct Tap {
    int source;
    std::uint32_t weight;
};
std::vector<std::vector<Tap>> Coverage(int source, int target, bool smooth) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        if (!smooth) {
            // Takes the source pixel under the target pixel's centre: from 4 pixels to 2, the
            // scale is 2 and the choices are 1 and 3.
            taps[i].push_back({std::min(source - 1, static_cast<int>((i + 0.5) * scale)), 65536});
            continue;
        }
        if (target > source) {
            // Enlarged: the two source pixels nearest to the target pixel's centre, weighed
            // by closeness, so that edges are not stepped into blocks.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
            const int left = static_cast<int>(centre);
            const auto right = static_cast<std::uint32_t>((centre - left) * 65536.0 + 0.5);
            taps[i].push_back({left, 65536 - right});
            if (right > 0) taps[i].push_back({std::min(left + 1, source - 1), right});
            continue;
        }
        const double from = i * scale, to = (i + 1) * scale;
        std::uint32_t given = 0;
        size_t largest = 0;
        // The first and last source pixels may be covered only in part. An equal size also comes
        // this way, each pixel then taking its own source at full weight.
        for (int j = static_cast<int>(from); j < source && j < to; ++j) {
            const double covered = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
            const auto weight = static_cast<std::uint32_t>(covered / scale * 65536.0 + 0.5);
            if (weight == 0) continue;
            if (taps[i].empty() || weight > taps[i][largest].weight) largest = taps[i].size();
            taps[i].push_back({j, weight});
            given += weight;
        }
        // From 3 pixels to 1, each share rounds to 21845, 65535 in all, and the first gets the
        // missing 1. With 6 pixels the shares add up to 65538; the unsigned difference wraps, and
        // adding it takes 2 away.
        taps[i][largest].weight += 65536 - given;  // the rounding goes to the largest share
    }
    return taps;
}

// `stride` is the distance between neighbours along the axis: 1 within a row, the row's width down
// a column.
std::uint32_t Blend(const std::vector<Tap>& taps, const std::uint32_t* pixels, size_t stride) {
    std::uint32_t r = 0, g = 0, b = 0;
    for (const Tap& tap : taps) {
        const std::uint32_t p = pixels[static_cast<size_t>(tap.source) * stride];
        r += (p >> 16 & 0xFF) * tap.weight;
        g += (p >> 8 & 0xFF) * tap.weight;
        b += (p & 0xFF) * tap.weight;
    }
    // Adding 32768 rounds to nearest. As the weights add up to 65536, a channel reaches at most
    // 255 * 65536 + 32768, which fits in 32 bits and gives 255 again.
    return ((r + 32768) >> 16) << 16 | ((g + 32768) >> 16) << 8 | ((b + 32768) >> 16);
}

struct ErrorManager {
    // Must stay the first member: OnJpegError turns libjpeg's pointer to it back into the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// libjpeg requires that error_exit does not return, and its default ends the process; the jump
// makes a bad picture a false from DecodeInto.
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
    // The bytes are read in place, so they must stay valid until decoding ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which chooses a default, and starting, which fixes the
    // conversion. The loop below relies on three bytes a pixel.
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
    // After a failure the vector may already have its size but not its pixels, so it is dropped.
    // Refusing empty sizes keeps source - 1 in Coverage from going below 0.
    if (!DecodeInto(bytes, pixels, width, height) || width <= 0 || height <= 0) return nullptr;
    return std::make_shared<const Picture>(width, height, std::move(pixels));
}

void Picture::Stretch(int width, int height, bool smooth) const {
    // The smoothness is part of the key, since the same size gives different pixels on a display
    // of lower depth.
    if (stretched_.width == width && stretched_.height == height && stretched_.smooth == smooth) return;
    const auto across = Coverage(width_, width, smooth), down = Coverage(height_, height, smooth);
    // Rows first, into a picture of the target's width and the source's height; then columns.
    std::vector<std::uint32_t> rows(static_cast<size_t>(width) * height_);
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* in = pixels_.data() + static_cast<size_t>(y) * width_;
        std::uint32_t* out = rows.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) out[x] = Blend(across[x], in, 1);
    }
    std::vector<std::uint32_t> stretched(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = stretched.data() + static_cast<size_t>(y) * width;
        // Starting at column x and stepping by `width` walks down one column of the intermediate
        // picture.
        for (int x = 0; x < width; ++x) out[x] = Blend(down[y], rows.data() + x, static_cast<size_t>(width));
    }
    stretched_ = {width, height, smooth, std::move(stretched)};
}

std::shared_ptr<const Picture> LoadJpegResource(int resourceId) {
    return DecodeJpeg(ResourceBytes(resourceId));
}

PendingPicture LoadJpegResourceAhead(int resourceId, std::function<SIZE()> stretchedTo) {
    // Both captures belong to the task, which may outlive this call. `stretchedTo` runs on the
    // worker thread, so what it reads must be usable from there.
    auto work = [resourceId, stretchedTo = std::move(stretchedTo)]() noexcept -> std::shared_ptr<const Picture> {
        try {
            auto picture = DecodeJpeg(ResourceBytes(resourceId));
            if (!picture) return nullptr;
            const SIZE size = stretchedTo();
            const bool smooth = SmoothDisplay(UniqueScreenDc(GetDC(nullptr)).get());
            // The size and depth are a forecast: if the window later draws with others, or the
            // size here is empty, Draw stretches again.
            if (size.cx > 0 && size.cy > 0) picture->Stretch(size.cx, size.cy, smooth);
            return picture;
        } catch (...) {
            return nullptr;  // out of memory: the window shows its plain face instead
        }
    };
    // The last holder of a future from std::async waits for the task when it lets go, so dropping
    // the result early can block.
    return std::async(std::launch::async, std::move(work)).share();
}
