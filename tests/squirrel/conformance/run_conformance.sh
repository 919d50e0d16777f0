#!/usr/bin/env bash
# Runs one conformance script under sqrun and checks it against the expectations written in it:
# "// expect: <line>" (stdout, in order), "// expect runtime error[: <text>]",
# "// expect compile error[: <text>]" (the text, e.g. "line = (2) column = (5) : error ...", must be
# part of the report on stderr).
# Usage: run_conformance.sh <sqrun> <script.nut> <work dir>
set -u

sqrun=$(realpath -- "$1")
script=$(realpath -- "$2")
work=$3

if [[ ! -x $sqrun ]]; then
  echo "sqrun not found: $sqrun" >&2
  exit 2
fi

# Each script gets an empty directory of its own, so io tests can run in parallel.
rm -rf "$work"
mkdir -p "$work"
expected=$work/expected.txt
actual=$work/stdout.txt
errout=$work/stderr.txt

sed -n 's|.*// expect: \{0,1\}\(.*\)$|\1|p' "$script" | sed 's/\r$//' >"$expected"
runtime_line=$(grep -m1 -o '// expect runtime error.*' "$script" || true)
compile_error=0
grep -q '// expect compile error' "$script" && compile_error=1
compile_text=$(grep -m1 -o '// expect compile error: .*' "$script" | sed 's|^// expect compile error: ||; s/\r$//' || true)

runtime_error=0
runtime_text=
if [[ -n $runtime_line ]]; then
  runtime_error=1
  runtime_text=$(printf '%s' "$runtime_line" | sed -n 's|^// expect runtime error: \{0,1\}\(.*\)$|\1|p' | sed 's/\r$//')
fi

(cd "$work" && "$sqrun" "$script" >"$actual" 2>"$errout" </dev/null)
status=$?

# A last line printed without a newline still counts as a line.
if [[ -s $actual && $(tail -c1 "$actual" | od -An -c | tr -d ' ') != '\n' ]]; then
  echo >>"$actual"
fi

failures=()

if grep -Eq 'AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|\.(c|cc|cpp|h):[0-9]+:[0-9]+: runtime error:' "$errout"; then
  failures+=("a sanitizer reported a fault")
fi

if ((compile_error)); then
  ((status == 1)) || failures+=("expected a compile error (exit status 1), got exit status $status")
  [[ -s $errout ]] || failures+=("expected a compile error message on stderr, got none")
  if [[ -n $compile_text ]]; then
    grep -Fq -- "$compile_text" "$errout" || failures+=("stderr does not contain the compile error: $compile_text")
  fi
  # A script that does not compile ends its stdout with the interpreter's "Error [message]" line;
  # the expectations list only what came before it.
  last=$(tail -n 1 "$actual")
  if [[ $last == "Error ["*"]" ]]; then
    head -n -1 "$actual" >"$actual.tmp" && mv "$actual.tmp" "$actual"
  else
    failures+=("expected an \"Error [message]\" line at the end of stdout, got: $last")
  fi
elif ((runtime_error)); then
  ((status == 1)) || failures+=("expected a runtime error (exit status 1), got exit status $status")
  if [[ -n $runtime_text ]]; then
    grep -Fq -- "$runtime_text" "$errout" || failures+=("stderr does not contain the error text: $runtime_text")
  else
    [[ -s $errout ]] || failures+=("expected an error message on stderr, got none")
  fi
else
  ((status == 0)) || failures+=("expected exit status 0, got $status")
fi

if ! cmp -s "$expected" "$actual"; then
  failures+=("stdout differs from the expected lines")
fi

if ((${#failures[@]} == 0)); then
  exit 0
fi

echo "FAIL: $script"
for f in "${failures[@]}"; do
  echo "  - $f"
done
if ! cmp -s "$expected" "$actual"; then
  echo "--- stdout diff (expected vs actual) ---"
  diff -u --label expected --label actual "$expected" "$actual"
fi
if [[ -s $errout ]]; then
  echo "--- stderr (first 40 lines) ---"
  head -n 40 "$errout"
fi
exit 1
