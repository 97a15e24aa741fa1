#!/usr/bin/env bash
# Lays out the folder a user runs Trivane from, from a build tree:
#   trivane, trivane-ffmpeg, img/, res/   the program and its pictures
#   install.sh                            the first-run set-up
#   Trivane.cfg                           only when missing, so a staged
#                                         configuration survives rebuilds
# Usage: scripts/stage.sh BUILD_DIR STAGE_DIR
set -euo pipefail
build=$1
stage=$2
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$stage/img" "$stage/res"
install -m 755 "$build/app/trivane" "$stage/trivane"
install -m 755 "$build/tools/ffmpeg-launcher/trivane-ffmpeg" "$stage/trivane-ffmpeg"
install -m 644 "$build"/art/img/*.png "$stage/img/"
install -m 644 "$build"/art/res/*.gif "$stage/res/"
install -m 755 "$top/data/install.sh" "$stage/install.sh"
if [[ ! -e "$stage/Trivane.cfg" ]]; then
    cp "$top/data/Trivane.cfg" "$stage/Trivane.cfg"
fi
