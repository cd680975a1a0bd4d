#!/bin/sh
# Builds the Debian package in a build folder, unpacks it into a temporary
# folder and plays one headless game from there, as a user who installed it
# would: the data lands in that user's data folder, nothing is read from the
# build or the sources.
#   packaging/check_package.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/snakes3d-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls -t "$build"/snakes3d_*.deb | head -n 1)
dpkg-deb -x "$deb" "$work/root"
root=$work/root
fail() { echo "check_package: $*" >&2; exit 1; }

for file in usr/bin/snakes3d usr/bin/snakes3d-server usr/share/applications/snakes3d.desktop \
    usr/lib/systemd/system/snakes3d-server.service usr/share/man/man6/snakes3d.6.gz \
    usr/share/man/man8/snakes3d-server.8.gz; do
  [ -s "$root/$file" ] || fail "$file is missing from $deb"
done
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/snakes3d.png
  [ -s "$icon" ] || fail "the ${size}x${size} icon is missing"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/snakes3d" --version)" = "snakes3d $version" ] || fail "snakes3d --version does not say $version"
[ "$("$root/usr/bin/snakes3d-server" --version)" = "snakes3d-server $version" ] ||
  fail "snakes3d-server --version does not say $version"
zcat "$root/usr/share/man/man6/snakes3d.6.gz" | grep -q -- '\\-\\-autoplay' || fail "the manual page lacks the options"
if command -v systemd-analyze >/dev/null 2>&1; then
  # Exposure 0 (locked down) to 10 (nothing held back), given in tenths;
  # the unit stays at 2 or below.
  (cd "$work" && systemd-analyze security --offline=true --threshold=20 \
    "$root/usr/lib/systemd/system/snakes3d-server.service" >"$work/security.txt") ||
    { cat "$work/security.txt"; fail "the server's unit is not hardened enough"; }
fi

# One whole game, as a user with a home of their own and no settings.
mkdir -p "$work/home"
env -u SNAKES3D_DATA_DIR -u XDG_DATA_HOME HOME="$work/home" SDL_AUDIODRIVER=dummy \
  "$root/usr/bin/snakes3d" --headless --autoplay --games 1 --seed 5 --report "$work/report.json" >"$work/game.log" 2>&1 ||
  { cat "$work/game.log"; fail "the installed game did not play its game"; }
python3 - "$work/report.json" <<'PY' || fail "the game's report says no game was won"
import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if r["completed"] == 1 and r["side1Wins"] + r["side2Wins"] == 1 else 1)
PY
[ -f "$work/home/.local/share/snakes3d/settings.db" ] || fail "the game kept no data in the user's data folder"
echo "check_package: $(basename "$deb") installs and plays; $(grep '^autoplay:' "$work/game.log")"
