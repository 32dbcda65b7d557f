#!/usr/bin/env bash
# scripts/demo on a shared machine, with the programs of this build:
#   demo_test.sh <source folder> <program folder>
# - a simulator port, X display or VNC port that somebody else holds stops the demo before it
#   shows anything, with a message naming the knob to change, and leaves nothing running;
# - on a private display the VNC server asks for a password (no "None" security type) and
#   listens on 127.0.0.1 only;
# - a TERM to the script ends it at once with the window, the simulator and the X server.
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-demo-test.XXXXXX")
blockers=()
cleanup() {
  for p in "${blockers[@]}" "${demo_pid:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
bad() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The demo writes its location into its program folder: a copy of this build's.
cp -r "$2" "$work/bin"
rm -f "$work/bin/TarvexApp.cfg"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
demo_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME
          HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
          TMPDIR="$work" TARVEX_DEMO_BIN="$work/bin")

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local p
  while :; do
    # Below the ephemeral range, and on no socket at all (a connection's end too blocks a bind).
    p=$((10000 + RANDOM % 22000))
    [ -z "$(ss -Htan "sport = :$p")" ] && ! listening "$p" && { echo "$p"; return; }
  done
}
free_display() {
  local i n start=$((RANDOM % 400))
  for i in $(seq 0 399); do
    n=$((100 + (start + i) % 400))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
  done
  echo "no free X display between :100 and :499" >&2
  exit 1
}
# Somebody else's server on a port: a simulator of its own.
taken_port() {  # taken_port VARIABLE: the port of a new blocker
  local out=$work/blocker-${#blockers[@]}.out p=
  "$work/bin/tarvex-sim" --demo --port 0 >"$out" 2>&1 &
  blockers+=($!)
  for _ in $(seq 100); do
    p=$(sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out")
    [ -n "$p" ] && break
    sleep 0.1
  done
  [ -n "$p" ] || { echo "the blocking simulator did not start: $(cat "$out")" >&2; exit 1; }
  printf -v "$1" '%s' "$p"
}

# ---- something taken: the demo stops and names the knob ----------------------------------
taken_port sim_taken
taken_port vnc_taken
display_taken=$(free_display)
Xvfb ":$display_taken" -screen 0 320x200x24 -nolisten tcp >/dev/null 2>&1 &
blockers+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display_taken" ] && break; sleep 0.1; done

# knob | demo settings | text of the message
cases=(
  "TARVEX_DEMO_PORT|TARVEX_DEMO_PORT=$sim_taken|another program holds the port"
  "TARVEX_DEMO_DISPLAY|TARVEX_DEMO_PORT=$(free_port) TARVEX_DEMO_DISPLAY=$display_taken|X display :$display_taken is taken"
  "TARVEX_DEMO_VNC_PORT|TARVEX_DEMO_PORT=$(free_port) TARVEX_DEMO_DISPLAY=$(free_display) TARVEX_DEMO_VNC_PORT=$vnc_taken|127.0.0.1:$vnc_taken is taken"
)
for c in "${cases[@]}"; do
  IFS='|' read -r knob settings text <<<"$c"
  status=0
  # shellcheck disable=SC2086
  "${demo_env[@]}" $settings timeout 60 bash "$src/scripts/demo" >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 1 ] || bad "$knob taken: exit $status, not 1 ($(cat "$work/err"))"
  grep -qF "$text" "$work/err" || bad "$knob taken: the message does not say \"$text\": $(cat "$work/err")"
  grep -qF "$knob=" "$work/err" || bad "$knob taken: the message does not name $knob: $(cat "$work/err")"
  ! grep -q 'running (process' "$work/out" || bad "$knob taken: the demo went on to its window"
  # What the demo started before it stopped has ended: its simulator's port is free again.
  port=$(printf '%s\n' "$settings" | sed -n 's/.*TARVEX_DEMO_PORT=\([0-9]*\).*/\1/p')
  if [ "$knob" != TARVEX_DEMO_PORT ] && listening "$port"; then
    bad "$knob taken: the demo's simulator still listens on $port"
  fi
done
ls -d "$work"/tarvex-demo.* >/dev/null 2>&1 && bad "a stopped demo left its private folder"

# ---- a whole run: a password on the VNC server, ended by a TERM ---------------------------
sim_port=$(free_port)
vnc_port=$(free_port)
display=$(free_display)
"${demo_env[@]}" TARVEX_DEMO_PORT="$sim_port" TARVEX_DEMO_DISPLAY="$display" TARVEX_DEMO_VNC_PORT="$vnc_port" \
  bash "$src/scripts/demo" >"$work/out" 2>"$work/err" </dev/null &
demo_pid=$!
for _ in $(seq 200); do
  grep -q 'running (process' "$work/out" && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
grep -qF "running (process $demo_pid)" "$work/out" ||
  { cat "$work/out" "$work/err" >&2; echo "FAILED: the demo did not start" >&2; exit 1; }
grep -qE "to 127\.0\.0\.1:$vnc_port with the password [0-9a-f]{8}$" "$work/out" ||
  bad "the demo did not print a fresh password: $(cat "$work/out")"

# The VNC server offers only authenticated connections (type 2), never "None" (type 1).
exec 3<>"/dev/tcp/127.0.0.1/$vnc_port" ||
  { cat "$work"/tarvex-demo.*/vnc.out >&2; echo "FAILED: no VNC server on $vnc_port" >&2; exit 1; }
IFS= read -r -t 10 version <&3 || true
case $version in RFB\ 003.00[378]*) ;; *) bad "the VNC server greeted with \"$version\"" ;; esac
printf 'RFB 003.008\n' >&3
count=$(timeout 10 dd bs=1 count=1 status=none <&3 | od -An -tu1 | tr -d ' ')
types=$(timeout 10 dd bs=1 count="${count:-0}" status=none <&3 | od -An -tu1 | xargs)
exec 3>&-
[ -n "$count" ] && [ "$count" -gt 0 ] || bad "the VNC server offered no security type"
case " $types " in *" 1 "*) bad "the VNC server lets a viewer in without a password (types: $types)" ;; esac
case " $types " in *" 2 "*) ;; *) bad "the VNC server does not ask for its password (types: $types)" ;; esac
listeners=$(ss -Hltn "sport = :$vnc_port" | awk '{print $4}' | sort -u | xargs)
for l in $listeners; do
  case $l in "127.0.0.1:$vnc_port"|"[::1]:$vnc_port") ;; *) bad "the VNC server listens on $l, not on loopback only" ;; esac
done
[ -n "$listeners" ] || bad "nothing listens on the VNC port $vnc_port"

# The window is up; a TERM to the script ends the demo and everything it started.
children=$(pgrep -P "$demo_pid" | xargs)
window=
for _ in $(seq 100); do
  for p in $(pgrep -P "$demo_pid"); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = TarvexApp ] && window=$p
  done
  [ -n "$window" ] && break
  sleep 0.1
  children=$(pgrep -P "$demo_pid" | xargs)
done
[ -n "$window" ] || bad "no TarvexApp among the demo's processes ($children)"
sleep 1
kill -TERM "$demo_pid"
status=0
for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$demo_pid" 2>/dev/null; then
  bad "the demo goes on 5 s after a TERM"
  kill -KILL "$demo_pid" 2>/dev/null || true
fi
wait "$demo_pid" || status=$?
demo_pid=
[ "$status" -eq 143 ] || bad "the demo ended with $status after a TERM, not 143"
sleep 0.5
for p in $children; do
  kill -0 "$p" 2>/dev/null && bad "process $p ($(cat "/proc/$p/comm" 2>/dev/null)) outlived the demo"
done
listening "$sim_port" && bad "the simulator still listens on $sim_port after the demo"
listening "$vnc_port" && bad "the VNC server still listens on $vnc_port after the demo"
[ -e "/tmp/.X11-unix/X$display" ] && bad "the X server of :$display outlived the demo"
ls -d "$work"/tarvex-demo.* >/dev/null 2>&1 && bad "the demo left its private folder"

[ "$failures" -eq 0 ] || exit 1
echo "demo: taken port, display and VNC port refused by name; VNC password; TERM ends everything"
