#!/usr/bin/env bash
# private-server.sh pg|my start|kill|pause|resume|stop DIR PORT — a PostgreSQL or MariaDB server of
# one test alone, in DIR on loopback PORT, so killing it is felt by nobody else. "start" makes the
# data folder the first time and starts the server again on the same port and folder after a kill.
# "kill" is the crash: pg_ctl stop -m immediate, or SIGKILL of mariadbd. "pause"/"resume" stop and
# continue the server's main process (new sign-ins hang). Run as root. User qm_test, database qm_test.
set -euo pipefail
kind=$1 cmd=$2 dir=$3 port=$4
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
wait_for() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
pg() { su postgres -c "$*"; }
pid_of() {
  case $kind in
    pg) head -n 1 "$dir/postmaster.pid" ;;
    my) cat "$dir/mysqld.pid" ;;
  esac
}

pg_start() {
  if [ ! -s "$dir/PG_VERSION" ]; then
    install -d -o postgres -g postgres "$dir"
    pg "$PGBIN/initdb -D $dir -U postgres --auth-local=trust --auth-host=trust --no-sync -E UTF8" \
      "--locale=C.UTF-8" >"$dir.initdb.log" 2>&1 || { cat "$dir.initdb.log"; exit 1; }
  fi
  pg "$PGBIN/pg_ctl -D $dir -l $dir/log -w -t 30" \
    "-o '-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off' start" >/dev/null \
    || { cat "$dir/log"; exit 1; }
  local psql=(psql -h "$dir" -p "$port" -U postgres -qtA -v ON_ERROR_STOP=1)
  "${psql[@]}" -c "DO \$\$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname='qm_test')
    THEN CREATE ROLE qm_test LOGIN PASSWORD 'qm_test_pw'; END IF; END\$\$" >/dev/null
  [ "$("${psql[@]}" -c "SELECT 1 FROM pg_database WHERE datname='qm_test'")" = 1 ] \
    || "${psql[@]}" -c "CREATE DATABASE qm_test OWNER qm_test" >/dev/null
}

my_start() {
  if [ ! -d "$dir/data/mysql" ]; then
    # A temporary folder of its own: servers set up side by side collide in /tmp.
    install -d -o mysql -g mysql "$dir" "$dir/tmp"
    mariadb-install-db --no-defaults --user=mysql --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log"; exit 1; }
  fi
  rm -f "$dir/mysqld.pid"
  setsid mariadbd --no-defaults --user=mysql --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
    --port="$port" --bind-address=127.0.0.1 --log-error="$dir/error.log" --skip-log-bin \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci </dev/null >/dev/null 2>&1 &
  wait_for 300 mariadb-admin --socket="$dir/mysqld.sock" ping || { cat "$dir/error.log"; exit 1; }
  mariadb --socket="$dir/mysqld.sock" -uroot -e "CREATE DATABASE IF NOT EXISTS qm_test CHARACTER SET utf8mb4;
    CREATE USER IF NOT EXISTS 'qm_test'@'127.0.0.1' IDENTIFIED BY 'qm_test_pw';
    GRANT ALL ON qm_test.* TO 'qm_test'@'127.0.0.1';"
}

case $kind-$cmd in
  pg-start) pg_start ;;
  my-start) my_start ;;
  pg-kill) pg "$PGBIN/pg_ctl -D $dir -m immediate -w -t 30 stop" >/dev/null ;;
  my-kill)
    pid=$(pid_of); kill -KILL "$pid"
    wait_for 300 bash -c "! kill -0 $pid" ;;
  *-pause) kill -STOP "$(pid_of)" ;;
  *-resume) kill -CONT "$(pid_of)" ;;
  pg-stop)
    [ -s "$dir/postmaster.pid" ] && { kill -CONT "$(pid_of)" 2>/dev/null || true
      pg "$PGBIN/pg_ctl -D $dir -m immediate -w -t 30 stop" >/dev/null 2>&1 || true; }
    rm -rf "$dir" ;;
  my-stop)
    if [ -s "$dir/mysqld.pid" ]; then pid=$(pid_of); kill -CONT "$pid" 2>/dev/null || true
      kill -KILL "$pid" 2>/dev/null || true; wait_for 300 bash -c "! kill -0 $pid" || true; fi
    rm -rf "$dir" ;;
  *) echo "usage: $0 pg|my start|kill|pause|resume|stop DIR PORT" >&2; exit 2 ;;
esac
