#!/usr/bin/env bash
# Builds the fuzzer with the "fuzz" preset and runs it for a bounded time,
# growing a scratch corpus in build-fuzz/corpus from the seeds in the tree.
# Exits non-zero on any finding; the input that broke an invariant or crashed
# is left in build-fuzz/findings/.
# Usage: test/fuzz/run_fuzzer.sh [SECONDS] [more libFuzzer flags]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-60}"
shift $(($# > 0 ? 1 : 0))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus build-fuzz/findings
build-fuzz/test/fuzz/snipt_fuzzer \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict=test/fuzz/snipt.dict -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
  "$@" build-fuzz/corpus test/fuzz/corpus
