#!/usr/bin/env bash
# Runs a command under an X server of its own (Xvfb), for the OpenGL tests,
# and answers the command's exit status:
#   tools/with-test-x.sh ctest --preset ci -j 8
#
# The server picks its display itself (-displayfd): it takes the first
# display number whose lock file and sockets, the file in /tmp/.X11-unix and
# the abstract one that clients try first, are all free. So it never shares a
# display with another server on this machine, not even one of another root
# or mount namespace whose /tmp it does not see (a chroot shares the abstract
# sockets), and two runs started together never race for one number. The
# command starts once the server has written its display number, which it
# does when it takes connections; a server that does not start in time stops
# the run with a line saying why. -noreset: the server does not reset each
# time its last client leaves, which a run of many short test processes
# would make it do between two tests. Connections need the cookie of an
# authority file of the run's own.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi

WAIT_SECONDS=${SALVORIN_X_WAIT_SECONDS:-120}
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/salvorin-x.XXXXXX") || {
    echo "with-test-x: no temporary folder for the X server" >&2
    exit 1
}
# The server makes the sockets' folder /tmp/.X11-unix when there is none
# (a fresh machine); one it made goes with it, once empty (another server's
# socket keeps it).
socket_dir=/tmp/.X11-unix
socket_dir_was_there=
[ -d "$socket_dir" ] && socket_dir_was_there=1
server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
        server_pid=
    fi
    rm -rf "$run_dir"
    [ -z "$socket_dir_was_there" ] && rmdir "$socket_dir" 2>/dev/null
    return 0
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for tool in Xvfb xauth mcookie; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-test-x: $tool is not installed (tools/install-deps.sh installs it)" >&2
        exit 1
    fi
done

# The server reads every cookie of its authority file, whatever display it
# is filed under; the clients look theirs up by display, added below once
# the number is known.
export XAUTHORITY="$run_dir/Xauthority"
cookie=$(mcookie)
if ! xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>"$run_dir/xauth.log"; then
    echo "with-test-x: cannot write the X authority file: $(cat "$run_dir/xauth.log")" >&2
    exit 1
fi

mkfifo "$run_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$run_dir/display" >"$run_dir/server.log" 2>&1 &
server_pid=$!

display=
read -r -t "$WAIT_SECONDS" display <"$run_dir/display"
if [ -z "$display" ] || ! kill -0 "$server_pid" 2>/dev/null; then
    if kill -0 "$server_pid" 2>/dev/null; then
        echo "with-test-x: the X server (Xvfb) gave no display within ${WAIT_SECONDS} s" >&2
    else
        wait "$server_pid" 2>/dev/null
        echo "with-test-x: the X server (Xvfb) did not start (exit $?)" >&2
        server_pid=
    fi
    sed 's/^/with-test-x: Xvfb: /' "$run_dir/server.log" | tail -n 20 >&2
    exit 1
fi
if ! xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie" 2>"$run_dir/xauth.log"; then
    echo "with-test-x: cannot write the X authority file: $(cat "$run_dir/xauth.log")" >&2
    exit 1
fi
export DISPLAY=":$display"
echo "with-test-x: X server on display $DISPLAY (Xvfb, process $server_pid)" >&2

"$@"
status=$?
if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "with-test-x: the X server on $DISPLAY stopped during the run" >&2
    sed 's/^/with-test-x: Xvfb: /' "$run_dir/server.log" | tail -n 20 >&2
    [ $status -eq 0 ] && status=1
fi
exit $status
