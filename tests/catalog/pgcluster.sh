#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the catalog tests, started and stopped by
# CTest around them.
#
#   pgcluster.sh start STATE_DIR   initdb into a temporary folder, start the
#                                  server on a Unix socket there (no TCP), and
#                                  write its location into STATE_DIR/location
#   pgcluster.sh stop STATE_DIR    stop it and remove the folder
#
# initdb and the server refuse to run as root: as root they run as the
# unprivileged user "nobody". When no PostgreSQL binaries are installed the
# location file says so ("absent: ...") and the PostgreSQL tests skip with
# that message; any other failure fails the start.
set -euo pipefail

action=$1
state=$2
mkdir -p "$state"
location_file="$state/location"
# The socket file is named after the port; nothing listens on TCP.
port=5432
user=orn
database=postgres

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case "$action" in
  start)
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
      echo "absent: no PostgreSQL server binaries under /usr/lib/postgresql/*/bin" >"$location_file"
      echo "pgcluster: $(cat "$location_file")"
      exit 0
    fi
    # Short, so that the socket path stays within the system's limit.
    cluster=$(mktemp -d /tmp/orn-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    : >"$location_file"
    if [ "$(id -u)" -eq 0 ]; then
      chown nobody "$cluster"
    fi
    as_owner "$bin/initdb" -D "$cluster/data" -U "$user" --auth=trust -E UTF8 --no-locale \
      >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log"; exit 1; }
    # No durability needed: the cluster lives as long as the tests.
    as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $cluster -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null || { cat "$cluster/server.log"; exit 1; }
    echo "postgresql://$user@localhost:$port/$database?host=$cluster" >"$location_file"
    echo "pgcluster: started at $(cat "$location_file")"
    ;;
  stop)
    if [ -f "$state/cluster" ]; then
      cluster=$(cat "$state/cluster")
      bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
      if [ -n "$bin" ] && [ -d "$cluster/data" ]; then
        as_owner "$bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
      fi
      rm -rf "$cluster"
      rm -f "$state/cluster"
    fi
    rm -f "$location_file"
    echo "pgcluster: stopped"
    ;;
  *)
    echo "usage: pgcluster.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
