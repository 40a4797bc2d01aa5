#include "platform/gui_fonts.h"

#include <map>

#include "platform/dpi.h"
#include "platform/handles.h"

namespace {

std::map<int, UniqueGdiObject> g_fonts;  // by DPI

HFONT StockFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

HFONT GuiFontAt(int dpi) {
    // The stock font is made at the system DPI already: scaled from there, not from 96 again.
    const int stockDpi = SystemDpi();
    if (dpi == stockDpi) return StockFont();
    if (const auto found = g_fonts.find(dpi); found != g_fonts.end()) return static_cast<HFONT>(found->second.get());
    LOGFONTW font{};
    if (!GetObjectW(StockFont(), sizeof font, &font)) return StockFont();
    font.lfHeight = MulDiv(font.lfHeight, dpi, stockDpi);
    font.lfWidth = MulDiv(font.lfWidth, dpi, stockDpi);
    UniqueGdiObject made(CreateFontIndirectW(&font));
    if (!made) return StockFont();
    const auto handle = static_cast<HFONT>(made.get());
    g_fonts.emplace(dpi, std::move(made));
    return handle;
}

void ReleaseGuiFonts() noexcept { g_fonts.clear(); }
