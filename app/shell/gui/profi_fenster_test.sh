#!/usr/bin/env bash
# The Pro window in its test host (profi-fenster-wirt), driven from outside as a person would: its title
# after the hand-over of a playground program, its first and minimum size, typing, closing and showing
# again (the same window with the same text), being in front, and an open panel transient for it that
# Escape cancels; a run deleted within the time to undo is gone from the disk at once, and stays gone when
# the host ends. A screenshot lands in
# gui-bilder/profi-fenster*.png of the build tree.
# Usage (inside unter_xvfb.sh): profi_fenster_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/fenster_testhilfe.sh"
bau=$2
wirt=$bau/bin/profi-fenster-wirt
bilder=$bau/gui-bilder
mkdir -p "$bilder"

fehler() {
  echo "FEHLER: $*" >&2
  [ -n "${WIRT_PID:-}" ] && kill "$WIRT_PID" 2>/dev/null
  exit 1
}

[ -x "$wirt" ] || fehler "$wirt fehlt"

coproc WIRT { "$wirt"; }
trap '[ -n "${WIRT_PID:-}" ] && kill "$WIRT_PID" 2>/dev/null' EXIT

source "${BASH_SOURCE[0]%/*}/wirt_testhilfe.sh"

wid=$(timeout 120 xdotool search --sync --onlyvisible --name '^Phasenhof Profi' | head -1)
[ -n "$wid" ] || fehler "kein Profi-Fenster"

# Title after the hand-over without a title.
titel=$(xdotool getwindowname "$wid")
[ "$titel" = "Phasenhof Profi · Aus der Spielwiese" ] || fehler "Titel: $titel"

# First size and minimum size.
read -r breite hoehe < <(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
echo "Größe: ${breite}x${hoehe}"
[ "${breite:-0}" -ge 1320 ] && [ "${hoehe:-0}" -ge 860 ] || fehler "erste Größe ${breite}x${hoehe}"
hinweis=$(xprop -id "$wid" WM_NORMAL_HINTS)
read -r minB minH < <(printf '%s\n' "$hinweis" | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
echo "Mindestgröße: ${minB}x${minH}"
[ "${minB:-0}" -ge 1100 ] && [ "${minH:-0}" -ge 660 ] || fehler "Mindestgröße: $hinweis"

z=$(zustand)
[ "$(feld "$z" text)" = $'H 0\nCX 0 1' ] || fehler "Editortext: $z"
adresse=$(feld "$z" fenster)

# In front follows the focus.
xdotool windowfocus --sync "$wid"
vorne() { [ "$(feld "$(zustand)" vorne)" = "$1" ]; }
warte "istVorne wird wahr" vorne true

# Typing goes into the model.
xdotool mousemove --window "$wid" 400 300 click 1
tastatur "$wid" key --clearmodifiers ctrl+End Return type --delay 20 'H 1' || fehler "kein Tippen im Fenster"
getippt() { [ "$(feld "$(zustand)" text)" = $'H 0\nCX 0 1\nH 1' ]; }
warte "der getippte Text kommt im Modell an" getippt

sleep 0.5
/usr/bin/import -window root "$bilder/profi-fenster.png" || fehler "kein Bildschirmfoto"

# An open panel: transient for the window, takes the focus; Escape cancels and changes nothing.
echo oeffnen >&"${WIRT[1]}"
tafel=$(timeout 120 xdotool search --sync --onlyvisible --name '^Programm öffnen$' | head -1)
[ -n "$tafel" ] || fehler "keine Öffnen-Tafel"
fuer=$(xprop -id "$tafel" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
[ -n "$fuer" ] && [ $((fuer)) -eq "$wid" ] || fehler "Tafel nicht transient für das Fenster ($fuer, $wid)"
xdotool windowfocus --sync "$tafel"
warte "istVorne wird falsch, solange die Tafel vorne ist" vorne false
sleep 0.5
/usr/bin/import -window root "$bilder/profi-fenster-tafel.png"
tastatur "$tafel" key --clearmodifiers Escape || fehler "kein Escape in der Tafel"
warte "die Tafel schließt auf Escape" bash -c "! xdotool search --onlyvisible --name '^Programm öffnen\$' >/dev/null"
z=$(zustand)
[ "$(feld "$z" text)" = $'H 0\nCX 0 1\nH 1' ] && [ -z "$(feld "$z" datei)" ] || fehler "nach Escape: $z"

# Closing hides the window; showing it again gives the same window with the same text and title.
xdotool windowfocus --sync "$wid"
echo schliessen >&"${WIRT[1]}"
warte "das Fenster verschwindet beim Schließen" bash -c "[ \"\$(xdotool search --onlyvisible --name '^Phasenhof Profi' | wc -l)\" = 0 ]"
z=$(zustand)
[ "$(feld "$z" sichtbar)" = false ] && [ "$(feld "$z" vorne)" = false ] || fehler "nach dem Schließen: $z"
echo zeigen >&"${WIRT[1]}"
wid2=$(timeout 120 xdotool search --sync --onlyvisible --name '^Phasenhof Profi' | head -1)
[ -n "$wid2" ] || fehler "kein Fenster nach dem erneuten Zeigen"
z=$(zustand)
[ "$(feld "$z" fenster)" = "$adresse" ] || fehler "ein anderes Fenster: $z"
[ "$(feld "$z" text)" = $'H 0\nCX 0 1\nH 1' ] || fehler "anderer Text nach dem Zeigen: $z"
[ "$(feld "$z" titel)" = "Phasenhof Profi · Aus der Spielwiese" ] || fehler "Titel nach dem Zeigen: $z"
grep -q '^profiEntwurfText=H 0\\nCX 0 1\\nH 1$' "$XDG_CONFIG_HOME/phasenhof/vorgaben.ini" ||
  fehler "kein Arbeitsstand nach dem Schließen: $(cat "$XDG_CONFIG_HOME/phasenhof/vorgaben.ini")"
sleep 0.5
/usr/bin/import -window root "$bilder/profi-fenster-wieder.png"

# A run deleted within the time to undo: its file goes at once, and nothing brings it back at the end.
verlauf=$XDG_DATA_HOME/phasenhof/Verlauf
laufdateien() { find "$verlauf" -maxdepth 1 -name '*.json' 2>/dev/null | wc -l; }
echo rechnen >&"${WIRT[1]}"
gerechnet() { [ "$(feld "$(zustand)" laeufe)" = 1 ] && [ "$(laufdateien)" = 1 ]; }
warte "der Lauf steht im Verlauf" gerechnet
echo loeschen >&"${WIRT[1]}"
vorgemerkt() { z=$(zustand); [ "$(feld "$z" laeufe)" = 0 ] && [ "$(feld "$z" vorgemerkt)" = 1 ]; }
warte "der Lauf ist zum Löschen vorgemerkt" vorgemerkt
[ "$(laufdateien)" = 0 ] || fehler "die Datei des gelöschten Laufs blieb: $(ls "$verlauf")"

echo ende >&"${WIRT[1]}"
wait "$WIRT_PID" || fehler "der Wirt endete nicht sauber"
WIRT_PID=
[ "$(laufdateien)" = 0 ] || fehler "der gelöschte Lauf blieb nach dem Ende: $(ls "$verlauf")"
echo "Profi-Fenster: alles geprüft"
