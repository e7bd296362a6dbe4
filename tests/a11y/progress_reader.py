#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Reads Pellion's progress bar as a screen reader does: from another process, over
# the accessibility bus. Drives the stand-in mkisofs through cue files in FOLDER: for
# each percentage it waits until the bar reads it, prints what the bar says, then
# lets the tool go on.
#   progress_reader.py FOLDER
import sys
import time

import pyatspi

folder = sys.argv[1]
DEADLINE_S = 30


def wait_for(what, find):
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        try:
            found = find()
            if found is not None:
                return found
        except Exception:  # the application may be on its way up or down
            pass
        time.sleep(0.05)
    print("timeout waiting for " + what, flush=True)
    sys.exit(1)


def find_bar():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Pellion":
            return pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_PROGRESS_BAR)
    return None


bar = wait_for("the progress bar", find_bar)
print("name " + bar.name, flush=True)
# Before the first percentage: the bar pulses, and has a value all the same.
value = bar.queryValue()
print("before value %g min %g max %g" % (value.currentValue, value.minimumValue, value.maximumValue), flush=True)
open(folder + "/passed-start", "w").close()
for step in ("5", "42", "100"):
    value = bar.queryValue()
    # The text follows the value within a moment: it is redrawn a few times a second.
    wait_for(step + " %", lambda: True if value.currentValue == float(step) and
             bar.description.startswith(step + " %") else None)
    print("value %g min %g max %g description %s" % (value.currentValue, value.minimumValue, value.maximumValue,
                                                    bar.description), flush=True)
    open(folder + "/passed-" + step, "w").close()
