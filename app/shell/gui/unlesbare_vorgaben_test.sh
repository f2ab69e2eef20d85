#!/usr/bin/env bash
# The program Phasenhof with a settings file it cannot read whole (a title in another encoding than UTF-8):
# an alert in the window says where the untouched file was kept, what could be read stays in use (the
# notice stays confirmed, the working copy comes back), and after a change and quitting the kept file
# still holds the original bytes. Then a settings file with a byte-order mark and a line before its
# group: read without a word. Screenshots land in gui-bilder/unlesbare-vorgaben*.png of the build tree.
# Usage (inside unter_xvfb.sh): unlesbare_vorgaben_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/fenster_testhilfe.sh"
programm=$1
bilder=$2/gui-bilder
ordner=$XDG_CONFIG_HOME/phasenhof
einstellungen=$ordner/vorgaben.ini
mkdir -p "$bilder" "$ordner"
alarm='^Gespeicherte Daten nicht lesbar$'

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
beenden() {  # with Ctrl+Q in the main window, then the exit status
  tastatur "$(fenster '^Phasenhof$')" key --clearmodifiers ctrl+q || fehler "Strg+Q nicht im Hauptfenster"
  local ende=$((SECONDS + 180))
  while kill -0 "$PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$ende" ] || fehler "Strg+Q beendete das Programm nicht"
    sleep 0.1
  done
  wait "$PID" || fehler "das Programm endete nicht mit Status 0"
  PID=
}
# The Pro window with Ctrl+2 from the main window; its title.
profi() {
  tastatur "$(fenster '^Phasenhof$')" key --clearmodifiers ctrl+2 || fehler "Strg+2 nicht im Hauptfenster"
  warte "kein Profi-Fenster nach Strg+2" sichtbar '^Phasenhof Profi'
  xdotool getwindowname "$(fenster '^Phasenhof Profi')"
}

# 1. A title in Latin-1: the file cannot be read whole.
printf '[Phasenhof]\nprofiEntwurfText=QUBITS 3\\nH 0\\n# meine lange Arbeit\nprofiEntwurfFormat=eigen\nprofiEntwurfTitel=\xc4nderung\nfenster.Phasenhof=1320x900\ndatenschutzHinweisBestaetigt=1\n' > "$einstellungen"
ablage=$(mktemp -d -t phasenhof-unlesbar.XXXXXX)
trap 'rm -rf "$ablage"' EXIT
original=$ablage/original.ini
cp "$einstellungen" "$original"

"$programm" 2>"$ablage/fehlerausgabe" &
PID=$!
warte "keine Meldung über die unlesbare Datei" sichtbar "$alarm"
kopie=$(ls "$ordner"/vorgaben.ini.unlesbar-* 2>/dev/null)
[ "$(printf '%s\n' "$kopie" | grep -c .)" = 1 ] || fehler "aufbewahrte Dateien: $(ls -a "$ordner")"
cmp -s "$kopie" "$original" || fehler "die aufbewahrte Datei ist nicht die ursprüngliche"
if [ -e "$einstellungen" ] && cmp -s "$einstellungen" "$original"; then
  fehler "die unlesbare Datei steht noch an ihrem Platz"
fi
# The alert's text (also written to the standard error stream) names the kept file.
grep -qF "„vorgaben.ini“ ließ sich nicht lesen (Inhalt beschädigt). Phasenhof hat die Datei unverändert aufbewahrt als „$kopie“" \
  "$ablage/fehlerausgabe" || fehler "Meldung: $(cat "$ablage/fehlerausgabe")"
# The notice stayed confirmed: that line of the file could be read.
weg '^Datenschutz$' || fehler "der Datenschutzhinweis kam wieder"
sleep 0.5
/usr/bin/import -window root "$bilder/unlesbare-vorgaben.png" || fehler "kein Bildschirmfoto"
tastatur "$(fenster "$alarm")" key --clearmodifiers Return || fehler "Return nicht in der Meldung"
warte "die Meldung schließt nicht auf Return" weg "$alarm"

titel=$(profi)
[ "$titel" = "Phasenhof Profi" ] || fehler "Titel des Profi-Fensters: $titel"
beenden
grep -qF 'profiEntwurfText=QUBITS 3\nH 0\n# meine lange Arbeit' "$einstellungen" ||
  fehler "der Arbeitsstand fehlt nach dem Beenden: $(cat "$einstellungen")"
cmp -s "$kopie" "$original" || fehler "die aufbewahrte Datei änderte sich"
[ "$(ls "$ordner"/vorgaben.ini.unlesbar-* | wc -l)" = 1 ] || fehler "mehr als eine aufbewahrte Datei"

# 2. A byte-order mark and a line before the group: read past, no message, nothing kept aside.
rm -f "$ordner"/vorgaben.ini*
printf '\xef\xbb\xbfvon Hand geschrieben\n[Phasenhof]\nprofiEntwurfText=QUBITS 3\\nH 0\\n# meine lange Arbeit\nprofiEntwurfFormat=eigen\nprofiEntwurfTitel=Meine Arbeit\ndatenschutzHinweisBestaetigt=1\n' > "$einstellungen"
"$programm" 2>/dev/null &
PID=$!
warte "kein Hauptfenster" sichtbar '^Phasenhof$'
titel=$(profi)
[ "$titel" = "Phasenhof Profi · Meine Arbeit" ] || fehler "Titel des Profi-Fensters: $titel"
# The alert would have come before the Pro window: everything the start queued has run.
weg "$alarm" || fehler "eine Meldung, obwohl die Datei lesbar ist"
weg '^Datenschutz$' || fehler "der Datenschutzhinweis kam wieder"
/usr/bin/import -window root "$bilder/unlesbare-vorgaben-marke.png"
beenden
grep -qF 'profiEntwurfText=QUBITS 3\nH 0\n# meine lange Arbeit' "$einstellungen" ||
  fehler "der Arbeitsstand fehlt nach dem Beenden: $(cat "$einstellungen")"
grep -qF '# von Hand geschrieben' "$einstellungen" || fehler "die Zeile vor der Gruppe ging verloren: $(cat "$einstellungen")"
! ls "$ordner"/vorgaben.ini.unlesbar-* 2>/dev/null || fehler "eine lesbare Datei wurde beiseitegelegt"
echo "fertig"
