#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# End-to-end tests: the built program, started as a user starts it, driven with the
# mouse and keyboard through xdotool on a real X display (run it with with_xvfb.sh).
# Nothing of the program's own code is used here: what happened is read from what the
# program leaves behind — the images it builds, the script and the settings file it
# writes, its processes and its windows.
#
#   e2e.sh PELLION DRAGSRC ARTEFACTS
#
# PELLION is the built program, DRAGSRC the small drag source of this folder, and
# ARTEFACTS the folder that receives the screenshots of every step and the program's
# output when a scenario fails (it is not created when all pass).
#
# Window-relative positions below come from the layout: the main window is 581 wide
# and moves itself to 390,162; with no window manager it has no frame. The bottom
# band (main button) keeps its distance to the window's lower edge in both layouts.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 PELLION DRAGSRC ARTEFACTS" >&2
    exit 2
fi
PELLION=$1
DRAGSRC=$2
ARTEFACTS=$3
[ -n "${DISPLAY:-}" ] || { echo "e2e: no DISPLAY (run it with with_xvfb.sh)" >&2; exit 2; }

D=$(mktemp -d /tmp/pellion-e2e.XXXXXX)
export HOME=$D/home NO_AT_BRIDGE=1 LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME
# GTK keeps the chooser's state and the recent files in HOME, and won't create this.
mkdir -p "$HOME/.local/share" "$D/out"
rm -rf "$ARTEFACTS"

APP=""        # pid of the program instance of the running scenario
W=""          # its main window
DIALOG=""     # the dialog opened last
DRAG=""       # pid of the drag source
SCENARIO=""
SHOT=0
FAILURES=0

# ---- reporting ----

snap() {
    SHOT=$((SHOT + 1))
    import -window root "$D/shots/$(printf '%02d' $SHOT)-$SCENARIO-$1.png" 2>/dev/null
}

fail() {
    echo "FAIL [$SCENARIO]: $*"
    snap failed
    FAILURES=$((FAILURES + 1))
    mkdir -p "$ARTEFACTS"
    cp -r "$D/shots/." "$ARTEFACTS/" 2>/dev/null
    local log
    for log in "$D"/*/app.log; do
        [ -f "$log" ] && cp "$log" "$ARTEFACTS/$(basename "$(dirname "$log")")-app.log"
    done
    [ -f "$D/drag.log" ] && cp "$D/drag.log" "$ARTEFACTS/"
    return 1
}

# ---- waiting: poll a condition until a deadline ----

# wait_until SECONDS COMMAND...
# The limits only keep a lost run from hanging: they are far above what a step takes
# on a busy machine, and nothing waits for them when all goes well.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}

alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
no_children() { ! pgrep -P "$1" >/dev/null; }

# The newest visible window of the running instance whose title matches. A search
# can come back empty while the window is there: a window of the program that goes
# away during the search (a busy machine makes that likely) ends it with an X error.
# So an empty answer is no proof of absence: found_window tries again until it has
# the window, and a window known by its id is watched by that id.
app_window() { xdotool search --all --onlyvisible --pid "$APP" --name "$1" 2>/dev/null | tail -1; }
# found_window VAR TITLE: sets VAR to the window once a search finds it.
found_window() {
    local id
    id=$(app_window "$2")
    [ -n "$id" ] || return 1
    printf -v "$1" '%s' "$id"
}
# The window with this id is still on screen.
shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! shown "$1"; }

# ---- acting ----

click() { xdotool mousemove --window "$W" "$1" "$2" click 1; }

# Height of the main window: it tells the compact layout (263) from the jobs one (424).
window_height() { xdotool getwindowgeometry "$W" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }

# Clicks a button that opens a dialog and waits for the dialog. The button may still
# be insensitive for a moment (the window answers during a folder count, so a click can arrive
# before it has finished), and an insensitive button ignores the click: then click
# again. Clicks that reach the program once its dialog is up go to the dialog's grab
# and do nothing.
open_dialog() {
    local x=$1 y=$2 title=$3 tries=0
    until found_window DIALOG "$title"; do
        [ $tries -lt 12 ] || { fail "no window '$title' after clicking at $x,$y"; return 1; }
        tries=$((tries + 1))
        click "$x" "$y"
        wait_until 5 found_window DIALOG "$title"
    done
}

# The dialog opened last has closed.
close_dialog() {
    wait_until 60 hidden "$DIALOG" || { fail "window '$1' did not close"; return 1; }
}

choose_folder() {
    open_dialog 62 18 '^Select your source directory$' || return 1
    # "/" opens the chooser's location entry with a "/" in it; ctrl+a makes the path
    # replace it. xdotool's "type" swallows every later argument, hence one call each.
    xdotool windowfocus --sync "$DIALOG" type "/"
    xdotool key ctrl+a type --delay 10 "$1"
    snap "folder-typed"
    xdotool key Return
    close_dialog '^Select your source directory$'
}

# save_as X Y TITLE PATH: a save dialog of the program, opened by the button at X,Y;
# the whole path goes into its name entry.
save_as() {
    open_dialog "$1" "$2" "$3" || return 1
    xdotool windowfocus --sync "$DIALOG" key ctrl+a type --delay 10 "$4"
    snap "save-typed"
    xdotool key Return
    close_dialog "$3"
}

choose_output() { save_as 62 50 '^Save ISO file as$' "$1"; }

type_label() {
    click 240 76
    xdotool windowfocus --sync "$W" key ctrl+a type --delay 10 "$1"
}

main_button_y() { echo $(($(window_height) - 68)); }
main_button() { click 175 "$(main_button_y)"; }
add_job() { click 57 $(($(window_height) - 112)); }

# start_app NAME SETTINGS: a copy of the program in a folder of its own, so that the
# settings file beside it is this scenario's.
start_app() {
    local dir=$D/$1
    mkdir -p "$dir"
    cp "$PELLION" "$dir/Pellion"
    printf '%s' "$2" >"$dir/PellionSettings.ini"
    "$dir/Pellion" >"$dir/app.log" 2>&1 &
    APP=$!
    wait_until 60 found_window W '^Pellion ver 3\.1$' || { fail "main window did not appear"; return 1; }
    snap started
}

# Every process started below PID: mkisofs, or a running script with its instances.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        descendants "$child"
        echo "$child"
    done
}

stop_app() {
    [ -n "$APP" ] || return 0
    if alive "$APP"; then
        local child
        for child in $(descendants "$APP"); do kill -9 "$child" 2>/dev/null; done
        # SIGTERM ends it, open dialogs too; one that hangs is killed.
        kill "$APP" 2>/dev/null
        wait_until 5 gone "$APP" || kill -9 "$APP" 2>/dev/null
    fi
    wait "$APP" 2>/dev/null
    APP=""
}

# ---- reading the results ----

volume_id() { isoinfo -d -i "$1" | sed -n 's/^Volume id: //p'; }

# expect_image ISO LABEL PATH...: the image exists, carries the label and holds the files.
expect_image() {
    local iso=$1 label=$2
    shift 2
    [ -s "$iso" ] || { fail "no image $iso"; return 1; }
    local got
    got=$(volume_id "$iso")
    [ "$got" = "$label" ] || { fail "$iso: volume id '$got', expected '$label'"; return 1; }
    local listing
    listing=$(isoinfo -R -f -i "$iso")
    local f
    for f in "$@"; do
        grep -qxF "$f" <<<"$listing" || { fail "$iso lacks $f; it holds: $(echo $listing)"; return 1; }
    done
}

drag_source_shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$DRAG" --name 'drag source$' 2>/dev/null)" ]; }

image_done() { [ -s "$1" ] && no_children "$APP"; }

settings() {
    printf '[Settings]\nHidemkisofs=%s\nEnableJobs=%s\nCloseWhenDone=%s\nUseJoliet=1\nCharsetIndex=54\n' "$@"
}

# ---- scenarios ----

# The whole road through the real dialogs: a folder typed into the folder chooser, an
# output name without extension typed into the save chooser, a label typed into its
# field, Generate ISO.
scenario_dialogs() {
    mkdir -p "$D/data/typed/docs" "$D/data/typed/music"
    echo readme >"$D/data/typed/readme.txt"
    echo a >"$D/data/typed/docs/a.txt"
    echo b >"$D/data/typed/music/b.txt"

    start_app dialogs "$(settings 1 0 0)" || return 1
    # The window hands the desktop the same icon as the menu entry, at its sizes.
    local icons
    icons=$(xprop -id "$W" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    [ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) " ] ||
        { fail "window icons: $icons"; return 1; }
    choose_folder "$D/data/typed/" || return 1
    choose_output "$D/out/typed" || return 1
    type_label "E2E_TYPED"
    snap "before-generate"
    main_button
    wait_until 120 image_done "$D/out/typed.iso" || { fail "the build did not end with typed.iso"; return 1; }
    snap "built"
    expect_image "$D/out/typed.iso" "E2E_TYPED" /readme.txt /docs/a.txt /music/b.txt || return 1
    alive "$APP" || { fail "the program ended although Close when done is off"; return 1; }
}

# A folder dragged from another program onto the window becomes the source; with
# Close when done the program ends after the build and writes its settings beside
# itself (the copy's folder is writable).
scenario_drop() {
    local folder="$D/data/dropped folder"
    mkdir -p "$folder/inner"
    echo dropped >"$folder/dropped.txt"
    echo inner >"$folder/inner/deep.txt"

    # An empty value reads as the default (on) and is written back as 1 at exit.
    start_app drop "$(settings '' 0 1)" || return 1
    "$DRAGSRC" "file://${folder// /%20}" 40 560 >"$D/drag.log" 2>&1 &
    DRAG=$!
    wait_until 60 drag_source_shown || { fail "drag source window did not appear"; return 1; }
    snap "drag-source"
    # The first small move passes GTK's drag threshold; the pauses give the XDND
    # round trips between the two programs time before the release. The drop lands
    # on the status bar, which is no drop target of its own.
    # A busy machine answers the round trips more slowly: the pauses are twice
    # what an idle one needs.
    xdotool mousemove 100 590 sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove 110 585 sleep 0.1 mousemove 300 500 sleep 0.1 \
        mousemove 600 400 sleep 0.1 mousemove 680 385 sleep 0.1 \
        mousemove 690 388 sleep 0.1 mouseup 1
    wait_until 60 grep -qx delivered "$D/drag.log" || { fail "the drop did not take the dragged folder"; return 1; }
    snap "dropped"
    # Select Output opens only once the dropped folder has been counted.
    choose_output "$D/out/dropped.iso" || return 1
    type_label "E2E_DROP"
    main_button
    wait_until 120 gone "$APP" || { fail "the program did not close itself after the build"; return 1; }
    expect_image "$D/out/dropped.iso" "E2E_DROP" /dropped.txt /inner/deep.txt || return 1
    grep -qx 'Hidemkisofs=1' "$D/drop/PellionSettings.ini" ||
        { fail "settings beside the program not rewritten: $(cat "$D/drop/PellionSettings.ini")"; return 1; }
    [ ! -e "$HOME/.config/pellion" ] || { fail "settings went to the configuration folder"; return 1; }
}

# Jobs mode: two jobs collected in the list, written as a script that the program
# runs on Yes; every job is built by an instance of its own and all of them end.
scenario_jobs() {
    mkdir -p "$D/data/jobA" "$D/data/jobB"
    echo first >"$D/data/jobA/a1.txt"
    echo second >"$D/data/jobB/b1.txt"

    start_app jobs "$(settings 1 1 0)" || return 1
    [ "$(window_height)" = 424 ] || { fail "not the jobs layout: height $(window_height)"; return 1; }
    local job
    for job in A B; do
        choose_folder "$D/data/job$job/" || return 1
        choose_output "$D/out/job$job.iso" || return 1
        type_label "JOB_$job"
        add_job
    done
    snap "two-jobs"
    save_as 175 "$(main_button_y)" '^Save file as$' "$D/out/run" || return 1
    local question
    wait_until 60 found_window question '^Question$' || { fail "no question after writing the script"; return 1; }
    snap "question"
    # Yes is the default button.
    xdotool windowfocus --sync "$question" key Return
    wait_until 240 gone "$APP" || { fail "the program did not end after running the script"; return 1; }
    [ "$(wc -l <"$D/out/run.sh")" = 2 ] || { fail "run.sh: $(cat "$D/out/run.sh")"; return 1; }
    expect_image "$D/out/jobA.iso" "JOB_A" /a1.txt || return 1
    expect_image "$D/out/jobB.iso" "JOB_B" /b1.txt || return 1
    local left
    left=$(pgrep -f -- "$D/jobs/Pellion")
    [ -z "$left" ] || { fail "instances still running: $left"; return 1; }
}

cleanup() {
    stop_app
    [ -n "$DRAG" ] && kill "$DRAG" 2>/dev/null && wait "$DRAG" 2>/dev/null
    DRAG=""
}

finish() {
    cleanup
    rm -rf "$D"
}
trap finish EXIT
trap 'exit 130' INT TERM

for SCENARIO in dialogs drop jobs; do
    mkdir -p "$D/shots"
    start=$SECONDS
    if "scenario_$SCENARIO"; then
        echo "ok   [$SCENARIO] ($((SECONDS - start)) s)"
    fi
    cleanup
    rm -rf "$D/shots"
done

if [ $FAILURES -gt 0 ]; then
    echo "$FAILURES scenario(s) failed; screenshots and logs in $ARTEFACTS"
    exit 1
fi
echo "all end-to-end scenarios passed"
