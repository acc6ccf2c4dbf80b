#!/usr/bin/env bash
# Runs one test command apart from every other test:
#   tests/run-isolated.sh <command> [arguments...]
# - on an X display of its own (Xvfb, 1600x1000 at 24 bits, the screen the
#   tests expect), so that no test sees another test's windows;
# - with a /var/tmp of its own, where the tool keeps its single-instance lock,
#   so that the tool started by one test never hands over to another's;
# - in process and mount namespaces of their own, so that when the command
#   ends every process it left behind (a worker, a plugin's helper) ends too
#   and cannot reach into the next test;
# - in an IPC namespace of its own, so that the shared memory that X clients
#   killed by a test never released (JUCE marks an image's segment for removal
#   only when the image is deleted) goes with the test instead of filling the
#   machine's table of segments, where a full table makes every later test's
#   JUCE fall back from shared memory and leak its probe image.
# The namespaces need root (CTest runs as root in continuous integration and on
# the development machines); without them the command still gets its display.
set -euo pipefail

if [ -z "${THUMBGEN_ISOLATED:-}" ] && [ "$(id -u)" -eq 0 ] \
    && unshare --mount --pid --ipc --fork --kill-child --mount-proc true 2>/dev/null; then
    export THUMBGEN_ISOLATED=namespaces
    exec unshare --mount --pid --ipc --fork --kill-child --mount-proc "$0" "$@"
fi

if [ "${THUMBGEN_ISOLATED:-}" = namespaces ]; then
    mount --make-rprivate /
    mount -t tmpfs tmpfs /var/tmp
fi

# The server picks a free display number and writes it to the pipe.
display_pipe=$(mktemp -u)
mkfifo "$display_pipe"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -noreset -nolisten tcp 3>"$display_pipe" 2>/dev/null &
server=$!
read -r display_number <"$display_pipe"
rm -f "$display_pipe"

status=0
DISPLAY=":$display_number" XAUTHORITY= "$@" || status=$?

kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit "$status"
