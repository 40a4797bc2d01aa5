# Sourced by the scripts that run Windows programs: gives the calling script a Wine
# session of its own, so that sessions run side by side: an Xvfb screen on a display
# number the X server picks itself, a Wine prefix copied from a template made once per
# build tree and locale, and a persistent Wine server on it. Both stop when the calling
# script exits, however it exits.
# Needs: $build (the build folder). Optional: $prefix_name (the prefix's folder under
# $build, default wine-prefix), $screen_size (default 1920x1080), TOVELA_USE_DISPLAY
# (use $DISPLAY instead of a screen of our own).
# Leaves: DISPLAY, WINEPREFIX, WINEDEBUG exported.

wine_session_stop() {
    # The server and the screen may have ended already (a test that killed its server, an
    # Xvfb that never started): only what still runs is stopped, and that is no failure.
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        if ! wineserver -k >/dev/null 2>&1; then :; fi
    fi
    if [ -n "${xvfb_pid:-}" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid"
        if ! wait "$xvfb_pid" 2>/dev/null; then :; fi  # it ends by the signal just sent
    fi
    if [ -n "${wine_session_scratch:-}" ]; then rm -rf "$wine_session_scratch"; fi
    # Folders the caller no longer needs once the server is gone (a test's prefix).
    if [ -n "${wine_session_discard:-}" ]; then rm -rf "$wine_session_discard"; fi
}

wine_session_environment() {
    export WINEDEBUG=-all WINEARCH=win32
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
}

# The template prefix: wineboot costs about ten seconds, a copy well under one. Made
# once, under a lock, by whichever session needs it first. One per locale: Wine sets a
# prefix up for the language it is made under (its fonts' links and replacements among
# it), and a prefix made under one shows boxes for Chinese text under some others.
wine_template_ready() {
    locale_name=$(printf '%s' "${LC_ALL:-${LANG:-C}}" | tr -c 'A-Za-z0-9._-' '_')
    template="$build/wine-template-$locale_name"
    mkdir -p "$build"
    (
        flock 9
        if [ ! -f "$template/.tovela-ready" ]; then
            rm -rf "$template"
            WINEPREFIX="$template"
            export WINEPREFIX
            wine_session_environment
            # No screen is needed to make a prefix: the screen is the server's, and every
            # session starts a server of its own.
            if ! DISPLAY='' wineboot -i >"$template.log" 2>&1; then
                cat "$template.log" >&2
                echo "wine-session: making the Wine prefix $template failed" >&2
                exit 1
            fi
            wineserver -w
            touch "$template/.tovela-ready"
        fi
    ) 9>"$template.lock" || return 1
}

# Copies the template: the Windows folder (hundreds of MiB of system files that nothing
# writes to) as hard links, everything else (the registry, the users' folders) as copies.
wine_prefix_from_template() {  # DESTINATION
    rm -rf "$1"
    mkdir -p "$1/drive_c"
    for entry in "$template"/* "$template"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        case "${entry##*/}" in drive_c) continue ;; esac
        cp -a "$entry" "$1/"
    done
    for entry in "$template"/drive_c/*; do
        case "${entry##*/}" in
        windows) cp -al "$entry" "$1/drive_c/" ;;
        *) cp -a "$entry" "$1/drive_c/" ;;
        esac
    done
}

wine_screen_start() {
    # -displayfd: the server takes a free display number and says which once it listens,
    # so that sessions started together neither collide nor wait on a guess.
    # Read through a pipe: the read ends when the number comes, or when Xvfb ends without one.
    ready="$wine_session_scratch/display"
    mkfifo "$ready"
    Xvfb -displayfd 3 -screen 0 "${screen_size:-1920x1080}x24" -nolisten tcp 3>"$ready" \
        >"$wine_session_scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=""
    read -r display <"$ready" || :
    case "$display" in
    "" | *[!0-9]*)
        cat "$wine_session_scratch/xvfb.log" >&2
        echo "wine-session: Xvfb did not start" >&2
        return 1
        ;;
    esac
    export DISPLAY=":$display"
}

wine_session_start() {
    trap wine_session_stop EXIT
    trap 'exit 130' INT TERM
    wine_session_scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovela-session.XXXXXX")
    if [ -z "${TOVELA_USE_DISPLAY:-}" ]; then wine_screen_start; fi
    wine_template_ready
    wine_session_environment
    export WINEPREFIX="$build/${prefix_name:-wine-prefix}"
    wine_prefix_from_template "$WINEPREFIX"
    wineserver -p
    wine_session_settings
}

# The settings each session needs in its prefix, in one registry import (one Wine process
# rather than one per value). Made on every start: Wine rewrites its default font links
# some time after creating a prefix, which would undo settings made only once.
wine_session_settings() {
    # Wine links the prefix's Desktop to the Unix home folder, which every test session on
    # the machine would share; shortcuts the tests make go to a desktop of this prefix only.
    desktop="$WINEPREFIX/drive_c/users/$(id -un)/Desktop"
    if [ -L "$desktop" ]; then rm -f "$desktop" && mkdir -p "$desktop"; fi
    settings="$WINEPREFIX/tovela-session.reg"
    # Windows links its Western UI fonts to CJK ones out of the box, so Chinese text shows
    # on an English system too; give Wine's the same links to the installed CJK font.
    # A REGEDIT4 file's multi-string holds ANSI bytes: the ASCII names, each ended by a NUL.
    link=$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei\0\0' | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//')
    {
        printf '%s\n' 'REGEDIT4'
        printf '\n'
        # With no window manager on the screen, a managed window waits two seconds for one
        # each time it is hidden; unmanaged windows do not.
        printf '%s\n' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]'
        printf '%s\n' '"Managed"="N"'
        printf '\n'
        printf '%s\n' '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
        for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
            printf '"%s"=hex(7):%s\n' "$face" "$link"
        done
    } >"$settings"
    if ! wine reg import "$(winepath -w "$settings")" >"$settings.log" 2>&1; then
        cat "$settings.log" >&2
        echo "wine-session: importing the session's settings into $WINEPREFIX failed" >&2
        return 1
    fi
}
