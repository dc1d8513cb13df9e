#!/usr/bin/env bash
# Prints Halvorn's start-up to first paint, its memory once idle and its size
# under Wine, beside yardsticks built the same way: a bare window, a window
# that draws a line of Chinese in a CJK face (the least a program with this
# UI must do: the budget is set against it), and that window again with the
# common controls 6 the program's manifest asks for (what visual styles
# alone cost). Figures only: it fails only when something cannot run.
#   run-bench.sh MINGW_BUILD [EXE]
# The bench programs come from MINGW_BUILD; the exe measured is EXE, else
# $HALVORN_BENCH_EXE, else MINGW_BUILD's own halvorn.exe. Measure the 32-bit
# release with the bench programs of a 32-bit build.
set -euo pipefail
win_build=$(realpath "$1")
exe=$(realpath "${2:-${HALVORN_BENCH_EXE:-$win_build/win32/halvorn.exe}}")
root=$(cd "$(dirname "$0")/../.." && pwd)
# First paint wanders from run to run on a shared machine (each program
# has fast and slow runs), so it takes many short runs; the working set is
# read once a program is idle, in fewer long runs: halvorn past its loading
# cover's four seconds, the yardsticks a second after their first paint
# (they have nothing to settle: their working set reads the same at one
# second as at five).
paint_runs=${HALVORN_BENCH_PAINT_RUNS:-41}
paint_idle_ms=300
runs=${HALVORN_BENCH_RUNS:-15}
idle_ms=5000
yardstick_idle_ms=1000
budget_ratio=1.15
budget_bytes=$((300 * 1024))

bench="$win_build/tests/bench"
yardsticks=(bare_window.exe anchor_window.exe styled_anchor_window.exe)
for f in "$exe" "${yardsticks[@]/#/$bench/}" "$bench/first_paint.exe"; do
  [ -f "$f" ] || { echo "missing: $f (build the MinGW build with its tests first)" >&2; exit 1; }
done

# 32 or 64, from the machine field of the PE header.
bits() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
  case "$machine" in 014c) echo 32 ;; 8664) echo 64 ;; *) echo "?" ;; esac
}
if [ "$(bits "$exe")" != "$(bits "$bench/anchor_window.exe")" ]; then
  echo "WARNING: halvorn is $(bits "$exe")-bit but the yardsticks are $(bits "$bench/anchor_window.exe")-bit:" \
       "the ratios below compare unlike programs; use the bench programs of a matching build." >&2
fi

export WINEPREFIX
WINEPREFIX=$(bash "$root/tools/wine-prefix.sh" "${HALVORN_WINEPREFIX:-$root/build/wineprefix}")
export LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

display=""
for n in $(seq 60 89); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number for Xvfb" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
scratch=$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

cp "$exe" "$scratch/halvorn.exe"
cp "${yardsticks[@]/#/$bench/}" "$bench/first_paint.exe" "$scratch/"
cd "$scratch"
size() { stat -c %s "$1"; }
echo "halvorn: $exe ($(bits "$exe")-bit)"
echo "imports: $(x86_64-w64-mingw32-objdump -p halvorn.exe | awk '/DLL Name/ {printf "%s ", $3}')"

# A wineserver started by a wine call inherits its output and would keep a
# captured pipe open; one started here, apart, keeps it clean.
wineserver -p >/dev/null 2>&1 </dev/null
# Warm Wine and its font cache; a hiccup here is no figure, so it is let pass.
wine first_paint.exe 1 0 "${yardsticks[@]}" halvorn.exe >/dev/null 2>&1 || true
wine first_paint.exe "$paint_runs" "$paint_idle_ms" "${yardsticks[@]}" halvorn.exe | tr -d '\r' >paint.tsv
waits=$(printf "$yardstick_idle_ms,%.0s" "${yardsticks[@]}")$idle_ms
wine first_paint.exe "$runs" "$waits" "${yardsticks[@]}" halvorn.exe | tr -d '\r' >memory.tsv

awk -F'\t' -v budget="$budget_ratio" -v budget_bytes="$budget_bytes" \
    -v size_bare="$(size bare_window.exe)" -v size_anchor="$(size anchor_window.exe)" \
    -v size_styled="$(size styled_anchor_window.exe)" \
    -v size_halvorn="$(size halvorn.exe)" '
  BEGIN {
    label["bare_window.exe"] = "bare window"; label["anchor_window.exe"] = "CJK anchor"
    label["styled_anchor_window.exe"] = "  + styles"; label["halvorn.exe"] = "halvorn"
    bytes["bare_window.exe"] = size_bare; bytes["anchor_window.exe"] = size_anchor
    bytes["styled_anchor_window.exe"] = size_styled; bytes["halvorn.exe"] = size_halvorn
    printf "%-12s %-32s %-24s %s\n", "", "first paint: median (min-max, runs)", "working set idle (runs)", "exe size"
  }
  # paint.tsv first, then memory.tsv: the first paint of the one, the
  # working set of the other.
  FNR == NR { paint[$1] = $2; fastest[$1] = $3; slowest[$1] = $4; paintRuns[$1] = $5; next }
  { ws[$1] = $6
    printf "%-12s %6d ms (%d-%d ms, %d runs)%8s %9d KiB (%d runs) %9d bytes\n", label[$1], paint[$1], fastest[$1],
           slowest[$1], paintRuns[$1], "", $6, $5, bytes[$1] }
  function verdict(value, limit) { return value <= limit ? "within budget" : "OVER budget" }
  END {
    a = "anchor_window.exe"; h = "halvorn.exe"
    if (paint[a] > 0 && ws[a] > 0 && (h in paint)) {
      rp = paint[h] / paint[a]; rw = ws[h] / ws[a]
      printf "halvorn / anchor: first paint %.2fx, working set %.2fx (budget <= %.2fx each: %s, %s)\n",
             rp, rw, budget, verdict(rp, budget), verdict(rw, budget)
      # On a busy machine the medians wander; the fastest runs show the
      # work each program cannot avoid.
      if (fastest[a] > 0) printf "fastest runs: halvorn / anchor %.2fx\n", fastest[h] / fastest[a]
      # The common controls 6 are a price the manifest must pay; what is
      # left beyond the styled anchor is the program itself.
      s = "styled_anchor_window.exe"
      if (paint[s] > 0 && ws[s] > 0)
        printf "visual styles alone: styled anchor / anchor: first paint %.2fx, working set %.2fx; halvorn / styled anchor: %.2fx, %.2fx\n",
               paint[s] / paint[a], ws[s] / ws[a], paint[h] / paint[s], ws[h] / ws[s]
    }
    printf "halvorn exe size: %d bytes = %.0f KiB (budget <= %d KiB: %s)\n",
           size_halvorn, size_halvorn / 1024, budget_bytes / 1024, verdict(size_halvorn, budget_bytes)
  }' paint.tsv memory.tsv
