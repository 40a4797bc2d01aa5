#pragma once
// Resource numbers of what the build embeds in the installer.
#define IDR_WINDOW_ICON 101
#define IDR_START_BACKGROUND 201
#define IDR_DIALOG_BANNER 202
#define IDR_LAUNCHER_PAYLOAD 301
