# Sourced by the scripts that work quietly: `step WHAT COMMAND...` prints WHAT
# as one line and runs COMMAND with its output appended to the file named by
# $log; when COMMAND fails, it prints that output and exits.
step() {
  local what=$1
  shift
  echo "$what"
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $what; it said:"
    cat "$log"
    exit 1
  fi
}

# `suite WHAT BUILD CTEST_ARGUMENT...` runs a CTest suite of the build folder
# BUILD quietly: one line saying so, then, when every test passed, the
# summary and each skipped test with its reason (its own words, from the
# test log: GoogleTest's line after "Skipped", or a script's "skip" line).
# A suite in which every test skipped ran nothing, and says so with the
# reasons: "WHAT: not run here: REASON", never "100% tests passed". A part
# of a test that could not run here ("not run here: WHAT: REASON" in its
# output) is named with its test. When a test fails, it prints the whole
# output ($log) and exits.
suite() {
  local what=$1 build=$2
  shift 2
  echo "running $what"
  local output status=0
  output=$(mktemp /tmp/korvane-suite.XXXXXX.log)
  ctest "$@" >"$output" 2>&1 || status=$?
  cat "$output" >>"$log"
  if [ "$status" -ne 0 ]; then
    rm -f "$output"
    echo "failed: $what; the whole output:"
    cat "$log"
    exit "$status"
  fi
  local total skipped reasons=""
  total=$(sed -nE 's/^[0-9]+% tests passed, [0-9]+ tests failed out of ([0-9]+)$/\1/p' "$output")
  skipped=$({ grep -oE 'Test +#[0-9]+: [^ ]+ [.]* *\*\*\*Skipped' "$output" || true; } |
    sed -E 's/.*: ([^ ]+) .*/\1/' | sort -u)
  if [ -n "$skipped" ]; then
    reasons=$(while read -r name; do
      reason=$(awk -v name="$name" '
        $0 ~ "Testing: " name "$" {inside = 1; next}
        inside && /<end of output>/ {exit}
        inside && after {print; exit}
        inside && / Skipped$/ {after = 1}
        inside && /^(skip|SKIP)/ {print; exit}' "$build/Testing/Temporary/LastTest.log")
      # Without a script's own "skipped:" or "SKIP:" in front.
      reason=$(sed -E 's/^(skipped|skip|SKIP):? *//' <<<"$reason")
      printf '%s\t%s\n' "$name" "${reason:-no reason given}"
    done <<<"$skipped")
  fi
  if [ -z "$total" ] || [ "$total" -eq 0 ]; then
    echo "$what: not run here: no tests were found in $build"
  elif [ -n "$skipped" ] && [ "$(wc -l <<<"$skipped")" -eq "$total" ]; then
    # Every test skipped: the reasons, each once.
    echo "$what: not run here: $(cut -f2 <<<"$reasons" | sort -u | paste -sd';' | sed 's/;/; /g')"
  else
    grep -E '^[0-9]+% tests passed|^Total Test time' "$output"
    if [ -n "$reasons" ]; then
      while IFS=$'\t' read -r name reason; do echo "skipped: $name: $reason"; done <<<"$reasons"
    fi
    # A part of a test that could not run here says so in a line of its own.
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /^not run here: / { print "not run here: " name ": " substr($0, 15) }' \
      "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true
  fi
  rm -f "$output"
}
