#!/usr/bin/env bash
# Checks a built Trivane package as a user of a Debian machine meets it:
#  - its control data (Depends) and lintian (errors only);
#  - unpacked into a throwaway root: every file under /usr, the desktop entry
#    (desktop-file-validate), the AppStream metadata (appstreamcli) and the
#    icon in every size;
#  - the `trivane` command, typed in an unrelated folder by a user with an
#    empty home: the run folder it prepares, the first-run set-up, a 3GP
#    conversion chosen through the dialogs (offscreen screen, keys from a
#    script) and run by the installed converter launcher;
#  - the second start: the user's Trivane.cfg kept, a link that leads
#    elsewhere and an older launcher copy renewed; XDG_DATA_HOME; two first
#    starts at once; what it refuses to touch.
# Usage: tests/package/package_test.sh PACKAGE.deb
set -uo pipefail
deb=$(readlink -f -- "${1:?usage: $0 PACKAGE.deb}")
[[ -f $deb ]] || { echo "no package $deb" >&2; exit 2; }

failures=0
pass() { printf 'ok    %s\n' "$1"; }
fail() {
    printf 'FAIL  %s\n' "$1"
    shift
    (($#)) && printf '      %s\n' "$@"
    failures=$((failures + 1))
}
# check NAME COMMAND...: passes when the command succeeds.
check() {
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name" "command: $*"; fi
}

work=$(mktemp -d /tmp/trivane-package.XXXXXX)
chmod 755 "$work"
cleanup() {
    [[ -n ${trivane_pid:-} ]] && kill "$trivane_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- the package as a file -------------------------------------------------

depends=$(dpkg-deb -f "$deb" Depends)
for needed in ffmpeg fonts-dejavu-core libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 \
    libgif7 libvo-amrwbenc0 libc6; do
    if [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]]; then
        pass "Depends names $needed"
    else
        fail "Depends names $needed" "Depends: $depends"
    fi
done
check "package name is trivane" test "$(dpkg-deb -f "$deb" Package)" = trivane

outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
if [[ -z $outside ]]; then pass "every file is under /usr"; else fail "every file is under /usr" "$outside"; fi
# Nothing is made at install time that a removal would leave behind.
scripts=$(dpkg-deb -I "$deb" | grep -o -w -E 'preinst|postinst|prerm|postrm|conffiles' || true)
check "no maintainer scripts or conffiles" test -z "$scripts"

if lint=$(lintian --fail-on error "$deb" 2>&1); then
    pass "lintian finds no errors"
else
    fail "lintian finds no errors" "$lint"
fi

# --- unpacked ----------------------------------------------------------------

root=$work/root
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
usr=$root/usr

check "desktop entry validates" desktop-file-validate "$usr/share/applications/trivane.desktop"
exec_line=$(grep '^Exec=' "$usr/share/applications/trivane.desktop")
check "desktop entry runs the installed command" test "$exec_line" = "Exec=trivane" -a -x "$usr/bin/trivane"

# AppStream metadata: one file, named after its component id, valid offline
# (a screenshot's address is not fetched), valid with the desktop entry it
# names, and its release this package's version on the changelog's date.
metainfos=("$usr"/share/metainfo/*.metainfo.xml)
if [[ ${#metainfos[@]} -eq 1 && -f ${metainfos[0]} ]]; then
    metainfo=${metainfos[0]}
    pass "AppStream metadata installed"
    id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo" | head -1)
    check "AppStream file named after its id ($id)" test "${metainfo##*/}" = "$id.metainfo.xml"
    if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then
        pass "AppStream metadata validates"
    else
        fail "AppStream metadata validates" "$out"
    fi
    if out=$(appstreamcli validate-tree --no-net "$root" 2>&1); then
        pass "AppStream metadata validates with the desktop entry"
    else
        fail "AppStream metadata validates with the desktop entry" "$out"
    fi
    check "AppStream launchable is the desktop entry" \
        grep -q '<launchable type="desktop-id">trivane.desktop</launchable>' "$metainfo"
    release=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | head -1)
    version=$(dpkg-deb -f "$deb" Version)
    changed=$(zcat "$usr/share/doc/trivane/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -1)
    expected="<release version=\"${version%-*}\" date=\"$(date -u -d "$changed" +%F)\""
    check "AppStream release is the package's version on the changelog's date" \
        test "$release" = "$expected"
else
    fail "AppStream metadata installed" "found: ${metainfos[*]}"
fi

# The width and height a PNG file's header gives, "WxH".
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x$h"
}
for size in 16 22 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x$size/apps/trivane.png
    if [[ -f $icon && $(png_size "$icon") == "${size}x$size" ]]; then
        pass "icon ${size}x$size"
    else
        fail "icon ${size}x$size" "$icon: $( [[ -f $icon ]] && png_size "$icon" || echo missing)"
    fi
done
check "manual page" bash -c "zcat '$usr/share/man/man1/trivane.1.gz' | grep -q '^\.TH TRIVANE 1'"

# --- the user's first start ------------------------------------------------

home=$work/home
elsewhere=$work/elsewhere
media=$work/media
mkdir -p "$home" "$elsewhere" "$media/out"
ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=320x240:rate=15 \
    -f lavfi -i sine=duration=1 -shortest -c:v mpeg4 -c:a aac "$media/clip.mp4" ||
    fail "test clip made"

# The row of NAME in the file browser's listing of DIR: ".." and the folders
# (links to folders too) first, then the files, each group in byte order.
row_of() {
    local dir=$1 name=$2 entry base
    local -a folders=("..") files=()
    shopt -s dotglob nullglob
    for entry in "$dir"/*; do
        base=${entry##*/}
        if [[ -d $entry ]]; then
            folders+=("$base")
        elif [[ -f $entry ]]; then
            files+=("$base")
        fi
    done
    shopt -u dotglob nullglob
    {
        printf '%s\n' "${folders[@]}" | LC_ALL=C sort
        ((${#files[@]})) && printf '%s\n' "${files[@]}" | LC_ALL=C sort
    } | awk -v n="$name" '$0 == n { print NR - 1; exit }'
}
# Script lines that walk a browser from "/" into DIR (a listing starts with
# no row highlighted: the first Down highlights the first row), then, when
# NAME is given, highlight it.
walk_to() {
    local dir=$1 name=${2:-} at=/ part row i
    local -a parts
    IFS=/ read -r -a parts <<<"${dir#/}"
    for part in "${parts[@]}"; do
        row=$(row_of "$at" "$part")
        for ((i = 0; i <= row; ++i)); do echo "key Down"; done
        echo "key Enter"
        at=${at%/}/$part
    done
    if [[ -n $name ]]; then
        row=$(row_of "$at" "$name")
        for ((i = 0; i <= row; ++i)); do echo "key Down"; done
    fi
}

run_folder=$home/.local/share/trivane
{
    echo "shot $work/first.png"
    echo "key F1"
    echo "key Down"
    echo "key Enter" # Open
    walk_to "$media" clip.mp4
    echo "key F1"    # Accept
    echo "key Enter" # closes the confirmation
    echo "key F1"
    echo "key Down"
    echo "key Down"
    echo "key Enter" # Save as...
    echo "key Down"  # from the name field to the list
    walk_to "$media/out"
    echo "key Right" # back to the name field
    echo "text clip.3gp"
    echo "key F1"    # Accept
    echo "key Enter" # closes the confirmation
    echo "shot $work/chosen.png"
    echo "key F1"
    echo "key Enter" # Encode: the video formats, MP4 first
    echo "key Down"
    echo "key Down"
    echo "key Enter" # 3GP
} >"$work/first.script"

start_trivane() { # start_trivane SCRIPT [VAR=VALUE...]: in the background, from $elsewhere
    local script=$1
    shift
    (cd "$elsewhere" && exec env -u XDG_DATA_HOME HOME="$home" QWS_DISPLAY=offscreen \
        QWS_OFFSCREEN_SCRIPT="$script" "$@" "$usr/bin/trivane" >"$work/trivane.out" 2>&1) &
    trivane_pid=$!
}
# The exit status of the Trivane started last, waiting up to 60 s.
wait_trivane() {
    local i status
    for ((i = 0; i < 600; ++i)); do
        kill -0 "$trivane_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$trivane_pid" 2>/dev/null && kill -KILL "$trivane_pid"
    wait "$trivane_pid"
    status=$?
    trivane_pid=
    return $status
}

start_trivane "$work/first.script"
output=$media/out/clip.3gp
for ((i = 0; i < 600; ++i)); do
    [[ -e $output ]] && break
    sleep 0.1
done
sleep 0.5
kill -TERM "$trivane_pid" 2>/dev/null
wait_trivane
status=$?
check "first start ends with status 0 on SIGTERM" test "$status" -eq 0
check "first frame shown" test -s "$work/first.png"

# The run folder: links into the unpacked installation, the user's settings.
for pair in trivane:lib/trivane/trivane trivane-ffmpeg:lib/trivane/trivane-ffmpeg \
    install.sh:lib/trivane/install.sh img:share/trivane/img res:share/trivane/res; do
    name=${pair%%:*}
    target=$usr/${pair#*:}
    if [[ -L $run_folder/$name && $(readlink "$run_folder/$name") == "$target" ]]; then
        pass "run folder: $name links to the installed $name"
    else
        fail "run folder: $name links to the installed $name" \
            "$(ls -l "$run_folder/$name" 2>&1)"
    fi
done
check "run folder: Trivane.cfg is the user's own file" \
    test -f "$run_folder/Trivane.cfg" -a ! -L "$run_folder/Trivane.cfg"
check "first-run set-up recorded" grep -q '^INSTALLED = yes$' "$run_folder/Trivane.cfg"
check "first-run set-up installed the launcher as ./ffmpeg" \
    cmp -s "$run_folder/ffmpeg" "$usr/lib/trivane/trivane-ffmpeg"
check "nothing written in the folder trivane was typed in" \
    test -z "$(ls -A "$elsewhere")"
streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$output" 2>&1 | sort | tr '\n' ' ')
if [[ $streams == "amr_wb h263 " ]]; then
    pass "3GP conversion through the installed launcher: H.263 and AMR-WB"
else
    fail "3GP conversion through the installed launcher: H.263 and AMR-WB" \
        "streams: ${streams:-none}" "$(cat "$work/trivane.out")"
fi

# --- the second start --------------------------------------------------------

echo "# the user's own line" >>"$run_folder/Trivane.cfg"
cp "$run_folder/Trivane.cfg" "$work/cfg.before"
# A link left by an installation somewhere else, and an older launcher copy.
ln -sfn "$work/gone" "$run_folder/img"
cat "$usr/lib/trivane/trivane-ffmpeg" - <<<"older" >"$run_folder/ffmpeg"
printf 'shot %s\nclose\n' "$work/second.png" >"$work/second.script"
start_trivane "$work/second.script"
wait_trivane
status=$?
check "second start ends with status 0 when the window is closed" test "$status" -eq 0
check "second start shows its frame" test -s "$work/second.png"
check "second start keeps the user's Trivane.cfg" cmp -s "$work/cfg.before" "$run_folder/Trivane.cfg"
check "second start makes a link that leads elsewhere again" \
    test "$(readlink "$run_folder/img")" = "$usr/share/trivane/img"
check "second start renews an older launcher copy" \
    cmp -s "$run_folder/ffmpeg" "$usr/lib/trivane/trivane-ffmpeg"

# --- XDG_DATA_HOME, and what the command will not touch --------------------

start_trivane "$work/second.script" XDG_DATA_HOME="$work/xdg"
wait_trivane
status=$?
check "XDG_DATA_HOME holds the run folder" \
    test "$status" -eq 0 -a -f "$work/xdg/trivane/Trivane.cfg" -a -L "$work/xdg/trivane/trivane"

# Two first starts at once (a double click): both run, the run folder is made
# once, with nothing half-made left beside it.
start_trivane "$work/second.script" XDG_DATA_HOME="$work/twice"
first_pid=$trivane_pid
start_trivane "$work/second.script" XDG_DATA_HOME="$work/twice"
wait_trivane
status_second=$?
trivane_pid=$first_pid
wait_trivane
status_first=$?
leftovers=$(ls -A "$work/twice/trivane" | grep '^\.' || true)
if [[ $status_first -eq 0 && $status_second -eq 0 && -z $leftovers ]] &&
    grep -q '^INSTALLED = yes$' "$work/twice/trivane/Trivane.cfg" &&
    cmp -s "$work/twice/trivane/ffmpeg" "$usr/lib/trivane/trivane-ffmpeg"; then
    pass "two first starts at once both run and set up one run folder"
else
    fail "two first starts at once both run and set up one run folder" \
        "status $status_first and $status_second; left beside: ${leftovers:-nothing}" \
        "$(ls -la "$work/twice/trivane" 2>&1)"
fi

# run_refused NAME OBSTACLE VAR=VALUE...: the command stops with a message
# naming the obstacle, and Trivane is not started (it would take a shot).
printf 'shot %s\nclose\n' "$work/refused.png" >"$work/refused.script"
run_refused() {
    local name=$1 obstacle=$2
    shift 2
    local out status
    out=$(cd "$elsewhere" && env HOME="$home" QWS_DISPLAY=offscreen \
        QWS_OFFSCREEN_SCRIPT="$work/refused.script" "$@" "$usr/bin/trivane" 2>&1 </dev/null)
    status=$?
    if [[ $status -ne 0 && $out == *"$obstacle"* && ! -e $work/refused.png ]]; then
        pass "$name"
    else
        fail "$name" "status $status" "$out"
    fi
}
mkdir -p "$work/filed"
touch "$work/filed/trivane"
run_refused "a file where the run folder belongs is named and left alone" \
    "$work/filed/trivane is in the way" XDG_DATA_HOME="$work/filed"
check "the file is still there" test -f "$work/filed/trivane"
mkdir -p "$work/own/trivane/res"
run_refused "a folder of the user's where a link belongs is named and left alone" \
    "$work/own/trivane/res is not the link" XDG_DATA_HOME="$work/own"
check "the user's folder is still there" test -d "$work/own/trivane/res" -a ! -L "$work/own/trivane/res"

echo
if ((failures)); then
    echo "package test: $failures failed"
    exit 1
fi
echo "package test: all passed"
