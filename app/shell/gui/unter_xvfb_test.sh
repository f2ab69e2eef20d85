#!/usr/bin/env bash
# The runner of the window tests (unter_xvfb.sh) ends a test that would outlast ctest's limit itself, a minute
# before that limit, says so, and leaves nothing behind: not its temporary folder, not its display's lock and
# socket, not its display server. The test's waits learn their shared deadline, three quarters of the limit.
# Usage (inside unter_xvfb.sh): unter_xvfb_test.sh PHASENHOF BUILD_ROOT
set -uo pipefail
hier=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fehler() {
  echo "FEHLER: $*" >&2
  exit 1
}

ablage=$(mktemp -d)
trap 'rm -rf "$ablage"' EXIT

# A test that hangs: it notes its display, the display server's process, its temporary folder and its
# deadline, then sleeps past any limit. With a limit of 70 s the runner ends it after 10 s.
beginn=$(date +%s)
cd "$ablage" || fehler "kein Ordner $ablage"
PH_FENSTERTEST_ZEIT=70 timeout 120 bash "$hier/unter_xvfb.sh" bash -c '
  n=${DISPLAY#:}
  echo "$n $(tr -d " " < /tmp/.X$n-lock) $TMPDIR $PH_TESTFRIST" > "$0/stand"
  exec sleep 600' "$ablage" 2> "$ablage/meldungen"
status=$?
dauer=$(($(date +%s) - beginn))
[ "$dauer" -lt 60 ] || fehler "der Lauf endete erst nach $dauer s"
[ "$status" != 0 ] || fehler "ein beendeter Lauf gilt als bestanden"
grep -q "FEHLER: die Prüfung lief nach 10 s noch (Frist ihrer Schritte: 52 s) und wurde beendet" "$ablage/meldungen" ||
  fehler "keine Meldung des Abbruchs: $(cat "$ablage/meldungen")"
read -r nummer xvfb tmp frist < "$ablage/stand" || fehler "der Lauf hat nichts notiert"
echo "Anzeige :$nummer (Xvfb $xvfb), TMPDIR $tmp, Frist $((frist - beginn)) s nach dem Beginn, Ende nach $dauer s"
[ "$((frist - beginn))" -ge 50 ] && [ "$((frist - beginn))" -le 60 ] || fehler "Frist $frist bei Beginn $beginn"
case $tmp in "$ablage"/phasenhof-gui.*/tmp) ;; *) fehler "TMPDIR $tmp liegt nicht im Ordner des Laufs" ;; esac

# Nothing of it stays: its folder, its display server, that server's lock and socket.
uebrig=$(cd "$ablage" && ls -A | grep -v -x -e stand -e meldungen -e offen -e ort)
[ -z "$uebrig" ] || fehler "im temporären Ordner blieb zurück: $uebrig"
for _ in $(seq 100); do
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
! kill -0 "$xvfb" 2>/dev/null || fehler "der Anzeigeserver $xvfb läuft noch"
# (Another test may have taken the number since: its lock names another process.)
if [ -e "/tmp/.X$nummer-lock" ] && [ "$(tr -d ' ' < "/tmp/.X$nummer-lock")" = "$xvfb" ]; then
  fehler "die Sperre /tmp/.X$nummer-lock blieb zurück"
fi
if [ -e "/tmp/.X11-unix/X$nummer" ] && ! [ -e "/tmp/.X$nummer-lock" ]; then
  fehler "der Anschluss /tmp/.X11-unix/X$nummer blieb zurück"
fi

# Started in a folder that other users may write into (a build tree in /tmp), the runner keeps the test's
# folders elsewhere, where no other user can change them or anything above them, and removes them.
mkdir -m 1777 "$ablage/offen" || fehler "kein Ordner $ablage/offen"
chmod 1777 "$ablage/offen"
(cd "$ablage/offen" && timeout 120 bash "$hier/unter_xvfb.sh" bash -c 'echo "$TMPDIR" > "$0/ort"' "$ablage") ||
  fehler "der Lauf aus einem offenen Ordner scheiterte"
read -r ort < "$ablage/ort" || fehler "der Lauf aus einem offenen Ordner hat nichts notiert"
case $ort in "$ablage"/*) fehler "TMPDIR $ort liegt unter dem offenen Ordner" ;; esac
[ ! -e "$ort" ] || fehler "der Ordner $ort blieb zurück"
[ -z "$(ls -A "$ablage/offen")" ] || fehler "im offenen Ordner blieb zurück: $(ls -A "$ablage/offen")"
echo "beendet nach $dauer s, nichts blieb zurück; aus einem offenen Ordner lag TMPDIR in $ort"
