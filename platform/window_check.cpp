/*
 * Reports the first rule a window table breaks, testing the window's own fields and then, unit by
 * unit, the id followed by what CheckUnit demands of that kind.
 */
#include "platform/window_check.h"

#include <set>

namespace {

Text Named(const UnitDef& unit) { return Text(L"“") + unit.name + L"”"; }

Text CheckUnit(const UnitDef& unit) {
    const bool visual = unit.kind != UnitKind::ZipComponent;
    if (visual && (unit.width <= 0 || unit.height <= 0)) return Named(unit) + L" 的大小无效";
    if (unit.clicked && unit.kind != UnitKind::PushButton) return Named(unit) + L" 不是按钮，不能绑定单击事件";
    if (!unit.events.empty() && unit.kind != UnitKind::ZipComponent) return Named(unit) + L" 没有可绑定的事件";
    for (const UnitEventBinding& binding : unit.events) {
        if (binding.event != 1) return Named(unit) + L" 没有这个事件";
        // The two negations are equal when both are set or both are missing, and either case is
        // refused.
        if (!binding.handler == !binding.query) return Named(unit) + L" 的事件需要恰好一个处理程序";
    }
    // Refuses a picture box without a picture as well as a picture on another kind.
    if ((unit.pictureResource != 0) != (unit.kind == UnitKind::PictureBox)) return Named(unit) + L" 的图片设置无效";
    if (!unit.caption) return Named(unit) + L" 缺少标题";
    return L"";
}

}  // namespace

Text CheckWindowDef(const WindowDef& window) {
    if (window.id == 0 || window.selfUnit == 0) return L"窗口缺少标识";
    if (window.outerWidth <= 0 || window.outerHeight <= 0) return L"窗口大小无效";
    if (!window.title) return L"窗口缺少标题";
    std::set<UnitId> ids{window.selfUnit};
    for (const UnitDef& unit : window.units) {
        // The set starts with the window's own id, so a unit reusing that counts as a duplicate.
        if (unit.id == 0 || !ids.insert(unit.id).second) return Named(unit) + L" 的标识重复或为零";
        if (Text problem = CheckUnit(unit); !problem.empty()) return problem;
    }
    return L"";
}
