#!/usr/bin/env bash
# Starts a private PostgreSQL server for the round-trip tests, listening only on a Unix socket.
#
#   tools/start-postgres.sh          # start (or find running) the server
#   tools/start-postgres.sh stop     # stop it
#
# QZ_PG_DIR (default /tmp/quillex-pg) holds the cluster and the socket; QZ_PG_PORT (default
# 54329) names the socket file .s.PGSQL.<port>. The round-trip tests look for the server there
# and skip when none answers (fail under CI=true). Whether started here or found running, the
# server must answer a query on that socket and port, or the script fails. The cluster trusts
# local connections of the user "postgres" and holds UTF-8 text. Run as root, the server runs as
# the system user postgres (the server refuses to run as root).
set -euo pipefail

dir="${QZ_PG_DIR:-/tmp/quillex-pg}"
port="${QZ_PG_PORT:-54329}"
data="$dir/data"

bindir=""
for candidate in "$(pg_config --bindir 2>/dev/null || true)" /usr/lib/postgresql/*/bin; do
  if [ -n "$candidate" ] && [ -x "$candidate/pg_ctl" ] && [ -x "$candidate/initdb" ]; then
    bindir="$candidate"
  fi
done
if [ -z "$bindir" ]; then
  echo "start-postgres: no PostgreSQL server programs (initdb, pg_ctl) found" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

if [ "${1:-start}" = "stop" ]; then
  if [ -f "$data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop
  fi
  exit 0
fi

mkdir -p "$dir"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$dir"
fi

if [ ! -f "$data/PG_VERSION" ]; then
  as_owner "$bindir/initdb" -D "$data" -U postgres --auth=trust --encoding=UTF8 --locale=C >"$dir/initdb.log"
fi

# The server answers a real query on the socket and port the tests use (a few tries, for a
# server that is still starting).
answers() {
  local psql="psql"
  command -v psql >/dev/null 2>&1 || psql="$bindir/psql"
  local try out
  for try in 1 2 3 4 5; do
    out="$("$psql" -X -q -A -t -h "$dir" -p "$port" -U postgres -d postgres -c 'SELECT 40 + 2' 2>&1)" &&
      [ "$out" = "42" ] && return 0
    sleep 1
  done
  echo "start-postgres: no answer on socket $dir port $port: $out" >&2
  return 1
}

if as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  if ! answers; then
    echo "start-postgres: a server runs on $data but does not answer on socket $dir port $port" >&2
    exit 1
  fi
  echo "PostgreSQL already running: socket $dir, port $port"
  exit 0
fi

as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
  -o "-k $dir -p $port -c listen_addresses= -c fsync=off" start >/dev/null
if ! answers; then
  echo "start-postgres: the server started but does not answer (log: $dir/server.log)" >&2
  exit 1
fi
echo "PostgreSQL running: socket $dir, port $port (psql -h $dir -p $port -U postgres)"
