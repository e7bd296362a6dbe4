#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Reads every caption of Pellion's windows as a screen reader does, from another
# process over the accessibility bus, and prints each one that is not shown whole:
# a button, check box, label or status text without its text, whose box leaves a box
# it lies in, or whose text runs out of its own box (a label wider than a button of
# fixed width is drawn past the button's edges and cut there).
#   captions_reader.py WINDOW LANGUAGE LOCALEDIR [FOLDER FILE]
# WINDOW: "main" (the window as it opened), "charsets" (the charset window, opened with
# its button) or "question" (the box that asks whether to replace FILE, a file that is no
# image, chosen as the image of FOLDER in the file choosers).
import gettext
import sys
import time

import pyatspi

DEADLINE_S = 45
CAPTIONED = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_LABEL,
             pyatspi.ROLE_TABLE_COLUMN_HEADER}

MINIMUM = {"main": 10, "charsets": 1, "question": 2}
window, language, localedir = sys.argv[1:4]
_ = gettext.translation("pellion", localedir, languages=[language], fallback=True).gettext


def wait_for(find, what):
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the application may be on its way up
            found = None
        if found is not None:
            return found
        time.sleep(0.05)
    print("timeout waiting for " + what, flush=True)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Pellion":
            # Windows opened after the first look come only with a fresh list.
            app.clearCache()
            return app
    return None


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def frames(role):
    return [f for f in application() if f.getRole() == role and showing(f)]


def box(accessible):
    try:
        e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return (e.x, e.y, e.x + e.width, e.y + e.height)


def inside(inner, outer):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return "", None
    n = text.characterCount
    if n == 0:
        return "", None
    x, y, width, height = text.getRangeExtents(0, n, pyatspi.DESKTOP_COORDS)
    return text.getText(0, -1), (x, y, x + width, y + height)


def check(accessible, outers, faults):
    if not showing(accessible):
        return
    own = box(accessible)
    role = accessible.getRole()
    if role in CAPTIONED:
        text, drawn = text_of(accessible)
        # A button that shows only an icon says what it does in its name.
        caption = text or accessible.name
        where = "%s %r" % (accessible.getRoleName(), caption)
        checked.append(caption)
        if not caption and role != pyatspi.ROLE_LABEL:
            faults.append("%s at %s has neither text nor name" % (where, own))
        for outer in outers:
            if not inside(own, outer):
                faults.append("%s %s leaves %s" % (where, own, outer))
                break
        if drawn is not None and not inside(drawn, own):
            faults.append("%s: its text %s runs out of %s" % (where, drawn, own))
    elif role == pyatspi.ROLE_TEXT and accessible.getState().contains(pyatspi.STATE_MULTI_LINE):
        # A text to read, such as the charset window's: it scrolls, but it must be there.
        text = text_of(accessible)[0]
        checked.append(text[:20])
        if not text.strip():
            faults.append("%s at %s shows no text" % (accessible.getRoleName(), own))
        for outer in outers:
            if not inside(own, outer):
                faults.append("%s %s leaves %s" % (accessible.getRoleName(), own, outer))
                break
    for child in accessible:
        check(child, outers + [own] if own is not None else outers, faults)


def press(within, name):
    # A button is pressed only once it takes clicks: Select Output waits for the scan
    # of the folder, and a click before that would be lost.
    button = wait_for(lambda: pyatspi.findDescendant(
        within, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == name and showing(a) and
        a.getState().contains(pyatspi.STATE_SENSITIVE)), name)
    button.queryAction().doAction(0)


def choose(within, button, path):
    """Types path into the file chooser that button opens, and accepts it."""
    press(within, button)
    chooser = wait_for(lambda: next(iter(frames(pyatspi.ROLE_FILE_CHOOSER) + frames(pyatspi.ROLE_DIALOG)), None),
                       "the chooser of " + button)
    entry = wait_for(lambda: pyatspi.findDescendant(chooser, lambda a: a.getRole() == pyatspi.ROLE_TEXT and showing(a) and
                                                    a.getState().contains(pyatspi.STATE_EDITABLE)), "its entry")
    entry.queryEditableText().setTextContents(path)
    wait_for(lambda: True if entry.queryText().getText(0, -1) == path else None, "the path typed")
    entry.queryAction().doAction(0)  # Enter
    wait_for(lambda: True if not frames(pyatspi.ROLE_FILE_CHOOSER) + frames(pyatspi.ROLE_DIALOG) else None,
             "the chooser to close")


app = wait_for(lambda: application() if frames(pyatspi.ROLE_FRAME) else None, "the main window")
if window == "charsets":
    press(app, _("Charset info"))
    title = _("Charsets Info")
    shown = wait_for(lambda: next((f for f in frames(pyatspi.ROLE_FRAME) if f.name == title), None), title)
elif window == "question":
    # A folder, then as the image a file that is no image: Pellion asks whether to replace it.
    choose(app, _("Select _Folder").replace("_", ""), sys.argv[4])
    choose(app, _("Select _Output").replace("_", ""), sys.argv[5])
    shown = wait_for(lambda: next(iter(frames(pyatspi.ROLE_ALERT)), None), "the question")
else:
    shown = wait_for(lambda: next(iter(frames(pyatspi.ROLE_FRAME)), None), "the main window")
faults = []
checked = []
check(shown, [], faults)
# A window read before its captions are there would pass with nothing checked.
if len(checked) < MINIMUM[window]:
    faults.append("only %d captions: %s" % (len(checked), checked))
if window == "question":  # answered, either way, so that Pellion is back in its own loop
    pyatspi.findDescendant(shown, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    wait_for(lambda: True if not frames(pyatspi.ROLE_ALERT) else None, "the question to close")
    # The status bar now says what was loaded, in words longer than at the start.
    check(next(iter(frames(pyatspi.ROLE_FRAME))), [], faults)
for fault in faults:
    print(fault, flush=True)
sys.exit(1 if faults else 0)
