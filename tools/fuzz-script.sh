#!/usr/bin/env bash
# A longer run of the console script reader under libFuzzer, outside the
# test command: tools/fuzz-script.sh [SECONDS] (default 60). Needs Debian's
# clang. Findings and the corpus stay in build/fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/tests/fuzz/console_script_fuzz.cpp" \
  "$root/repair/health_check/rules.cpp" \
  "$root/repair/health_check/own_network.cpp" \
  "$root/repair/health_check/parsing/console_script.cpp" \
  "$root/repair/health_check/parsing/key_values.cpp" \
  "$root/repair/health_check/parsing/command_menu.cpp" \
  "$root/repair/health_check/parsing/version_resource.cpp" \
  -o "$out/console_script_fuzz"
# A few seeds in the shapes servers write.
printf 'connect 1.2.3.4:27015\r\n' >"$out/corpus/seed-connect"
printf '// \xb9\xe3\xb8\xe6; connect 203.0.113.41\n' >"$out/corpus/seed-comment"
printf 'bind F2\x94"connect F2\x94"connect" "1.1.2.3.4:2\x17\xe3conn" "1.1.2.3.4:2\x17\xe3connec vip.cfg\n' >"$out/corpus/seed-argument-count"
printf 'bind F2 "connect" "1.2.3.4:27015"\nalias a b\nalias b retry\nexec vip.cfg\n' >"$out/corpus/seed-alias"
printf 'bind F7 s\nalias s alias s alias s alias s connect 1.2.3.4\n// \xb9\xe3connect 5.6.7.8\n//\tretry\n' >"$out/corpus/seed-nested"
cd "$out"
./console_script_fuzz -max_total_time="$seconds" -max_len=4096 corpus
