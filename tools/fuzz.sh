#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 40), starting from the seed corpus in fuzz/corpus (not changed).
# Prints the executions of each target; any finding fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
seconds=${FUZZ_SECONDS:-40}
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DHELIORAMA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build-fuzz" -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One target on each core at a time: the same time for each, less waiting.
fuzz() {
  local target=$1 leaks=1
  mkdir -p "$work/$target"
  # The wrapped exit() of MAKDSK's error display skips destructors.
  [ "$target" = makdsk ] && leaks=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=$leaks "$top/build-fuzz/fuzz/fuzz_$target" \
     -max_total_time="$seconds" -detect_leaks=$leaks -artifact_prefix="$work/$target-" \
     -print_final_stats=1 "$work/$target" "$top/fuzz/corpus/$target" >"$work/$target.log" 2>&1)
}
targets=(earthmap settings citylist makdsk desktop_answers)
declare -A pids
for target in "${targets[@]}"; do
  while [ "$(jobs -pr | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$target" &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    tail -n 40 "$work/$target.log"
    echo "fuzz_$target: FINDING (input saved in $work)"
    failed=1
    continue
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
  echo "fuzz_$target: $runs executions in ${seconds} s, no finding"
done
if [ $failed = 1 ]; then
  trap - EXIT
  exit 1
fi
