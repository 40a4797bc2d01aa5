#include "actions/install.h"

void InstallPatch(const DialogUnits&) {}
