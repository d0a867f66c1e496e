#!/usr/bin/env bash
# services.sh start|stop|env — private PostgreSQL, MariaDB and Firebird instances on loopback in
# $SVC_DIR (Firebird with its own security database and the employee sample). Run as root (or with
# sudo). Nothing outside $SVC_DIR is created or started.
# "env" prints the QM_* variables the integration tests read.
# services.sh keychain_start|keychain_stop|keychain_env — a desktop keychain for the tests.
set -euo pipefail
SVC_DIR=${SVC_DIR:-/tmp/quillmark-services}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PGD=$SVC_DIR/pg; MYD=$SVC_DIR/my
FBD=$SVC_DIR/fb; FDB=$FBD/employee.fdb; FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
PG_PORT=${PG_PORT:-55432}; MY_PORT=${MY_PORT:-53306}; FB_PORT=${FB_PORT:-53050}
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
wait_for() { local n=$1; shift; for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

start() {
  $sudo mkdir -p "$SVC_DIR"; $sudo chmod 755 "$SVC_DIR"
  if [ ! -s "$PGD/PG_VERSION" ]; then
    $sudo rm -rf "$PGD"; $sudo install -d -o postgres -g postgres "$PGD"
    echo postgres | $sudo tee "$SVC_DIR/pgpw" >/dev/null; $sudo chown postgres "$SVC_DIR/pgpw"
    $sudo su postgres -c "$PGBIN/initdb -D $PGD -U postgres --auth-local=trust --auth-host=scram-sha-256 --pwfile=$SVC_DIR/pgpw --no-sync -E UTF8 --locale=C.UTF-8" >/dev/null
  fi
  if ! $sudo su postgres -c "$PGBIN/pg_ctl -D $PGD status" >/dev/null 2>&1; then
    $sudo su postgres -c "$PGBIN/pg_ctl -D $PGD -l $PGD/log -w -t 30 -o '-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PGD -c fsync=off -c max_connections=200' start" >/dev/null
  fi
  PSQL=($sudo psql -h "$PGD" -p "$PG_PORT" -U postgres -qtA -v ON_ERROR_STOP=1)
  "${PSQL[@]}" -c "DO \$\$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname='qm_test') THEN CREATE ROLE qm_test LOGIN PASSWORD 'qm_test_pw'; END IF; END\$\$" >/dev/null
  [ "$("${PSQL[@]}" -c "SELECT 1 FROM pg_database WHERE datname='qm_test'")" = 1 ] || "${PSQL[@]}" -c "CREATE DATABASE qm_test OWNER qm_test" >/dev/null

  if [ ! -d "$MYD/data/mysql" ]; then
    $sudo rm -rf "$MYD"; $sudo install -d -o mysql -g mysql "$MYD"
    $sudo mariadb-install-db --no-defaults --user=mysql --datadir="$MYD/data" --auth-root-authentication-method=socket --skip-test-db >"$SVC_DIR/my-install.log" 2>&1
  fi
  if ! $sudo mariadb-admin --socket="$MYD/mysqld.sock" ping >/dev/null 2>&1; then
    $sudo setsid mariadbd --no-defaults --user=mysql --datadir="$MYD/data" --socket="$MYD/mysqld.sock" --pid-file="$MYD/mysqld.pid" \
      --port="$MY_PORT" --bind-address=127.0.0.1 --log-error="$MYD/error.log" --skip-log-bin --innodb-flush-log-at-trx-commit=0 \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci </dev/null >/dev/null 2>&1 &
    wait_for 300 $sudo mariadb-admin --socket="$MYD/mysqld.sock" ping || { $sudo cat "$MYD/error.log"; exit 1; }
  fi
  $sudo mariadb --socket="$MYD/mysqld.sock" -uroot -e "CREATE DATABASE IF NOT EXISTS qm_test CHARACTER SET utf8mb4;
    CREATE USER IF NOT EXISTS 'qm_test'@'127.0.0.1' IDENTIFIED BY 'qm_test_pw'; CREATE USER IF NOT EXISTS 'qm_test'@'localhost' IDENTIFIED BY 'qm_test_pw';
    GRANT ALL ON qm_test.* TO 'qm_test'@'127.0.0.1'; GRANT ALL ON qm_test.* TO 'qm_test'@'localhost';"

  if [ -x /usr/sbin/firebird ]; then start_firebird; fi
}

# The server and the embedded isql both read $FIREBIRD/firebird.conf: our port, our security database.
FB=(/usr/bin/env FIREBIRD="$FBD" FIREBIRD_LOCK="$FBD/lock" FIREBIRD_TMP="$FBD/tmp"
  setpriv --reuid=firebird --regid=firebird --init-groups)
fb() { $sudo "${FB[@]}" "$@"; }

start_firebird() {
  if [ ! -s "$FDB" ]; then
    $sudo rm -rf "$FBD"; $sudo install -d -o firebird -g firebird "$FBD" "$FBD/lock" "$FBD/tmp"
    for f in plugins intl lib UDF firebird.msg; do $sudo ln -s "$FBLIB/$f" "$FBD/$f"; done
    $sudo cp /etc/firebird/3.0/plugins.conf "$FBD/plugins.conf"
    printf '%s\n' "RemoteServicePort = $FB_PORT" "RemoteBindAddress = 127.0.0.1" "ServerMode = Super" \
      "IpcName = quillmark_fb_$FB_PORT" "SecurityDatabase = $FBD/security3.fdb" "AuthServer = Srp" \
      "UserManager = Srp" | $sudo tee "$FBD/firebird.conf" >/dev/null
    printf 'security.db = %s\n{\n\tRemoteAccess = false\n}\n' "$FBD/security3.fdb" | $sudo tee "$FBD/databases.conf" >/dev/null
    # Embedded, before the server holds the files: the security database, SYSDBA, the sample, our user.
    { echo "create database '$FBD/security3.fdb'; input /usr/share/firebird/3.0/security.sql; commit;"
      echo "create user SYSDBA password '$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')' using plugin Srp; commit;"
    } | fb isql-fb -b -q -user SYSDBA >"$SVC_DIR/fb_security.log" 2>&1 || { cat "$SVC_DIR/fb_security.log"; exit 1; }
    { zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz \
        | sed "s|create database 'employee.fdb';|create database '$FDB';|"
      printf "create or alter user qm_test password 'qm_test_pw' using plugin Srp;\ncommit;\n"
      printf "grant all on employee to user qm_test;\ncommit;\n"
    } | fb isql-fb -b -q -user SYSDBA >"$SVC_DIR/fb_employee.log" 2>&1 || { cat "$SVC_DIR/fb_employee.log"; exit 1; }
  fi
  if ! fb_running; then
    $sudo "${FB[@]}" setsid /usr/sbin/firebird </dev/null >"$SVC_DIR/fb_server.log" 2>&1 &
    echo $! | $sudo tee "$FBD/firebird.pid" >/dev/null
    wait_for 100 bash -c "(exec 3<>/dev/tcp/127.0.0.1/$FB_PORT)" || { cat "$SVC_DIR/fb_server.log"; exit 1; }
  fi
}

fb_running() { [ -s "$FBD/firebird.pid" ] && $sudo kill -0 "$($sudo cat "$FBD/firebird.pid")" 2>/dev/null; }

stop() {
  [ -d "$PGD" ] && $sudo su postgres -c "$PGBIN/pg_ctl -D $PGD -m fast -w -t 30 stop" >/dev/null 2>&1 || true
  if [ -s "$MYD/mysqld.pid" ]; then $sudo kill "$($sudo cat "$MYD/mysqld.pid")" 2>/dev/null || true
    for _ in $(seq 300); do [ -e "$MYD/mysqld.pid" ] || break; sleep 0.1; done; fi
  if fb_running; then $sudo kill "$($sudo cat "$FBD/firebird.pid")" 2>/dev/null || true
    for _ in $(seq 300); do fb_running || break; sleep 0.1; done; fi
}

env() {
  echo "QM_PG_HOST=127.0.0.1 QM_PG_PORT=$PG_PORT QM_PG_DB=qm_test QM_PG_USER=qm_test QM_PG_PASSWORD=qm_test_pw"
  echo "QM_MY_HOST=127.0.0.1 QM_MY_PORT=$MY_PORT QM_MY_DB=qm_test QM_MY_USER=qm_test QM_MY_PASSWORD=qm_test_pw"
  echo "QM_FB_DB=127.0.0.1/$FB_PORT:$FDB QM_FB_USER=qm_test QM_FB_PASSWORD=qm_test_pw"
}

# Desktop keychains for the tests, each gnome-keyring's Secret Service on a private session bus in
# $SVC_DIR/keychain/NAME, its login keyring made with a test password: "open" is unlocked, "locked"
# is locked (unlocking needs a prompt, which there is no desktop to show), and "stalled" is stopped,
# so it takes calls and never answers. Runs as the caller.
KC=$SVC_DIR/keychain
KC_PASSWORD=qm_keyring_pw
keychain_owned() {
  dbus-send --bus="unix:path=$KC/$1/bus" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
keychain_daemon() {   # NAME [--unlock]
  local d=$KC/$1
  ( export DBUS_SESSION_BUS_ADDRESS="unix:path=$d/bus" HOME="$d/home" XDG_DATA_HOME="$d/home/.local/share" \
      XDG_CONFIG_HOME="$d/home/.config" XDG_RUNTIME_DIR="$d/run"
    printf %s "$KC_PASSWORD" | setsid gnome-keyring-daemon --foreground ${2:-} --components=secrets \
      >>"$d/daemon.log" 2>&1 &
    echo $! >"$d/daemon.pid" )
  # Never asked for by name before the daemon owns it: the bus would start another by activation.
  for _ in $(seq 100); do keychain_owned "$1" && return 0; sleep 0.1; done
  cat "$d/bus.log" "$d/daemon.log" >&2; echo "The test keychain $1 did not start" >&2; exit 1
}
keychain_start() {
  for name in open locked stalled; do
    local d=$KC/$name
    mkdir -p "$d/home" "$d/run"; chmod 700 "$KC" "$d" "$d/run"
    dbus-daemon --session --fork --print-pid=1 --address="unix:path=$d/bus" >"$d/bus.pid" 2>"$d/bus.log"
    keychain_daemon "$name" --unlock
  done
  kill "$(cat "$KC/locked/daemon.pid")"   # a new daemon finds the keyring file locked
  for _ in $(seq 100); do keychain_owned locked || break; sleep 0.1; done
  keychain_daemon locked
  kill -STOP "$(cat "$KC/stalled/daemon.pid")"
}
keychain_stop() {
  for name in open locked stalled; do
    for f in "$KC/$name/daemon.pid" "$KC/$name/bus.pid"; do
      if [ -s "$f" ]; then kill -CONT "$(cat "$f")" 2>/dev/null || true; kill "$(cat "$f")" 2>/dev/null || true; fi
      rm -f "$f"
    done
  done
}
keychain_env() {
  echo "QM_KEYCHAIN_BUS=unix:path=$KC/open/bus QM_KEYCHAIN_HOME=$KC/open/home"
  echo "QM_KEYCHAIN_LOCKED_BUS=unix:path=$KC/locked/bus QM_KEYCHAIN_STALLED_BUS=unix:path=$KC/stalled/bus"
}

"$@"
