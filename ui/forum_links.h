#pragma once
// The translation group's pages on its forum.
#include "platform/text.h"

Text BoardLink();          // the group's board: /f?kw=<board name as GBK, percent-encoded>
Text ReleaseThreadLink();  // the release thread: /p/<number>
