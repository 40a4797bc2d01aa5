// Where a window goes at each display scale, worked out without a window.
#include <gtest/gtest.h>

#include "platform/window_layout.h"

namespace {

// The start window's client area as laid out, and Wine's frame of its style at each DPI.
constexpr SIZE kClient{994, 575};
// Offsets from the client area to the window's outer edges, so left and top are negative. At 96
// dpi the outer size is 994 + 3 + 3 = 1000 by 575 + 22 + 3 = 600; only the top offset changes with
// the DPI.
constexpr RECT kFrame96{-3, -22, 3, 3}, kFrame120{-3, -27, 3, 3}, kFrame144{-3, -31, 3, 3}, kFrame192{-3, -40, 3, 3};

struct PlacementCase {
    const char* name;
    RECT frame;
    int dpi;
    RECT monitor, workArea;
    std::optional<POINT> topLeft;
    // The scale really used, which is lower than dpi when the window had to shrink to fit.
    int scaleDpi;
    RECT outer;
};

// Centring goes by the whole monitor, fitting by the work area. At 192 dpi a client height of 575
// * 166 / 96 = 994 plus 43 of frame makes 1037, within 1040, while 167 would make 1043, so the
// scale is 166. Centred, the window would reach from 21 to 1058, so it moves up to 3.
const PlacementCase kPlacements[] = {
    {"at 96 dpi centred at the laid-out size", kFrame96, 96, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {}, 96,
     {460, 240, 1460, 840}},
    {"at 96 dpi a window larger than the screen is neither shrunk nor moved back", kFrame96, 96, {0, 0, 800, 500},
     {0, 0, 800, 460}, {}, 96, {-100, -50, 900, 550}},
    {"at 144 dpi the client area grows by half, the frame is the system's", kFrame144, 144, {0, 0, 3840, 2160},
     {0, 0, 3840, 2160}, {}, 144, {1171, 631, 2668, 1528}},
    {"centred on a monitor that is not the first", kFrame120, 120, {1920, 0, 3840, 1200}, {1920, 0, 3840, 1160}, {}, 120,
     {2255, 225, 3504, 974}},
    {"at 192 dpi too tall for the work area: smaller in proportion and moved inside it", kFrame192, 192,
     {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {}, 166, {97, 3, 1822, 1040}},
    {"a suggested place off the work area is moved inside it", kFrame120, 120, {0, 0, 1920, 1080}, {60, 0, 1920, 1080},
     POINT{-200, 50}, 120, {60, 50, 1309, 799}},
    {"not smaller than the laid-out size even where that does not fit", kFrame120, 120, {0, 0, 800, 600},
     {0, 0, 800, 560}, {}, 96, {0, 0, 1000, 605}},
};

TEST(WindowLayout, PlacedAndScaledForTheMonitor) {
    for (const PlacementCase& c : kPlacements) {
        const WindowLayout layout = LayOutWindow(
            {.layoutClient = kClient, .frame = c.frame, .dpi = c.dpi, .monitor = c.monitor, .workArea = c.workArea,
             .topLeft = c.topLeft});
        EXPECT_EQ(layout.scaleDpi, c.scaleDpi) << c.name;
        EXPECT_TRUE(EqualRect(&layout.outer, &c.outer))
            << c.name << ": " << layout.outer.left << "," << layout.outer.top << "," << layout.outer.right << ","
            << layout.outer.bottom;
    }
}

// Each edge is rounded by itself, halves away from zero, so units that share an edge still meet.
// At 144 dpi -5 becomes -8 and 595 becomes 893: 901 wide, not 600 * 1.5 = 900.
TEST(WindowLayout, UnitsAreScaledByTheirEdgesAndUnchangedAt96Dpi) {
    struct Case {
        RECT layout;
        int dpi;
        RECT scaled;
    } const cases[] = {
        {{-5, -1, 595, 299}, 96, {-5, -1, 595, 299}},
        {{-5, -1, 595, 299}, 144, {-8, -2, 893, 449}},
        {{850, 69, 950, 99}, 120, {1063, 86, 1188, 124}},
        {{850, 69, 950, 99}, 192, {1700, 138, 1900, 198}},
    };
    for (const Case& c : cases) {
        const RECT scaled = ScaleLayoutRect(c.layout, c.dpi);
        EXPECT_TRUE(EqualRect(&scaled, &c.scaled)) << c.dpi << " dpi: " << scaled.left << "," << scaled.top << ","
                                                   << scaled.right << "," << scaled.bottom;
    }
}

}  // namespace
