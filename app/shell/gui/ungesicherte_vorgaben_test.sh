#!/usr/bin/env bash
# The program Phasenhof with a settings folder it cannot write: typing in the Pro window, then quitting at
# once, brings the alert "Einstellungen nicht gesichert" while the windows are still up (where and why,
# also on the standard error stream), and the program ends only after it was read. Then typing and waiting:
# the alert comes when the working copy is saved two seconds later, and quitting then says nothing again.
# The folder is read-only for the program: as root (who writes anywhere) a read-only bind mount in a mount
# namespace of the program's own, else the folder's mode. Screenshots land in
# gui-bilder/ungesicherte-vorgaben*.png of the build tree.
# Usage (inside unter_xvfb.sh): ungesicherte_vorgaben_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/fenster_testhilfe.sh"
programm=$1
bilder=$2/gui-bilder
ordner=$XDG_CONFIG_HOME/phasenhof
einstellungen=$ordner/vorgaben.ini
mkdir -p "$bilder" "$ordner"
alarm='^Einstellungen nicht gesichert$'

fehler() {
  echo "FEHLER: $*" >&2
  [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null
  exit 1
}
# Bounds leave room for a machine that is busy with other work.
warte() {  # warte BESCHREIBUNG BEFEHL...: until the command succeeds, 180 s at most
  local was=$1
  shift
  local ende=$((SECONDS + 180))
  until "$@"; do
    [ "$SECONDS" -lt "$ende" ] || fehler "$was"
    kill -0 "$PID" 2>/dev/null || fehler "das Programm endete: $was"
    sleep 0.1
  done
}
sichtbar() { [ -n "$(fenster "$1")" ]; }
weg() { [ -z "$(fenster "$1")" ]; }
laeuft() { kill -0 "$PID" 2>/dev/null; }
endet() {  # until the program has ended, then its exit status must be 0
  local ende=$((SECONDS + 180))
  while laeuft; do
    [ "$SECONDS" -lt "$ende" ] || fehler "$1"
    sleep 0.1
  done
  wait "$PID" || fehler "das Programm endete nicht mit Status 0"
  PID=
}
starten() {  # the program on the read-only folder; its standard error stream into $1
  if [ "$(id -u)" = 0 ]; then
    unshare -m --propagation private sh -c \
      'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && shift && exec "$@"' \
      - "$ordner" "$programm" 2>"$1" &
  else
    chmod 555 "$ordner"
    "$programm" 2>"$1" &
  fi
  PID=$!
  warte "kein Hauptfenster" sichtbar '^Phasenhof$'
}
# The Pro window with Ctrl+2 from the main window, and a line typed at the end of its editor.
tippen() {
  tastatur "$(fenster '^Phasenhof$')" key --clearmodifiers ctrl+2 || fehler "Strg+2 nicht im Hauptfenster"
  warte "kein Profi-Fenster nach Strg+2" sichtbar '^Phasenhof Profi'
  local profi
  profi=$(fenster '^Phasenhof Profi')
  xdotool windowfocus --sync "$profi"
  xdotool mousemove --window "$profi" 400 300 click 1
  tastatur "$profi" key --clearmodifiers ctrl+End Return type --delay 20 "$1" || fehler "kein Tippen im Profi-Fenster"
}
melden() {  # the message on the standard error stream: where and why
  grep -qF "Phasenhof konnte die Einstellungen nicht sichern: „$einstellungen“ (" "$1" ||
    fehler "Meldung: $(cat "$1")"
  [ "$(grep -c 'konnte die Einstellungen nicht sichern' "$1")" = 1 ] || fehler "mehr als eine Meldung: $(cat "$1")"
}

printf '[Phasenhof]\nprofiEntwurfText=QUBITS 2\\nH 0\\n\nprofiEntwurfFormat=eigen\nprofiEntwurfTitel=Alt\nfenster.Phasenhof=1320x900\ndatenschutzHinweisBestaetigt=1\n' > "$einstellungen"
ablage=$(mktemp -d -t phasenhof-ungesichert.XXXXXX)
trap 'chmod 755 "$ordner" 2>/dev/null; rm -rf "$ablage"' EXIT
cp "$einstellungen" "$ablage/original.ini"

# 1. Typing, then Ctrl+Q at once: the alert comes before the windows go; the program ends after "OK".
starten "$ablage/fehler1"
tippen 'H 1'
xdotool key --clearmodifiers ctrl+q
warte "keine Meldung über die ungesicherten Einstellungen" sichtbar "$alarm"
sichtbar '^Phasenhof$' || fehler "das Hauptfenster ging vor der Meldung"
melden "$ablage/fehler1"
sleep 0.5
/usr/bin/import -window root "$bilder/ungesicherte-vorgaben.png" || fehler "kein Bildschirmfoto"
laeuft || fehler "das Programm endete, bevor die Meldung gelesen war"
tastatur "$(fenster "$alarm")" key --clearmodifiers Return || fehler "Return nicht in der Meldung"
# Had the save two seconds after typing come first, the Ctrl+Q went to its alert: quit again.
sleep 1
if laeuft && weg "$alarm"; then
  tastatur "$(fenster '^Phasenhof$')" key --clearmodifiers ctrl+q
fi
endet "Strg+Q beendete das Programm nach der Meldung nicht"
melden "$ablage/fehler1"
cmp -s "$einstellungen" "$ablage/original.ini" || fehler "die Einstellungen änderten sich"

# 2. Typing and waiting: the alert comes with the save two seconds later; quitting says nothing again.
starten "$ablage/fehler2"
tippen 'H 1'
warte "keine Meldung beim Sichern nach dem Tippen" sichtbar "$alarm"
sichtbar '^Phasenhof Profi' || fehler "das Profi-Fenster ging"
sleep 0.5
/usr/bin/import -window root "$bilder/ungesicherte-vorgaben-tippen.png"
tastatur "$(fenster "$alarm")" key --clearmodifiers Return || fehler "Return nicht in der Meldung"
warte "die Meldung schließt nicht auf Return" weg "$alarm"
tastatur "$(fenster '^Phasenhof Profi')" key --clearmodifiers ctrl+q || fehler "Strg+Q nicht im Profi-Fenster"
endet "Strg+Q beendete das Programm nicht"
melden "$ablage/fehler2"
cmp -s "$einstellungen" "$ablage/original.ini" || fehler "die Einstellungen änderten sich"
echo "fertig"
