#pragma once
// Answers the message boxes and folder browsers that the code under test opens on this
// thread, the way a player would, and records what each one showed.
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/text.h"

struct SeenBox {
    Text title;
    Text text;
    bool hasIcon = false;
    std::vector<int> buttons;  // IDOK, IDYES, IDNO, ... present in the box
    bool isFolderBrowser = false;
    bool ownerWasEnabled = true;
};

struct Answer {
    enum Kind { Button, BrowseTo, CancelBrowser } kind = Button;
    int button = IDOK;
    Text folder;
    // Runs while the box is open, before it is answered (e.g. to look at the windows).
    void (*whileOpen)(HWND box) = nullptr;
};

class DialogAnswerer {
public:
    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    void Then(Answer answer) { answers_.push_back(std::move(answer)); }
    void ThenPress(int button) { Then({Answer::Button, button}); }
    void ThenBrowseTo(const Text& folder) { Then({Answer::BrowseTo, IDOK, folder}); }
    void ThenCancelBrowser() { Then({Answer::CancelBrowser, IDCANCEL}); }

    [[nodiscard]] const std::vector<SeenBox>& seen() const { return seen_; }
    [[nodiscard]] size_t unanswered() const { return answers_.size(); }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Inspect(HWND, UINT, UINT_PTR timer, DWORD);
    void OnActivate(HWND box);

    UniqueHook hook_;
    std::deque<Answer> answers_;
    std::vector<SeenBox> seen_;
    DialogAnswerer* previous_ = nullptr;
};
