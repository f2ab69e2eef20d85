# Helpers of the *_test.sh that drive the Pro window's test host (profi-fenster-wirt) through its coprocess WIRT
# (sourced after the script has defined `fehler`): the host's state, a field of it, and a wait with a bound.

# One line of the host's state as JSON.
zustand() {
  echo zustand >&"${WIRT[1]}"
  local zeile
  IFS= read -r -t 120 zeile <&"${WIRT[0]}" || fehler "keine Antwort des Wirts"
  printf '%s' "$zeile"
}
feld() {  # feld JSON NAME
  /usr/bin/python3 -c 'import json, sys; v = json.loads(sys.argv[1])[sys.argv[2]]; print(json.dumps(v) if isinstance(v, bool) else v)' "$1" "$2"
}
# Bounds leave room for a machine that is busy with other work.
warte() {  # warte BESCHREIBUNG BEFEHL...: until the command succeeds, 120 s at most
  local was=$1
  shift
  local ende=$((SECONDS + 120))
  until "$@"; do
    [ "$SECONDS" -lt "$ende" ] || fehler "$was"
    sleep 0.1
  done
}
