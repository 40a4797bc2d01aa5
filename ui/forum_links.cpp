#include "ui/forum_links.h"

#include "build_settings.h"

namespace {
constexpr wchar_t kBoardName[] = L"岚舟汉化组";
}

Text BoardLink() {
    // The forum reads its query in GBK, whatever the player's system language.
    std::string gbk;
    static_cast<void>(EncodeCodePage(kBoardName, kCodePageGbk, gbk));  // a fixed name with a GBK form
    return Text(L"https://") + TOVELA_FORUM_HOST + L"/f?kw=" + FromUtf8(PercentEncode(gbk));
}

Text ReleaseThreadLink() { return Text(L"https://") + TOVELA_FORUM_HOST + L"/p/" + TOVELA_RELEASE_THREAD; }
