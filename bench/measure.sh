# Sourced by the benchmarks (bench/run.sh, bench/windows.sh); not run. Both
# functions keep their files in $work.

# measure NAME RUNS (PREPARE COMMAND)...: runs the commands in turns, one
# run of each after the other, RUNS rounds after one warm-up round (so the page
# cache is warm), each after its PREPARE, which is not timed. In turns, not
# each command's runs in a block: a machine that gets slower or faster while
# it measures (other developers' builds, the file system's state) then weighs
# on every command alike, and the ratios of the table hold. Each round starts
# one command further on, so that no command always follows the same one: a
# run may pay for the writes of the run before it (under wine, up to half
# again), and each command pays that alike. Each command's median, fastest
# and slowest run, in seconds, go into NAME.csv, a row each.
measure() {
  local name=$1 count=$2
  shift 2
  local prepares=() commands=() times=()
  while [ $# -gt 0 ]; do
    prepares+=("$1")
    commands+=("$2")
    times+=("")
    shift 2
  done
  echo "== $name"
  local round turn i start end
  for ((round = 0; round <= count; round++)); do
    for ((turn = 0; turn < ${#commands[@]}; turn++)); do
      i=$(((turn + round) % ${#commands[@]}))
      eval "${prepares[i]}" >/dev/null
      start=$EPOCHREALTIME
      eval "${commands[i]}" >/dev/null
      end=$EPOCHREALTIME
      [ "$round" -eq 0 ] || times[i]+="$start $end "
    done
  done
  echo "command,median,min,max" >"$work/$name.csv"
  for ((i = 0; i < ${#commands[@]}; i++)); do
    # shellcheck disable=SC2086 # the pairs of times split on purpose
    printf '%s %s\n' ${times[i]} | awk '{ print $2 - $1 }' | sort -g |
      awk -v row="$i" '{ t[NR] = $1 }
        END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
              printf "%d,%.6f,%.6f,%.6f\n", row, m, t[1], t[NR] }' >>"$work/$name.csv"
    # The command through the environment: awk -v would read its backslashes.
    COMMAND=${commands[i]} awk -F, -v row="$i" -v runs="$count" 'NR == row + 2 {
      printf "  median %.3f s (%.3f ... %.3f s, %d runs): %s\n", $2, $3, $4, runs, ENVIRON["COMMAND"] }' "$work/$name.csv" |
      sed "s|$work/||g"
  done
}

# median NAME ROW: the median in seconds of the ROW-th command of NAME.csv.
median() {
  awk -F, -v row="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") column = i }
                       NR == row + 1 { print $column }' "$work/$1.csv"
}
