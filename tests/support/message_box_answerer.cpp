#include "tests/support/message_box_answerer.h"

#include "platform/window_state.h"
#include "tests/support/ui_script.h"

#include <commctrl.h>
#include <shlobj.h>

#include <set>

namespace {

DialogAnswerer* g_current = nullptr;
struct Pending {
    HWND box;
    DWORD since;
};
std::vector<Pending> g_pending;  // activated boxes, looked at once they have their texts

bool HasTree(HWND box) { return FindWindowExW(box, nullptr, L"SysTreeView32", nullptr) != nullptr; }

// The text of the browser's selected tree item.
Text SelectedFolderName(HWND box) {
    const HWND tree = FindWindowExW(box, nullptr, L"SysTreeView32", nullptr);
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    wchar_t text[MAX_PATH] = L"";
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = MAX_PATH;
    if (item) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

// Selects `folder` in the browser; Wine sometimes ignores the first request while it is
// still filling the tree, so ask until the tree shows it.
void SelectInBrowser(HWND box, const Text& folder) {
    const Text leaf = folder.substr(folder.find_last_of(L'\\') + 1);
    for (int attempt = 0; attempt < 40; ++attempt) {
        SendMessageW(box, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        if (SelectedFolderName(box) == leaf) return;
        PumpPending();
        Sleep(25);
    }
}

}  // namespace

DialogAnswerer::DialogAnswerer() : previous_(g_current) {
    g_current = this;
    hook_.reset(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId()));
}

DialogAnswerer::~DialogAnswerer() {
    hook_.reset();
    g_current = previous_;
}

LRESULT CALLBACK DialogAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_current) {
        const HWND hwnd = reinterpret_cast<HWND>(wParam);
        if (ClassOf(hwnd) == L"#32770") {
            // Activation comes before the box has filled in its texts: look a moment later,
            // from the box's own message loop.
            g_pending.push_back({hwnd, GetTickCount()});
            SetTimer(nullptr, 0, 15, Inspect);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK DialogAnswerer::Inspect(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::vector<Pending> boxes;
    boxes.swap(g_pending);
    for (const Pending& pending : boxes) {
        // The folder browser fills its tree after it shows; give it time to settle.
        if (IsWindow(pending.box) && HasTree(pending.box) && GetTickCount() - pending.since < 300) {
            g_pending.push_back(pending);
            SetTimer(nullptr, 0, 50, Inspect);
            continue;
        }
        if (g_current && IsWindow(pending.box)) g_current->OnActivate(pending.box);
    }
}

void DialogAnswerer::OnActivate(HWND box) {
    static std::set<HWND> answered;  // a box is activated again after the answerer's own focus changes
    if (answered.contains(box) && IsWindow(box)) return;
    answered.insert(box);

    SeenBox seen;
    seen.title = WindowText(box);
    const HWND owner = GetWindow(box, GW_OWNER);
    seen.ownerWasEnabled = owner ? IsWindowEnabled(owner) != FALSE : true;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const Text cls = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (cls == L"SysTreeView32") seen.isFolderBrowser = true;
        if (cls == L"Button") seen.buttons.push_back(GetDlgCtrlID(child));
        if (cls == L"Static") {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                seen.hasIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0 || seen.hasIcon;
            } else if (const Text text = WindowText(child); text.size() > seen.text.size()) {
                seen.text = text;
            }
        }
    }
    seen_.push_back(seen);

    if (answers_.empty()) return;  // left open: the test will fail on its own timeout
    Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.whileOpen) answer.whileOpen(box);
    switch (answer.kind) {
        case Answer::BrowseTo:
            SelectInBrowser(box, answer.folder);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        case Answer::CancelBrowser:
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            break;
        case Answer::Button:
            PostMessageW(box, WM_COMMAND, answer.button, 0);
            break;
    }
}
