#!/usr/bin/env bash
# Starts the standalone app (on the display given by DISPLAY) with a settings
# file nested 50,000 levels deep: the app sets the file aside, keeps running
# with its defaults, and writes new settings in its place.
# It runs with a temporary home and product folders of its own.
#   starts-with-damaged-settings.sh <app>
set -euo pipefail
app=$1
HOME=$(mktemp -d "${TMPDIR:-/tmp}/klavor-damaged-XXXXXX")
export HOME KLAVOR_FOLDERS=$HOME/folders
unset XDG_CONFIG_HOME XDG_DATA_HOME
settings="$HOME/.config/Klavor Drovia.settings"
mkdir -p "$HOME/.config"
{
    printf '<PROPERTIES>'
    for _ in $(seq 50000); do printf '<VALUE>'; done
} >"$settings"

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$HOME"' EXIT

# The file is set aside before the window opens; generous, for a loaded machine.
for _ in $(seq 600); do
    [ -f "$settings.unreadable" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the app ended" >&2; exit 1; }
    sleep 0.1
done
[ -f "$settings.unreadable" ] || { echo "the settings file was not set aside" >&2; exit 1; }
[ "$(wc -c <"$settings.unreadable")" -eq $((12 + 50000 * 7)) ]

# Still running a while later, its window open on the defaults.
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "the app ended" >&2; exit 1; }
echo "set aside and running"
