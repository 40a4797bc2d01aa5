#pragma once
// Runs test steps one after another from whatever message loop the code under test is
// pumping (a modal dialog's, a message box's, a wait's), through a thread timer.
#include <windows.h>

#include <functional>

#include "platform/text.h"

struct Step {
    template <typename Action>
    Step(Action action) : run([action]() mutable { action(); return true; }) {}  // NOLINT: steps read as lambdas
    static Step Until(std::function<bool()> condition) { return Step(std::move(condition), 0); }
    std::function<bool()> run;  // false: not yet, try again at the next tick

private:
    Step(std::function<bool()> condition, int) : run(std::move(condition)) {}
};

void QueueSteps(std::initializer_list<Step> steps, unsigned intervalMs = 20);
// Drops the steps not run yet (the loop they were meant for has ended).
void ClearSteps();
// Dispatches every message already waiting on this thread.
void PumpPending();
// Pumps messages until `done` is true or the time runs out; false on time-out.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 5000);

// A window's class name; it may belong to another process.
Text ClassOf(HWND hwnd);
