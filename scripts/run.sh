#!/usr/bin/env bash
# Builds, makes the demo database and its "Demo" alias when missing, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
bin=$build/bin
if [ ! -s "$bin/demo.db" ]; then
  rm -f "$bin/demo.db.tmp"
  sqlite3 "$bin/demo.db.tmp" < "$root/data/demo.sql" >/dev/null
  mv "$bin/demo.db.tmp" "$bin/demo.db"
fi
# WAL, so that a half-read result in one tab or on the Data page does not lock out writers.
sqlite3 "$bin/demo.db" 'PRAGMA journal_mode=WAL;' >/dev/null
if ! grep -qi '^\[demo\]' "$bin/dbxconnections.ini" 2>/dev/null; then
  printf '\n[Demo]\nDriverName=SQLite\nDatabase=%s\nUser_Name=demo\n' "$bin/demo.db" >> "$bin/dbxconnections.ini"
fi
# On the very first start the sign-in offers the demo alias.
[ -e "$bin/quillmark.ini" ] || printf '[Login]\nAlias=Demo\n' > "$bin/quillmark.ini"
exec "$bin/quillmark"
