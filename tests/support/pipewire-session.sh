# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that run JACK clients under PipeWire, after
# wait-for.sh. A private headless PipeWire with WirePlumber, on a session bus
# of its own, as the current user; its sockets, settings and state all lie in
# one folder. A null sink that keeps time by a timer drives the graph (no
# sound card needed); a virtual microphone stands beside it.
#
#   pw_session_start DIR [QUANTUM]  starts it all in DIR (made anew), at
#       48 kHz with QUANTUM frames a cycle (default 1024), and waits for the
#       JACK ports. Returns 1 where PipeWire cannot start here, 2 where it
#       started but its JACK side does not work; $pw_session_why says why.
#       Call it from the script's own shell, not from a subshell: the
#       daemons end with the shell that started them.
#   $pw_jack COMMAND...  runs a JACK client on it, through PipeWire's libjack
#   pw_session_kill [SIGNAL]  kills PipeWire and WirePlumber (default KILL,
#                        as in a crash), frozen or not
#   pw_session_freeze    stops them (SIGSTOP); pw_session_continue goes on
#   pw_session_restart   starts them again after pw_session_kill
#   pw_session_stop      ends all it started; for the script's EXIT trap
#
# The sink's JACK ports are pulmetra-sink:playback_FL and _FR, the
# microphone's pulmetra-mic:input_MONO (what it hears) and
# pulmetra-mic:capture_MONO.

pw_session_dir=""
pw_session_quantum=1024
pw_session_why=""
pw_session_bus=""
pw_session_pipewire=""
pw_session_wireplumber=""

# The daemons die with this shell, however it ends (a test timed out is
# killed), and so never outlive the test.
pw_session_spawn() {
    pw_log=$1
    shift
    setpriv --pdeathsig KILL -- "$@" >>"$pw_log" 2>&1 &
}

# A command, not a function, so that "$pw_jack CLIENT &" leaves the
# client's own pid in $!. The client dies with its shell too; a server name
# of jackd2's would name a PipeWire remote instead.
pw_jack="setpriv --pdeathsig KILL -- env -u JACK_DEFAULT_SERVER pw-jack --"

# pw_session_ports: the JACK ports, once both nodes have them.
pw_session_ports() {
    pw_ports=$($pw_jack jack_lsp 2>/dev/null) &&
        echo "$pw_ports" | grep -qx 'pulmetra-sink:playback_FL' &&
        echo "$pw_ports" | grep -qx 'pulmetra-mic:capture_MONO'
}

# pw_session_quantum_is FRAMES: whether a JACK client's cycle is that long.
pw_session_quantum_is() {
    [ "$($pw_jack jack_bufsize 2>/dev/null | grep -o '[0-9][0-9]*' | head -n 1)" = "$1" ]
}

# pw_session_quantum_set: forces the rate and quantum, which live in
# PipeWire's memory only, and waits until a JACK client sees them.
pw_session_quantum_set() {
    pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null 2>&1 &&
        pw-metadata -n settings 0 clock.force-quantum "$pw_session_quantum" >/dev/null 2>&1 &&
        wait_for 10 pw_session_quantum_is "$pw_session_quantum"
}

# pw_session_daemons: PipeWire, then WirePlumber, then the ports.
pw_session_daemons() {
    pw_session_spawn "$pw_session_dir/pipewire.log" pipewire
    pw_session_pipewire=$!
    if ! wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0"; then
        pw_session_why="pipewire did not start: $(tail -n 3 "$pw_session_dir/pipewire.log" | tr '\n' ' ')"
        return 1
    fi
    pw_session_spawn "$pw_session_dir/wireplumber.log" wireplumber
    pw_session_wireplumber=$!
    if ! wait_for 20 pw_session_ports; then
        pw_session_why="no JACK ports under PipeWire: $(tail -n 3 "$pw_session_dir/wireplumber.log" | tr '\n' ' ')"
        return 2
    fi
    if ! pw_session_quantum_set; then
        pw_session_why="PipeWire did not take the quantum $pw_session_quantum"
        return 2
    fi
}

pw_session_start() {
    pw_session_dir=$1
    pw_session_quantum=${2:-1024}
    for pw_tool in pipewire wireplumber pw-jack pw-metadata jack_lsp jack_bufsize dbus-daemon setpriv; do
        command -v "$pw_tool" >/dev/null 2>&1 || {
            pw_session_why="$pw_tool is not installed (scripts/setup installs pipewire, pipewire-jack, wireplumber, jackd2 and dbus-daemon)"
            return 1
        }
    done
    rm -rf "$pw_session_dir"
    mkdir -p "$pw_session_dir/config/pipewire/pipewire.conf.d" "$pw_session_dir/state" \
        "$pw_session_dir/data"
    # Sockets and the bus's address need it whole.
    pw_session_dir=$(cd "$pw_session_dir" && pwd)
    mkdir -m 700 "$pw_session_dir/runtime"
    XDG_RUNTIME_DIR=$pw_session_dir/runtime
    XDG_CONFIG_HOME=$pw_session_dir/config
    # WirePlumber keeps the user's choices there.
    XDG_STATE_HOME=$pw_session_dir/state
    XDG_DATA_HOME=$pw_session_dir/data
    export XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME
    # Nothing of the user's own session: no other PipeWire, no X bell.
    unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME \
        PIPEWIRE_QUANTUM PIPEWIRE_LATENCY DISPLAY WAYLAND_DISPLAY

    # The sink drives: a timer keeps its clock, which gives JACK clients
    # their frame times (a test source that drives leaves them at 0). It
    # outranks the dummy driver, and never suspends, for the JACK clients
    # that no link ties to it.
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/pulmetra-test.conf" <<'EOF'
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = pulmetra-sink
            node.description = pulmetra-sink
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            audio.rate       = 48000
            node.driver      = true
            priority.driver  = 30000
            node.pause-on-idle = false
            session.suspend-timeout-seconds = 0
            object.linger    = true
        }
    }
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = pulmetra-mic
            node.description = pulmetra-mic
            media.class      = Audio/Source/Virtual
            audio.position   = [ MONO ]
            audio.rate       = 48000
            node.pause-on-idle = false
            session.suspend-timeout-seconds = 0
            object.linger    = true
        }
    }
]
EOF

    pw_session_spawn "$pw_session_dir/dbus.log" dbus-daemon --session --nofork --print-address \
        --address="unix:path=$XDG_RUNTIME_DIR/bus"
    pw_session_bus=$!
    if ! wait_for 10 test -S "$XDG_RUNTIME_DIR/bus"; then
        pw_session_why="no session bus: $(tail -n 3 "$pw_session_dir/dbus.log" | tr '\n' ' ')"
        return 1
    fi
    DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    export DBUS_SESSION_BUS_ADDRESS
    pw_session_daemons
}

# pw_session_end PID...: asks the processes to end, stopped or not; after
# 5 s, kills what is left.
pw_session_end() {
    pw_left=""
    for pw_pid in "$@"; do
        [ -n "$pw_pid" ] || continue
        kill -CONT "$pw_pid" 2>/dev/null
        kill "$pw_pid" 2>/dev/null && pw_left="$pw_left $pw_pid"
    done
    for _ in $(seq 50); do
        pw_running=""
        for pw_pid in $pw_left; do
            kill -0 "$pw_pid" 2>/dev/null && pw_running="$pw_running $pw_pid"
        done
        pw_left=$pw_running
        [ -n "$pw_left" ] || break
        sleep 0.1
    done
    for pw_pid in $pw_left; do
        kill -9 "$pw_pid" 2>/dev/null
    done
    for pw_pid in "$@"; do
        [ -n "$pw_pid" ] && wait "$pw_pid" 2>/dev/null
    done
    return 0
}

pw_session_kill() {
    for pw_pid in "$pw_session_wireplumber" "$pw_session_pipewire"; do
        [ -n "$pw_pid" ] || continue
        kill "-${1:-KILL}" "$pw_pid" 2>/dev/null
        kill -CONT "$pw_pid" 2>/dev/null
        wait "$pw_pid" 2>/dev/null
    done
    pw_session_wireplumber=""
    pw_session_pipewire=""
    # A socket that a killed PipeWire left would pass for the next one's.
    rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock"
}

pw_session_freeze() {
    for pw_pid in "$pw_session_pipewire" "$pw_session_wireplumber"; do
        [ -n "$pw_pid" ] && kill -STOP "$pw_pid"
    done
}

pw_session_continue() {
    for pw_pid in "$pw_session_pipewire" "$pw_session_wireplumber"; do
        [ -n "$pw_pid" ] && kill -CONT "$pw_pid"
    done
}

pw_session_restart() {
    pw_session_daemons
}

pw_session_stop() {
    [ -n "$pw_session_dir" ] || return 0
    pw_session_end "$pw_session_wireplumber"
    pw_session_end "$pw_session_pipewire"
    pw_session_end "$pw_session_bus"
    pw_session_wireplumber=""
    pw_session_pipewire=""
    pw_session_bus=""
}
