#!/usr/bin/env bash
# The local service under wrk: 64 connections for 10 s on GET /v1/info and GET /api/status, served by
# `profi-probe dienst` of a release build. Prints wrk's report and the machine's load before and after.
#   bash bench/dienst_wrk.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
bau="${1:-build/release}"
sonde="$bau/bin/profi-probe"
[ -x "$sonde" ] || { echo "dienst_wrk.sh: $sonde fehlt (erst bauen)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "dienst_wrk.sh: wrk fehlt (scripts/install-deps)" >&2; exit 1; }

ausgabe=$(mktemp)
"$sonde" dienst >"$ausgabe" &
sonde_pid=$!
trap 'kill "$sonde_pid" 2>/dev/null || true; wait "$sonde_pid" 2>/dev/null || true; rm -f "$ausgabe"' EXIT
for _ in $(seq 100); do
  [ -s "$ausgabe" ] && break
  sleep 0.1
done
port=$(head -n1 "$ausgabe")
[ -n "$port" ] || { echo "dienst_wrk.sh: der Dienst meldete keinen Port" >&2; exit 1; }

echo "Port $port, $(nproc) Kerne, Last vorher: $(cut -d' ' -f1-3 /proc/loadavg)"
for weg in /v1/info /api/status; do
  echo "== GET $weg"
  wrk -t4 -c64 -d10s "http://127.0.0.1:$port$weg"
done
echo "Last nachher: $(cut -d' ' -f1-3 /proc/loadavg)"
