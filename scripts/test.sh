#!/usr/bin/env bash
# Builds and runs every test headless, with private database servers started for the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" test

free_port() {
  for p in $(seq "$1" $(( $1 + 500 ))); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}
export SVC_DIR; SVC_DIR=$(mktemp -d /tmp/quillmark-test.XXXXXX)
export PG_PORT; PG_PORT=$(free_port 55432)
export MY_PORT; MY_PORT=$(free_port 53306)
export FB_PORT; FB_PORT=$(free_port 53050)
cleanup() { "$root/scripts/services.sh" keychain_stop || true; "$root/scripts/services.sh" stop || true; rm -rf "$SVC_DIR"; }
trap cleanup EXIT
"$root/scripts/services.sh" start
for kv in $("$root/scripts/services.sh" env); do export "${kv?}"; done
"$root/scripts/services.sh" keychain_start
for kv in $("$root/scripts/services.sh" keychain_env); do export "${kv?}"; done

# The tests never touch the user's own settings, key file or keychain: the session bus is one that
# is not there, and only the keychain tests reach the test keychain (QM_KEYCHAIN_BUS).
export XDG_CONFIG_HOME=$SVC_DIR/config XDG_RUNTIME_DIR=$SVC_DIR/run QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS=unix:path=$SVC_DIR/no-bus
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" "$@"
