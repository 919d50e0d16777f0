#!/usr/bin/env bash
# Times each benchmark under our Squirrel engine (sqrun) and under Lua 5.4, best of 3 wall-clock
# runs each, and prints the Squirrel/Lua ratio. Informational only: it never fails on speed.
# Usage: run.sh <sqrun> [lua] [benchmark names...]
# A benchmark without a .lua twin is timed under Squirrel only. With SQ_OTHER_SHELL set to another
# Squirrel shell, every benchmark is also timed under it, with the ratio and a check that both print
# the same.
set -u

here=$(cd "$(dirname "$0")" && pwd)
sqrun=${1:?usage: run.sh <sqrun> [lua] [benchmark names...]}
lua=${2:-lua5.4}
shift $(( $# >= 2 ? 2 : 1 ))
names=("$@")
if ((${#names[@]} == 0)); then
  names=(fib bits strings tables arrays methods calls strops tableops)
fi

if [[ ! -x $sqrun ]]; then
  echo "sqrun not found: $sqrun" >&2
  exit 1
fi
have_lua=1
if ! command -v "$lua" >/dev/null 2>&1; then
  echo "note: $lua not found, Lua timings skipped" >&2
  have_lua=0
fi

# best_of_3 <output var> <command...>: sets the best wall time in ms and leaves stdout in $last_out.
best_of_3() {
  local __var=$1
  shift
  local best= start end ms
  for _ in 1 2 3; do
    start=$(date +%s%N)
    last_out=$("$@" 2>&1)
    last_status=$?
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [[ -z $best ]] || ((ms < best)); then best=$ms; fi
  done
  printf -v "$__var" '%s' "$best"
}

other=${SQ_OTHER_SHELL:-}
if [[ -n $other && ! -x $other ]]; then
  echo "SQ_OTHER_SHELL is not executable: $other" >&2
  exit 1
fi
if [[ -n $other ]]; then
  printf '%-10s %12s %12s %10s %12s %10s  %s\n' benchmark "squirrel ms" "lua ms" "sq/lua" "other ms" "sq/other" result
else
  printf '%-10s %12s %12s %10s  %s\n' benchmark "squirrel ms" "lua ms" "sq/lua" result
fi
for name in "${names[@]}"; do
  nut=$here/$name.nut
  luafile=$here/$name.lua
  best_of_3 sq_ms "$sqrun" "$nut"
  sq_out=$last_out
  sq_status=$last_status
  note=
  ((sq_status == 0)) || note="squirrel failed (status $sq_status): $(printf '%s' "$sq_out" | head -n 1)"
  lua_ms=-
  ratio=-
  if ((have_lua)) && [[ -f $luafile ]]; then
    best_of_3 lua_ms "$lua" "$luafile"
    lua_out=$last_out
    if [[ -z $note && $sq_out != "$lua_out" ]]; then
      note="results differ: squirrel '$sq_out' lua '$lua_out'"
    fi
    if ((lua_ms > 0)); then
      ratio=$(awk -v a="$sq_ms" -v b="$lua_ms" 'BEGIN { printf "%.2f", a / b }')
    fi
  fi
  if [[ -n $other ]]; then
    best_of_3 other_ms "$other" "$nut"
    if [[ -z $note && $sq_out != "$last_out" ]]; then
      note="results differ: squirrel '$sq_out' other '$(printf '%s' "$last_out" | grep -m1 .)'"
    fi
    other_ratio=-
    if ((other_ms > 0)); then
      other_ratio=$(awk -v a="$sq_ms" -v b="$other_ms" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '%-10s %12s %12s %10s %12s %10s  %s\n' "$name" "$sq_ms" "$lua_ms" "$ratio" "$other_ms" "$other_ratio" "${note:-$sq_out}"
  else
    printf '%-10s %12s %12s %10s  %s\n' "$name" "$sq_ms" "$lua_ms" "$ratio" "${note:-$sq_out}"
  fi
done
