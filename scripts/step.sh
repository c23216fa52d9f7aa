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
