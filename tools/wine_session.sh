# Sourced by the scripts that run Windows programs: starts an Xvfb screen of 1920 x 1080
# on a free display number and a persistent Wine server on a prefix inside the build
# tree, and stops both when the calling script exits, however it exits.
# Needs: $build (the build folder). Leaves: DISPLAY, WINEPREFIX, WINEDEBUG exported.

wine_session_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}

wine_session_start() {
    if [ -z "${TOVELA_USE_DISPLAY:-}" ]; then
        n=90
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        tries=0
        while [ ! -e "/tmp/.X11-unix/X$n" ]; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ]; then echo "wine-session: Xvfb did not start" >&2; return 1; fi
            sleep 0.1
        done
    fi
    trap wine_session_stop EXIT
    trap 'exit 130' INT TERM
    export WINEPREFIX="$build/${prefix_name:-wine-prefix}" WINEDEBUG=-all WINEARCH=win32
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    # The prefix is made once (with a display, so the server reports the real screen).
    if [ ! -f "$WINEPREFIX/.tovela-ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.tovela-ready"
    fi
    wineserver -p
    # Set on every start: Wine rewrites its default font links some time after creating a
    # prefix, which would undo settings made only once.
    wine_session_settings
}

wine_session_settings() {
    # Wine links the prefix's Desktop to the Unix home folder, which every test session on
    # the machine would share; shortcuts the tests make go to a desktop of this prefix only.
    desktop="$WINEPREFIX/drive_c/users/$(id -un)/Desktop"
    if [ -L "$desktop" ]; then rm -f "$desktop" && mkdir -p "$desktop"; fi
    # With no window manager on the screen, a managed window waits two seconds for one
    # each time it is hidden; unmanaged windows do not.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # Windows links its Western UI fonts to CJK ones out of the box, so Chinese text shows
    # on an English system too; give Wine's the same links to the installed CJK font.
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
    done
}
