#!/usr/bin/env bash
# first-start.sh EXE WORK [PREFIX]: the first start of an installed Quillmark, as a person would
# make it, under Xvfb with a fresh home in WORK: an SQLite alias is put into the user's folder,
# the sign-in picks it with the keyboard, the main window opens and is closed through File > Exit.
# Then the settings must be in the user's folder and nothing may have changed under PREFIX
# (default: the folder above the executable's bin/). Run as root, the program runs as "nobody".
set -euo pipefail
exe=$1 work=$2 prefix=${3:-$(dirname "$(dirname "$1")")}
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() { local n=$1; shift; for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

home=$work/home
rm -rf "$home"; mkdir -p "$home/.config/quillmark" "$home/run"
chmod 755 "$work"; chmod 700 "$home/run"
sqlite3 "$home/local.db" "CREATE TABLE note(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO note(body) VALUES ('hello');"
printf '[Local]\nDriverName=SQLite\nDatabase=%s\nUser_Name=\n' "$home/local.db" > "$home/.config/quillmark/dbxconnections.ini"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$home"
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

exec 5>"$work/display"; Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & xpid=$!; exec 5>&-
trap 'kill "$xpid" 2>/dev/null || true; [ -n "${apid:-}" ] && kill "$apid" 2>/dev/null || true' EXIT
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
wait_for 100 xdpyinfo || fail "Xvfb does not answer"

touch "$work/stamp"; sleep 1   # file times have a resolution of a second on some file systems
env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  "${as[@]}" "$exe" >"$work/app.log" 2>&1 & apid=$!

window() { xdotool search --onlyvisible --name "$1" | head -n 1; }
wid=
for _ in $(seq 200); do wid=$(window '^Login\.\.\.$' || true); [ -n "$wid" ] && break; sleep 0.1; done
[ -n "$wid" ] || { cat "$work/app.log"; fail "no sign-in window"; }
sleep 0.3; xdotool windowfocus --sync "$wid"
# The password field has the focus; four tabs on is the alias list.
xdotool key --delay 50 Tab Tab Tab Tab Down Return
for _ in $(seq 200); do wid=$(window '^Quillmark v2\.1 DBX - Local$' || true); [ -n "$wid" ] && break; sleep 0.1; done
[ -n "$wid" ] || { cat "$work/app.log"; fail "no main window after the sign-in"; }
sleep 0.5; xdotool windowfocus --sync "$wid"
xdotool key --delay 100 alt+f x
for _ in $(seq 100); do kill -0 "$apid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$apid" 2>/dev/null && fail "the program did not end after File > Exit"
wait "$apid" || fail "the program ended with $?"; apid=

settings=$home/.config/quillmark/quillmark.ini
[ -f "$settings" ] || fail "no settings file in the user's folder"
grep -qx 'Alias=Local' "$settings" || fail "the sign-in alias is not in $settings"
grep -qi '^TreeViewWidth=' "$settings" || fail "the window layout is not in $settings"
changed=$(find "$prefix" -newer "$work/stamp" | head)
[ -z "$changed" ] || fail "written under $prefix: $changed"
echo "first start: settings in $settings, nothing written under $prefix"
