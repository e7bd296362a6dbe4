#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Reads Pellion's image-size meter as a screen reader does: from another process, over
# the accessibility bus, once a count has given it a description.
#   meter_reader.py
import sys
import time

import pyatspi

DEADLINE_S = 45


def find_meter():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Pellion":
            meter = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_LEVEL_BAR)
            if meter is not None and meter.description:
                return meter
    return None


end = time.monotonic() + DEADLINE_S
meter = None
while meter is None and time.monotonic() < end:
    try:
        meter = find_meter()
    except Exception:  # the application may be on its way up
        pass
    if meter is None:
        time.sleep(0.05)
if meter is None:
    print("timeout waiting for the meter", flush=True)
    sys.exit(1)
print("role " + meter.getRoleName(), flush=True)
print("name " + meter.name, flush=True)
print("description " + meter.description, flush=True)
