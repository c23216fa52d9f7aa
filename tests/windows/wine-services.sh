# Sourced by the Windows test scripts; not run.
#
# keep_wine_services WINEPREFIX_LOG: starts wine's own processes (its
# services and desktop, which the first program of a prefix starts) once,
# with their standard error in WINEPREFIX_LOG, and keeps them running until
# stop_wine_services. Started by a test's program instead, they would
# inherit that program's standard error, and their rare faults ("wine:
# Unhandled ...") would land in its log as if the program had written them.
# One idle cmd, reading a pipe this shell holds open, keeps them alive.
keep_wine_services() {
  exec {wine_keeper}> >(exec /usr/lib/wine/wine64 cmd >/dev/null 2>"$1")
  # The services are up once a program has run to its end.
  timeout 120 /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>>"$1" || true
}

stop_wine_services() {
  [ -n "${wine_keeper:-}" ] && exec {wine_keeper}>&-
  wine_keeper=""
  timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}
