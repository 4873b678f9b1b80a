#!/usr/bin/env bash
# Starts the standalone app (on the display given by DISPLAY) with each of
# three damaged settings files: one nested 50,000 levels deep, one whose
# plug-in state claims a length of -1 (JUCE's decoder threw std::bad_alloc),
# one whose audio set-up holds XML escaped 50,000 levels deep (JUCE's parser
# overflowed the stack). Each time the app sets the file aside whole, keeps
# running with its defaults, and writes new settings in its place. Then a
# well-formed file holding a processing instruction followed by text, on
# which JUCE's parser loops for ever: the app keeps the file's values and runs,
# leaves the file as it is until it quits (a user's Ctrl-C), and then saves the
# values as JUCE writes them. At its next start it leaves that file alone, to
# the inode.
# Each start has a temporary home and product folders of its own.
#   starts-with-damaged-settings.sh <app>
set -euo pipefail
app=$1

nested() {
    printf '<PROPERTIES>'
    for _ in $(seq 50000); do printf '<VALUE>'; done
}

state_of_length_minus_one() {
    printf '<PROPERTIES><VALUE name="filterState" val="-1.ABCDEFGH"/></PROPERTIES>'
}

escaped_setup() {
    printf '<PROPERTIES><VALUE name="audioSetup" val="'
    for _ in $(seq 50000); do printf '&lt;a&gt;'; done
    printf '"/></PROPERTIES>'
}

pid=
home=
cleanup() {
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    [ -n "$home" ] && rm -rf "$home"
    pid= home=
}
trap cleanup EXIT

for damage in nested state_of_length_minus_one escaped_setup; do
    home=$(mktemp -d "${TMPDIR:-/tmp}/klavor-damaged-XXXXXX")
    settings="$home/.config/Klavor Drovia.settings"
    mkdir -p "$home/.config"
    "$damage" >"$settings"
    size=$(wc -c <"$settings")

    HOME=$home KLAVOR_FOLDERS=$home/folders env -u XDG_CONFIG_HOME -u XDG_DATA_HOME "$app" &
    pid=$!

    # The file is set aside before the window opens; generous, for a loaded machine.
    for _ in $(seq 600); do
        [ -f "$settings.unreadable" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "$damage: the app ended" >&2; exit 1; }
        sleep 0.1
    done
    [ -f "$settings.unreadable" ] || { echo "$damage: the settings file was not set aside" >&2; exit 1; }
    [ "$(wc -c <"$settings.unreadable")" -eq "$size" ] || { echo "$damage: the file set aside changed" >&2; exit 1; }

    # Still running a while later, its window open on the defaults.
    sleep 2
    kill -0 "$pid" 2>/dev/null || { echo "$damage: the app ended" >&2; exit 1; }
    echo "$damage: set aside and running"
    cleanup
done

# Until the app's window shows (its title among the display's windows), or the deadline.
window_shown() {
    for _ in $(seq 600); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Klavor Drovia"' && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Quits as a user's Ctrl-C does, so that the app saves its settings.
quit_app() {
    kill -INT "$pid"
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the app did not quit" >&2
        exit 1
    fi
    wait "$pid" || true
    pid=
}

home=$(mktemp -d "${TMPDIR:-/tmp}/klavor-damaged-XXXXXX")
settings="$home/.config/Klavor Drovia.settings"
mkdir -p "$home/.config"
printf '<PROPERTIES><?note x?>text<VALUE name="shouldMuteInput" val="1"/></PROPERTIES>' >"$settings"
inode=$(stat -c %i "$settings")
HOME=$home KLAVOR_FOLDERS=$home/folders env -u XDG_CONFIG_HOME -u XDG_DATA_HOME "$app" &
pid=$!
window_shown || { echo "instruction: the window did not show" >&2; exit 1; }
[ ! -e "$settings.unreadable" ] || { echo "instruction: the file was set aside" >&2; exit 1; }
[ "$(stat -c %i "$settings")" = "$inode" ] && grep -q '<?note' "$settings" ||
    { echo "instruction: the file was written at start" >&2; exit 1; }
quit_app
! grep -q '<?note' "$settings" || { echo "instruction: the settings were not saved" >&2; exit 1; }
grep -q 'name="shouldMuteInput" val="1"' "$settings" || { echo "instruction: a value was lost" >&2; exit 1; }
echo "instruction: read, kept and saved at quit"

# The file the app wrote is not written again at the next start.
inode=$(stat -c %i "$settings")
HOME=$home KLAVOR_FOLDERS=$home/folders env -u XDG_CONFIG_HOME -u XDG_DATA_HOME "$app" &
pid=$!
window_shown || { echo "own file: the window did not show" >&2; exit 1; }
[ "$(stat -c %i "$settings")" = "$inode" ] || { echo "own file: written at start" >&2; exit 1; }
echo "own file: kept at start"
cleanup
