#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite: the plain build
# (the ci preset, where a compiler warning fails the build), then under
# AddressSanitizer + UndefinedBehaviorSanitizer, then under
# ThreadSanitizer, then the Debian package built from the plain build and
# checked, then the fuzzers for a fixed number of inputs, then the
# end-to-end HID test in a virtual machine. Stops at the first failure.
#
# What each step builds and runs is CMakePresets.json's: a build is its
# workflow preset (configure, build, its tests), the package check and the
# virtual machine are the plain build's ctest tests of the labels package and
# e2e, which the builds' own test runs leave out. A check this machine cannot
# run prints "SKIPPED: <reason>" and ctest counts it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh --tests

# The presets leave the number of jobs to the machine: here, every core.
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=${jobs} CTEST_PARALLEL_LEVEL=${jobs}
echo "=== ci ==="
cmake --workflow --preset ci
echo "=== asan ==="
cmake --workflow --preset asan
echo "=== tsan ==="
cmake --workflow --preset tsan
ctest --preset package
./scripts/fuzz.sh
ctest --preset e2e
echo "All tests passed (ci, asan, tsan, the Debian package, fuzz and the end-to-end run, each unless SKIPPED above)."
