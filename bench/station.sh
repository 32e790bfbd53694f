# Shared by the web benchmarks (sourced): a station started headless from a fresh installation
# and the wrk figure for one address. The caller sets repo, build, here and work, and calls
# stop_station from its EXIT trap.
station_pid=""

free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }

# start_station PORT [make-installation options...]: installs into $work/station and waits
# until it runs.
start_station() {
    local port=$1 assets="$build/assets"
    shift
    [ -d "$assets" ] || assets="$repo/build/assets"
    "$repo/tools/make-installation" "$work/station" --station --port "$port" --assets "$assets" \
        "$@" >/dev/null
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$build/sandpiper" --profile "$work/station/sandpiper.ini" --headless \
        >"$work/station.log" 2>&1 &
    station_pid=$!
    for _ in $(seq 100); do grep -q "Station running" "$work/station.log" && break; sleep 0.1; done
    grep -q "Station running" "$work/station.log" || { cat "$work/station.log"; exit 1; }
}

stop_station() {
    [ -n "$station_pid" ] && kill "$station_pid" 2>/dev/null && wait "$station_pid" 2>/dev/null || true
}

# rps PORT [PATH]: requests per second over HTTP/1.0 with 50 connections for $duration seconds.
rps() {
    BENCH_PATH="${2:-/index.htm}" wrk -t2 -c50 -d"${duration}s" -s "$here/http10.lua" "http://127.0.0.1:$1/" |
        awk '/Requests\/sec/ {print $2}'
}
