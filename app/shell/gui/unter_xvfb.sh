#!/usr/bin/env bash
# Runs one window test on a virtual display of its own, with a session bus of its own (a shared bus would
# join parallel tests into one application), every XDG folder temporary and a temporary folder (TMPDIR) of
# its own (all in the folder it is started in), which must be empty again when the test ends: what a test
# leaves there fails it. Usage:
# unter_xvfb.sh PROGRAM ARGS...
#
# The test ends by itself inside ctest's limit (PH_FENSTERTEST_ZEIT seconds, from the test's properties), so
# that this script, not ctest's kill, ends it and its display and removes its folder: its waits share a
# deadline (PH_TESTFRIST, seconds since the epoch) three quarters of the way, and a program still running a
# minute before the limit is ended (TERM, KILL ten seconds later) with the message that says so.
set -u
zeit=${PH_FENSTERTEST_ZEIT:-480}
beginn=$(date +%s)
export PH_TESTFRIST=$((beginn + zeit * 3 / 4))
grenze=$((zeit - 60))
# In the folder ctest runs the test in (the build tree), not in the shared temporary folder: the program's
# temporary folder of the user's own must have no folder above it that other users may write into. A build
# tree in such a folder (a clone in /tmp) gives way to a folder in the cache of the home the tests started with,
# or in the system's cache, the first that other users may pass through.
nur_eigen() {
  local d m u g
  d=$(realpath -m "$1")
  while :; do
    if read -r m u g < <(stat -c '%a %u %g' "$d" 2>/dev/null); then
      (( 8#$m & 2 )) && return 1
      [ "$u" = 0 ] || [ "$u" = "$(id -u)" ] || return 1
      if (( 8#$m & 16 )) && [ "$g" != 0 ] && [ "$g" != "$(id -g)" ]; then return 1; fi
    fi
    [ "$d" = / ] && return 0
    d=$(dirname "$d")
  done
}
passierbar() {
  local d m
  d=$(realpath -m "$1")
  while :; do
    if read -r m < <(stat -c '%a' "$d" 2>/dev/null); then (( 8#$m & 1 )) || return 1; fi
    [ "$d" = / ] && return 0
    d=$(dirname "$d")
  done
}
basis=$PWD
if ! nur_eigen "$basis"; then
  basis=
  for fuer_andere in ja nein; do
    for e in "${HOME:-/}/.cache/phasenhof-testheime" /var/cache/phasenhof-testheime; do
      if nur_eigen "$e" && { [ $fuer_andere = nein ] || passierbar "$e"; } && mkdir -p "$e" 2>/dev/null; then
        basis=$e
        break 2
      fi
    done
  done
  [ -n "$basis" ] || { echo "FEHLER: weder $PWD noch ein Ersatz kann nur dieser Benutzer ändern" >&2; exit 1; }
fi
# A folder outside the build tree goes with the last run in it: another runner may remove it between its making
# and this run's folder, and it is made again.
ort=
for _ in $(seq 100); do
  mkdir -p "$basis" 2>/dev/null
  ort=$(mktemp -d "$basis/phasenhof-gui.XXXXXX" 2>/dev/null) && break
  ort=
done
[ -n "$ort" ] || { echo "FEHLER: kein Ordner für den Lauf in $basis" >&2; exit 1; }
trap 'rm -rf "$ort" 2>/dev/null; [ "$basis" = "$PWD" ] || rmdir "$basis" 2>/dev/null' EXIT
export XDG_RUNTIME_DIR=$ort/run XDG_CACHE_HOME=$ort/cache XDG_DATA_HOME=$ort/data XDG_CONFIG_HOME=$ort/config
export XDG_STATE_HOME=$ort/state GSK_RENDERER=cairo NO_AT_BRIDGE=1 MESA_SHADER_CACHE_DISABLE=true
export TMPDIR=$ort/tmp
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- timeout -k 10 "$grenze" "$@"
status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "FEHLER: die Prüfung lief nach ${grenze} s noch (Frist ihrer Schritte: $((zeit * 3 / 4)) s) und wurde beendet" >&2
fi
uebrig=$(ls -A "$TMPDIR")
if [ -n "$uebrig" ]; then
  echo "FEHLER: im temporären Ordner blieb zurück: $(printf '%s\n' "$uebrig" | tr '\n' ' ')" >&2
  [ "$status" = 0 ] && status=1
fi
exit "$status"
