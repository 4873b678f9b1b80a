#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 bundles where Linux hosts look
# for them (~/.vst3 and ~/.lv2), installs the factory presets and the user
# manual for all users (with sudo when not root) and starts the standalone app.
# KLAVOR_NO_RUN=1 installs without starting the app.
# The build is the release configuration of the tests (tools/release-build.sh),
# of which only the plug-in's formats and the factory presets are built here;
# tools/run-tests.sh builds the rest in the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/release-build.sh

dir=$release_dir
jobs=${KLAVOR_JOBS:-$(nproc)}

configure_release
cmake --build "$dir" -j "$jobs" --target KlavorDrovia_VST3 KlavorDrovia_LV2 KlavorDrovia_Standalone \
    klavor_factory_presets klavor_user_manual

artefacts="$dir/plugin/KlavorDrovia_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Klavor Drovia.vst3" "$HOME/.lv2/Klavor Drovia.lv2"
cp -R "$artefacts/VST3/Klavor Drovia.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Klavor Drovia.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Klavor Drovia.vst3 and $HOME/.lv2/Klavor Drovia.lv2"

# The editor copies the presets into the user's preset folder when it first
# opens; its menu's "User Manual" opens the manual where it is installed.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" cmake --install "$dir" --component FactoryPresets
"${sudo_cmd[@]}" cmake --install "$dir" --component UserManual

app="$artefacts/Standalone/Klavor Drovia"
if [ "${KLAVOR_NO_RUN:-0}" = 1 ]; then
    echo "The standalone app: $app"
elif [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to start the standalone app on; it is $app"
else
    exec "$app"
fi
