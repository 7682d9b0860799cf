#!/usr/bin/env bash
# Builds the libFuzzer targets with clang through the fuzz workflow (the
# project itself builds with g++) and runs each that tests/fuzz/CMakeLists.txt
# names, in its order, from a fixed seed: first the inputs kept in
# tests/fuzz/corpus/<fuzzer>/ (seeds, and every input a fuzzer was once
# caught out by), then the fixed number of generated inputs named with it,
# about a minute's worth each here, so that a run is repeatable and ends
# however fast the machine is. A finding stops the script; its input is left in
# build/fuzz/ as <fuzzer>-crash-<sha1> (or -timeout-, -leak-, -oom-).
#
# FUZZ_TIME=<seconds> runs each fuzzer for that long instead and keeps what it
# learns in build/fuzz/corpus/<fuzzer>/ for the next such run;
# FUZZ_RUNS=<n> runs each on n generated inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/fuzz
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset fuzz
bin="${out}/tests/fuzz"

run() {
  local fuzzer=$1 runs=$2
  local corpus=()
  if [[ -d "tests/fuzz/corpus/${fuzzer}" ]]; then
    # libFuzzer adds the inputs it finds to its first folder: the build's,
    # never the kept ones. A fixed run starts from the kept ones alone.
    [[ -n "${FUZZ_TIME:-}" ]] || rm -rf "${out}/corpus/${fuzzer}"
    mkdir -p "${out}/corpus/${fuzzer}"
    corpus=("${out}/corpus/${fuzzer}" "tests/fuzz/corpus/${fuzzer}")
  fi
  # The time limit is only a ceiling for a slow machine: reaching it ends the
  # run without failing it.
  local limits=(-runs="${runs}" -max_total_time=60)
  [[ -z "${FUZZ_TIME:-}" ]] || limits=(-max_total_time="${FUZZ_TIME}")
  echo "=== fuzz ${fuzzer}: ${limits[*]} ==="
  # A quarantine smaller than ASan's 256 MB still holds all that one input
  # frees, and spares the dialog's fuzzer the page faults that halve its
  # speed. An input that runs for half a minute hangs.
  if ! ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 "${bin}/${fuzzer}_fuzzer" -seed=1 "${limits[@]}" \
      -max_len=1100 -timeout=30 -artifact_prefix="${out}/${fuzzer}-" "${corpus[@]}" \
      >"${out}/${fuzzer}.log" 2>&1; then
    cat "${out}/${fuzzer}.log"
    echo "fuzz ${fuzzer}: FAILED (input saved in ${out}/)" >&2
    return 1
  fi
  # libFuzzer's last count (inputs, coverage, inputs a second), then its end.
  grep -E '^#[0-9]+[[:space:]]+DONE' "${out}/${fuzzer}.log" || true
  tail -n 1 "${out}/${fuzzer}.log"
}

# The build lists its fuzzers, one a line: the name, the generated inputs of
# a fixed run.
mapfile -t fuzzers <"${bin}/fuzzers.txt"
for line in "${fuzzers[@]}"; do
  read -r fuzzer runs <<<"${line}"
  run "${fuzzer}" "${FUZZ_RUNS:-${runs}}"
done
