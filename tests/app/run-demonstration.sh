#!/usr/bin/env bash
# The README's run command without a display, end to end on this build: what
# scripts/run runs after its set-up and build (scripts/demo), as one test.
#   run-demonstration.sh <source folder> <build folder> <output folder>
# Passes when the demonstration exits 0, leaves the thumbnails and a screenshot
# of the main window, and no process it started (the tool, its virtual display)
# is still running when it returns.
#
# The tool allows one running copy per machine, through a lock in /var/tmp; so
# that copies of the tool elsewhere on the machine (other test runs) neither
# stop this one nor are stopped by it, the test runs in a mount namespace with
# a /var/tmp of its own.
set -euo pipefail

if [ "${THUMBGEN_DEMONSTRATION_TEST:-}" = "" ]; then
    user_namespace=()
    [ "$(id -u)" = 0 ] || user_namespace=(--map-root-user)
    # Every process the demonstration starts inherits this mark; see below.
    export THUMBGEN_DEMONSTRATION_TEST="$$-$RANDOM$RANDOM"
    exec unshare "${user_namespace[@]}" --mount "$0" "$@"
fi

mount -t tmpfs tmpfs /var/tmp

source_dir=$1
build_dir=$2
out=$3
failures=0
failed() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

status=0
"$source_dir/scripts/demo" "$build_dir" "$out" || status=$?
[ "$status" = 0 ] || failed "the demonstration exited with status $status"

# Processes still carrying this test's mark, other than this shell, were left
# behind by the demonstration.
left=()
for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; then
        continue
    fi
    if { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qx "THUMBGEN_DEMONSTRATION_TEST=$THUMBGEN_DEMONSTRATION_TEST"; then
        { read -r stat <"$entry/stat"; } 2>/dev/null || continue
        state=${stat##*) }
        [ "${state:0:1}" = Z ] || left+=("$pid")
    fi
done
for pid in "${left[@]}"; do
    failed "process $pid was left running: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    kill -KILL "$pid" 2>/dev/null || true
done

# Each screenshot is a PNG of a window's client area: the main window (1100 by
# 600) during and after the run, and the run's results (940 by 600).
check_screenshot() {
    local screenshot=$1 expected=$2
    if [ -s "$screenshot" ]; then
        read -r -a header <<<"$(od -An -v -tu1 -N24 "$screenshot" | tr '\n' ' ')"
        width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
        height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
        [ "${header[1]} ${header[2]} ${header[3]}" = "80 78 71" ] || failed "$screenshot is not a PNG image"
        [ "$width x $height" = "$expected" ] || failed "$screenshot is $width x $height, not $expected"
    else
        failed "no screenshot at $screenshot"
    fi
}
check_screenshot "$out/main-window.png" "1100 x 600"
check_screenshot "$out/main-window-during-run.png" "1100 x 600"
check_screenshot "$out/run-results.png" "940 x 600"
# The whole screen during the run, with the editors side by side.
[ "$(od -An -tu1 -j1 -N3 "$out/screen-during-run.png" 2>/dev/null | tr -s ' ')" = " 80 78 71" ] \
    || failed "no screenshot of the screen during the run"

# Five of the example favorites can get a thumbnail (Sunset, Ocean, VST2, Beta
# and Gamma); each must be a JPEG file named by its favorite's "image".
host="$out/home/.config/Kivrel/Host"
favorites=$(cat "$host/FXFavorites.xml" "$host/InstFavorites.xml" 2>/dev/null | tr '\r\n' '  ' | grep -o '<kvrpreset [^>]*>' || true)
thumbnails=0
for name in Sunset Ocean VST2 Beta Gamma; do
    image=$(sed -n "s/.* name=\"$name\" .*[[:space:]]image=\"\([^\"]*\)\".*/\1/p" <<<"$favorites")
    if [ -z "$image" ]; then
        failed "the favorite $name names no thumbnail"
    elif [ "$(od -An -tx1 -N3 "$image" 2>/dev/null | tr -d ' ')" != ffd8ff ]; then
        failed "the thumbnail of $name ($image) is not a JPEG file"
    else
        thumbnails=$((thumbnails + 1))
    fi
done

echo "Demonstration exit status $status; $thumbnails of 5 thumbnails; ${#left[@]} processes left behind"
[ "$failures" = 0 ]
