#!/usr/bin/env bash
# Installs the Debian packages the project needs when they are missing: scripts/packages.txt,
# plus scripts/packages-test.txt with the argument "test", or scripts/packages-fuzz.txt with
# "fuzz". Quiet when everything is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
[ "${1:-}" = test ] && lists+=("$here/packages-test.txt")
[ "${1:-}" = fuzz ] && lists+=("$here/packages-fuzz.txt")
want=$(grep -hv '^\s*#' "${lists[@]}" | awk 'NF {print $1}' | sort -u)
missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
