#!/usr/bin/env bash
# The program Phasenhof itself, from the build tree and from an install: it paints the start page, a second
# start hands over to the running one and ends at once, and SIGTERM ends it with the working copy saved.
# Usage (inside unter_xvfb.sh): programm_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
programm=$1
bau=$2
einstellungen=$XDG_CONFIG_HOME/phasenhof/vorgaben.ini

fehler() {
  echo "FEHLER: $*" >&2
  exit 1
}

# The start page's dark-blue header at (200, 30) of the screen, where the main window lies without a
# window manager.
kopf_gemalt() {
  local farbe
  farbe=$(/usr/bin/import -window root -crop 1x1+200+30 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -1)
  [ -n "$farbe" ] || return 1
  local rot=$((16#${farbe:1:2})) blau=$((16#${farbe:5:2}))
  [ "$blau" -gt 100 ] && [ "$rot" -lt 90 ]
}

pruefen() {
  local prog=$1 ort=$2
  mkdir -p "$(dirname "$einstellungen")"
  printf '[Phasenhof]\ndatenschutzHinweisBestaetigt=1\n' > "$einstellungen"

  local beginn
  beginn=$(date +%s%N)
  "$prog" 2>/dev/null &
  local pid=$!
  until kopf_gemalt; do
    kill -0 "$pid" 2>/dev/null || fehler "$ort: das Programm endete vor der Startseite"
    [ $(( ($(date +%s%N) - beginn) / 1000000 )) -lt 180000 ] || fehler "$ort: keine Startseite nach 180 s"
    sleep 0.05
  done
  echo "$ort: Start bis gemalte Startseite $(( ($(date +%s%N) - beginn) / 1000000 )) ms"

  # A second start is an activation of the first and ends at once.
  timeout 180 "$prog" 2>/dev/null || fehler "$ort: der zweite Start endete nicht sauber"
  kill -0 "$pid" 2>/dev/null || fehler "$ort: der erste Start ist fort"
  local fenster
  fenster=$(xdotool search --onlyvisible --name '^Phasenhof$' | wc -l)
  [ "$fenster" -eq 1 ] || fehler "$ort: $fenster Hauptfenster statt einem"

  kill -TERM "$pid"
  wait "$pid" || fehler "$ort: SIGTERM beendete das Programm nicht mit Status 0"
  grep -q '^profiEntwurfText=' "$einstellungen" || fehler "$ort: kein profiEntwurfText nach SIGTERM"
  grep -q '^fenster.Phasenhof=1320x900$' "$einstellungen" || fehler "$ort: keine Fenstergröße nach SIGTERM"
  rm -f "$einstellungen"
}

pruefen "$programm" Bauordner

ziel=$(mktemp -d -t phasenhof-installation.XXXXXX)
trap 'rm -rf "$ziel"' EXIT
cmake --install "$bau" --prefix "$ziel" >/dev/null || fehler "Installation misslang"
[ -f "$ziel/share/phasenhof/web/index.html" ] || fehler "Installation ohne Webseiten"
pruefen "$ziel/bin/Phasenhof" Installation
echo "fertig"
