#!/usr/bin/env bash
# Builds the libFuzzer targets with clang through the fuzz preset (the project
# itself builds with g++) and runs each on a fixed number of generated inputs
# from a fixed seed, so a run is repeatable and ends however fast the machine
# is. A finding stops the script; its input is left in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
bin="${out}/tests/fuzz"

run() {
  local fuzzer=$1 runs=$2
  echo "=== fuzz ${fuzzer}: ${runs} inputs ==="
  # The time limit is only a ceiling for a slow machine: reaching it ends the
  # run without failing it.
  if ! ASAN_OPTIONS=detect_leaks=1 "${bin}/${fuzzer}_fuzzer" -seed=1 -runs="${runs}" \
      -max_total_time=60 -max_len=1100 -artifact_prefix="${out}/${fuzzer}-" \
      >"${out}/${fuzzer}.log" 2>&1; then
    cat "${out}/${fuzzer}.log"
    echo "fuzz ${fuzzer}: FAILED (input saved in ${out}/)" >&2
    return 1
  fi
  tail -n 1 "${out}/${fuzzer}.log"
}

run block_reader "${FUZZ_RUNS:-200000}"
run validators "${FUZZ_RUNS:-3000000}"
