#!/usr/bin/env bash
# A run deleted in the Pro window within the time to undo is not there at the next start, however the
# process ends then: its display goes away (the X server ends, as at a logout), or it is killed (SIGKILL,
# which ends it without a word, as a power cut does). "Rückgängig" in time writes it back. The Pro window
# runs in its test host (profi-fenster-wirt), the first time on an X server of its own that the test ends;
# the next start is `profi-probe verlauf` on the same folders.
# Usage (inside unter_xvfb.sh): lauf_geloescht_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
bau=$2
wirt=$bau/bin/profi-fenster-wirt
probe=$bau/bin/profi-probe
verlauf=$XDG_DATA_HOME/phasenhof/Verlauf

aufraeumen() {
  [ -n "${wirtPid:-}" ] && kill -KILL "$wirtPid" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -f "$TMPDIR/anzeige"
}
trap aufraeumen EXIT
fehler() {
  echo "FEHLER: $*" >&2
  exit 1
}

[ -x "$wirt" ] || fehler "$wirt fehlt"
[ -x "$probe" ] || fehler "$probe fehlt"

source "${BASH_SOURCE[0]%/*}/wirt_testhilfe.sh"
laufdateien() { find "$verlauf" -maxdepth 1 -name '*.json' 2>/dev/null | wc -l; }
# The runs a next start lists.
naechsterStart() { "$probe" verlauf || fehler "profi-probe verlauf: Status $?"; }

# The host on the display $1, its window shown; then a run computed and deleted with ten minutes to undo.
# The file goes at once.
rechnenUndLoeschen() {
  coproc WIRT { DISPLAY=$1 exec "$wirt"; }
  wirtPid=$WIRT_PID
  DISPLAY=$1 timeout 120 xdotool search --sync --onlyvisible --name '^Phasenhof Profi' >/dev/null ||
    fehler "kein Profi-Fenster auf $1"
  echo rechnen >&"${WIRT[1]}"
  gerechnet() { [ "$(feld "$(zustand)" laeufe)" = 1 ] && [ "$(laufdateien)" = 1 ]; }
  warte "der Lauf steht im Verlauf" gerechnet
  echo loeschen >&"${WIRT[1]}"
  vorgemerkt() { z=$(zustand); [ "$(feld "$z" laeufe)" = 0 ] && [ "$(feld "$z" vorgemerkt)" = 1 ]; }
  warte "der Lauf ist gelöscht und lässt sich zurückholen" vorgemerkt
}
# Until the host has ended; its exit status.
wirtEnde() {
  endet() { ! kill -0 "$wirtPid" 2>/dev/null; }
  warte "der Wirt endet" endet
  wait "$wirtPid"
  local status=$?
  wirtPid=
  return "$status"
}

# 1. The display goes away: an X server of the host's own, ended while the deletion can still be undone.
mkfifo "$TMPDIR/anzeige"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$TMPDIR/anzeige" 2>/dev/null &
XVFB_PID=$!
IFS= read -r -t 60 nummer <"$TMPDIR/anzeige" || fehler "keine Anzeige für den Wirt"
rm -f "$TMPDIR/anzeige"
rechnenUndLoeschen ":$nummer"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=
wirtEnde
echo "Wirt ohne Anzeige: Status $?"
[ "$(laufdateien)" = 0 ] || fehler "nach dem Ende der Anzeige blieb: $(ls "$verlauf")"
[ -z "$(naechsterStart)" ] || fehler "der nächste Start zeigt den gelöschten Lauf: $(naechsterStart)"

# 2. SIGKILL while the deletion can still be undone.
rechnenUndLoeschen "$DISPLAY"
kill -KILL "$wirtPid"
wirtEnde
[ "$(laufdateien)" = 0 ] || fehler "nach SIGKILL blieb: $(ls "$verlauf")"
[ -z "$(naechsterStart)" ] || fehler "der nächste Start zeigt den gelöschten Lauf: $(naechsterStart)"

# 3. "Rückgängig" in time: the run is back in the list and on disk, and the next start lists it.
rechnenUndLoeschen "$DISPLAY"
[ "$(laufdateien)" = 0 ] || fehler "die Datei des gelöschten Laufs blieb: $(ls "$verlauf")"
echo rueckgaengig >&"${WIRT[1]}"
zurueck() { z=$(zustand); [ "$(feld "$z" laeufe)" = 1 ] && [ "$(feld "$z" vorgemerkt)" = 0 ] && [ "$(laufdateien)" = 1 ]; }
warte "der Lauf kommt zurück" zurueck
[ -z "$(feld "$(zustand)" meldung)" ] || fehler "Meldung: $(feld "$(zustand)" meldung)"
echo ende >&"${WIRT[1]}"
wirtEnde || fehler "der Wirt endete nicht sauber"
[ "$(naechsterStart | wc -l)" = 1 ] || fehler "der nächste Start zeigt: $(naechsterStart)"
echo "Gelöschter Lauf: alles geprüft"
