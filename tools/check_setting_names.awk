# Refuses setting names that are not in cmake/settings.list, naming the closest known one.
# Plain awk, so that make can run it before tools/setup.sh has installed anything.
#
#   awk -f check_setting_names.awk -v given="NAMES" -v near="NAMES" -v scope=make settings.list
#
# given: TOVELA_ names to check (make: from its command line and environment; cmake: its
#        cache). near: make's other command-line names, refused when one or two letters
#        from a setting's name (TOVLEA_VERSION, tovela_version).
# scope: make knows every name in the list; cmake only the "build" ones, and says where
#        the others belong.
# Prints one line per refused name and exits 1 when there is any.

BEGIN { FS = "|" }

/^[ \t]*#/ || !/[^ \t]/ { next }

{
    name = trim($1)
    use[name] = trim($2)
    order[++count] = name
}

END {
    refused = 0
    n = split(given, names, " ")
    for (i = 1; i <= n; i++) {
        name = names[i]
        if (name in use && (scope != "cmake" || use[name] == "build")) continue
        if (name in use) {
            print name ": " elsewhere(use[name])
        } else {
            print name ": no such setting; did you mean " closest(name) "?"
        }
        refused = 1
    }
    n = split(near, names, " ")
    for (i = 1; i <= n; i++) {
        name = names[i]
        if (name in use) continue
        suggestion = closest(name)
        if (distance(toupper(name), suggestion) <= 2) {
            print name ": no such setting; did you mean " suggestion "?"
            refused = 1
        }
    }
    exit refused
}

function elsewhere(kind) {
    if (kind == "sign") return "a setting of make release, not of the build: give it to make release"
    return "read by the scripts and tests from the environment, not a setting of the build"
}

function trim(text) {
    gsub(/^[ \t]+|[ \t]+$/, "", text)
    return text
}

# The known name nearest to NAME (letter case aside); the first in the list on a tie.
function closest(name,   best, best_distance, i, d) {
    best_distance = -1
    for (i = 1; i <= count; i++) {
        if (scope == "cmake" && use[order[i]] != "build") continue
        d = distance(toupper(name), order[i])
        if (best_distance < 0 || d < best_distance) {
            best = order[i]
            best_distance = d
        }
    }
    return best
}

# Edits between two names: letters put in, left out, changed, or two neighbours swapped.
function distance(a, b,   la, lb, i, j, d, cost, best) {
    la = length(a)
    lb = length(b)
    for (i = 0; i <= la; i++) d[i, 0] = i
    for (j = 0; j <= lb; j++) d[0, j] = j
    for (i = 1; i <= la; i++) {
        for (j = 1; j <= lb; j++) {
            cost = substr(a, i, 1) == substr(b, j, 1) ? 0 : 1
            best = d[i - 1, j] + 1
            if (d[i, j - 1] + 1 < best) best = d[i, j - 1] + 1
            if (d[i - 1, j - 1] + cost < best) best = d[i - 1, j - 1] + cost
            if (i > 1 && j > 1 && substr(a, i, 1) == substr(b, j - 1, 1) && substr(a, i - 1, 1) == substr(b, j, 1) &&
                d[i - 2, j - 2] + 1 < best)
                best = d[i - 2, j - 2] + 1
            d[i, j] = best
        }
    }
    return d[la, lb]
}
