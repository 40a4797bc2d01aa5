#pragma once
// The path rules live in platform/path_rules.h, which the walk, the install and the
// actions share; this name stays for the walk's own files.
#include "platform/path_rules.h"
