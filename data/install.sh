#!/bin/sh
# First-run set-up of Trivane: installs the converter launcher as ./ffmpeg.
#
# Trivane runs it once from its run folder (the working directory) as
# "./install.sh". It finds the system ffmpeg the launcher will run, copies the
# launcher "trivane-ffmpeg" (kept beside this script) to ./ffmpeg, and prints
# one line saying what it did. It exits non-zero, with one line on standard
# error, when it cannot: no system ffmpeg, no launcher to install, or a
# ./ffmpeg that is not the launcher, which it leaves alone. A ./ffmpeg that is
# a link is left alone too: it is fine when it leads to this very launcher,
# otherwise the script says so and exits non-zero.
#
# Running it again is harmless: an up-to-date launcher is left as it is, an
# older one replaced, and a partial copy that a killed run left is removed.
# TRIVANE_SYSTEM_FFMPEG, when set, names the system ffmpeg instead of the
# first "ffmpeg" on PATH (the launcher reads it too).
#
# When Trivane runs it, TRIVANE_STATUS_FD names a descriptor on which a failure
# is also told as one line "error <text>", so Trivane can show why.

set -u

# The status channel: a single-digit descriptor number (all the shell can
# redirect to); the variable is not passed on to the programs started here.
status_fd=
case ${TRIVANE_STATUS_FD:-} in
[3-9]) status_fd=$TRIVANE_STATUS_FD ;;
esac
unset TRIVANE_STATUS_FD

me=install.sh
# The launcher prints this for --trivane-launcher and carries it in its file.
marker='trivane-ffmpeg: Trivane converter launcher'

fail() {
    printf '%s: %s\n' "$me" "$*" >&2
    # In a subshell: a descriptor that is not open only loses the line.
    [ -z "$status_fd" ] || (printf 'error %s\n' "$*" >&"$status_fd") 2>/dev/null
    exit 1
}

is_launcher() {
    LC_ALL=C grep -q -F -e "$marker" "$1" 2>/dev/null
}

case $0 in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
source=$here/trivane-ffmpeg
target=./ffmpeg
partial=./.ffmpeg.install.$$

# A copy that a killed install.sh left (it never got its name ./ffmpeg): Trivane
# runs this script again on its next start, as the set-up was not recorded.
for stale in ./.ffmpeg.install.*; do
    if [ "$stale" != "$partial" ] && { [ -f "$stale" ] || [ -L "$stale" ]; }; then
        rm -f "$stale"
    fi
done

[ -f "$source" ] && [ -x "$source" ] ||
    fail "the converter launcher $source is missing; reinstall Trivane"

# The system ffmpeg: the one named by TRIVANE_SYSTEM_FFMPEG, or the first
# ffmpeg on PATH that is not a launcher (PATH may hold this very folder).
system=
if [ -n "${TRIVANE_SYSTEM_FFMPEG:-}" ]; then
    [ -f "$TRIVANE_SYSTEM_FFMPEG" ] && [ -x "$TRIVANE_SYSTEM_FFMPEG" ] ||
        fail "the system ffmpeg named by TRIVANE_SYSTEM_FFMPEG, $TRIVANE_SYSTEM_FFMPEG, is not an executable file"
    system=$TRIVANE_SYSTEM_FFMPEG
else
    set -f
    saved_ifs=$IFS
    IFS=:
    for dir in ${PATH:-}; do
        [ -n "$dir" ] || dir=.
        candidate=$dir/ffmpeg
        if [ -f "$candidate" ] && [ -x "$candidate" ] && ! is_launcher "$candidate"; then
            system=$candidate
            break
        fi
    done
    IFS=$saved_ifs
    set +f
fi
[ -n "$system" ] ||
    fail "no system ffmpeg found on PATH; install ffmpeg (Debian: apt-get install ffmpeg) or set TRIVANE_SYSTEM_FFMPEG, then run ./install.sh again"
"$system" -hide_banner -version >/dev/null 2>&1 </dev/null ||
    fail "the system ffmpeg $system does not run"

if [ -e "$target" ] || [ -L "$target" ]; then
    if [ -f "$target" ] && cmp -s "$source" "$target"; then
        printf '%s: ./ffmpeg is already the converter launcher (it runs %s)\n' "$me" "$system"
        exit 0
    fi
    # A link is the user's own making, wherever it leads: never replaced.
    [ ! -L "$target" ] ||
        fail "./ffmpeg is a link that does not lead to this converter launcher; left it as it is (point it at $source or remove it, and run ./install.sh again)"
    [ -f "$target" ] && is_launcher "$target" ||
        fail "./ffmpeg exists and is not Trivane's converter launcher; left it as it is (move it away and run ./install.sh again)"
    done_what=updated
else
    done_what=installed
fi

# Copy beside the target and rename over it, so ./ffmpeg is never half written.
if ! { cp "$source" "$partial" && chmod 755 "$partial" && mv -f "$partial" "$target"; }; then
    rm -f "$partial"
    fail "cannot write ./ffmpeg in $(pwd)"
fi
printf '%s: %s the converter launcher as ./ffmpeg (it runs %s)\n' "$me" "$done_what" "$system"
