#!/bin/sh
# The address space the web view's engine needs to start: the start-up floor (the same web view
# with a static page) under limits on its address space (`ulimit -v`, in KiB), each for a few
# seconds. A line per limit: whether the program and its page's process were still up.
#   DISPLAY=:1 bench/address_space.sh build/qv-startup-floor [limit …]
floor="$1"
shift
[ $# -gt 0 ] || set -- 4000000 5500000 5900000 6000000 6100000 6291456 8000000
for limit in "$@"; do
  (
    ulimit -v "$limit"
    "$floor" >/dev/null 2>&1 &
    pid=$!
    sleep 8
    web=$(ps -o comm= --ppid "$pid" | grep -c WebKitWebProces)
    if kill -0 "$pid" 2>/dev/null; then state=up; else state=ended; fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "limit $limit KiB: program $state, page processes $web"
  )
done
