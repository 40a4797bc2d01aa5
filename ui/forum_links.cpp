#include "ui/forum_links.h"

#include "build_settings.h"

Text BoardLink() {
    // The forum reads its query in GBK, whatever the player's system language.
    std::string gbk;
    // The build refuses a board name without a GBK form.
    static_cast<void>(EncodeCodePage(TOVELA_BOARD_NAME, kCodePageGbk, gbk));
    return Text(L"https://") + TOVELA_FORUM_HOST + L"/f?kw=" + FromUtf8(PercentEncode(gbk));
}

Text ReleaseThreadLink() { return Text(L"https://") + TOVELA_FORUM_HOST + L"/p/" + TOVELA_RELEASE_THREAD; }
