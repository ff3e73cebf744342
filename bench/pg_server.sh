#!/usr/bin/env bash
# A PostgreSQL server for the benchmark: `start DIR` makes the tests' socket-only cluster in
# DIR (tests/tools/pg_cluster.sh), restarts it with the server's default settings (fsync and
# synchronous commit on, as an office's server runs) and creates the empty database "bench",
# printing the URL to pass; `stop DIR` stops it and removes DIR.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
cluster=$(dirname "$0")/../tests/tools/pg_cluster.sh
case $cmd in
  start)
    "$cluster" start "$dir"
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    as=()
    [[ $(id -u) -eq 0 ]] && as=(runuser -u nobody --)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 restart \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir'" >/dev/null
    psql -q "host=$dir user=hollenby dbname=postgres" -c "CREATE DATABASE bench"
    echo "postgresql:///bench?host=${dir//\//%2F}&user=hollenby"
    ;;
  stop) "$cluster" stop "$dir" ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
