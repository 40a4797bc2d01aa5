# Sourced by the build tests: runs make in the repository as the team would, with this
# test's own build, dist and release folders, and none of the settings or make flags of
# the make that runs the tests.
# Needs: $repo, $build, $dist, $release, $deps (team_tree sets all but $repo and $deps).

# The test's own tree, emptied: WORK_DIR as $work, with the build, dist and release folders
# team_make gives make, and $log for make's output.
team_tree() {  # WORK_DIR
    work=$(realpath -m "$1")
    rm -rf "$work"
    mkdir -p "$work"
    build="$work/build"
    dist="$work/dist"
    release="$work/release"
    log="$work/make.log"
}

team_make() {
    # shellcheck disable=SC2046
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS $(env | sed -n 's/^\(TOVELA_[A-Z_]*\)=.*/-u \1/p') \
        make -C "$repo" --no-print-directory BUILD="$build" DIST="$dist" RELEASE="$release" TOVELA_DEPS_DIR="$deps" "$@"
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
