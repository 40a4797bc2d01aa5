/*
 * One flag marks a running action; only the guard that set it clears it.
 */
#include "actions/work_guard.h"

namespace {
bool g_running = false;
}

bool IsActionRunning() { return g_running; }

ActionGuard::ActionGuard() : acquired_(!g_running) { g_running = true; }

ActionGuard::~ActionGuard() {
    if (acquired_) g_running = false;
}
