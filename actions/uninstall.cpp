#include "actions/uninstall.h"

void UninstallPatch(const DialogUnits&) {}
