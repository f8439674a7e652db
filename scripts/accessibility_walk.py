#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Walks kadrix's accessibility tree over the accessibility bus (AT-SPI), as a
# screen reader sees it: prints the tree (roles, names, descriptions,
# states), then the strip's list, then presses keys with xdotool and prints
# the focused picture and the events each key sent. Run it through
# scripts/accessibility-walk.sh, in the D-Bus session kadrix runs in.
# Needs python3-pyatspi and xdotool. Argument: the depth of the tree printed.
import subprocess, sys, time
import pyatspi

def states(acc):
    return sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())

def line(acc, depth=0):
    return "%s[%s] %r desc=%r %s" % ("  " * depth, acc.getRoleName(), acc.name, acc.description, ",".join(states(acc)))

def find_app(name="kadrix", timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and name in app.name.lower():
                return app
        time.sleep(0.5)
    desktop = pyatspi.Registry.getDesktop(0)
    print("apps on the bus:", [a.name for a in desktop if a is not None])
    return None

def walk(acc, depth=0, limit=6):
    print(line(acc, depth))
    if depth >= limit:
        return
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            walk(c, depth + 1, limit)

def find(acc, pred):
    if pred(acc):
        return acc
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is None:
            continue
        r = find(c, pred)
        if r is not None:
            return r
    return None

events = []
def on_event(e):
    src = e.source
    try:
        events.append("%s detail1=%s src=[%s] %r" % (e.type, e.detail1, src.getRoleName(), src.name))
    except Exception as ex:  # a source gone meanwhile
        events.append("%s (%s)" % (e.type, ex))

def pump(seconds):
    # pyatspi delivers events from the GLib main loop.
    from gi.repository import GLib
    ctx = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        ctx.iteration(False)
        time.sleep(0.01)

def focused_item(strip):
    for i in range(strip.childCount):
        c = strip.getChildAtIndex(i)
        if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED):
            return c
    return None

def main():
    app = find_app()
    if app is None:
        print("kadrix is not on the bus")
        return 1
    print("application:", app.name, "toolkit:", app.toolkitName if hasattr(app, "toolkitName") else "?")
    walk(app, limit=int(sys.argv[1]) if len(sys.argv) > 1 else 5)
    strip = find(app, lambda a: a.getRole() == pyatspi.ROLE_LIST and a.name == "Obrazy pakietu")
    if strip is None:
        print("no strip list")
        return 1
    print("\nstrip:", line(strip))
    for i in range(strip.childCount):
        print(line(strip.getChildAtIndex(i), 1))
    for t in ("object:state-changed:focused", "object:state-changed:selected", "object:selection-changed",
              "object:property-change:accessible-name", "focus:"):
        pyatspi.Registry.registerEventListener(on_event, t)
    for keys in (["Right"], ["Right"], ["End"], ["Home"], ["Next"], ["ctrl+Right"]):
        del events[:]
        subprocess.run(["xdotool", "key", "--clearmodifiers"] + keys, check=True)
        pump(1.0)
        f = focused_item(strip)
        try:
            sel = strip.querySelection()
            chosen = [sel.getSelectedChild(i).name for i in range(sel.nSelectedChildren)]
        except NotImplementedError:
            chosen = "no Selection interface"
        print("\nafter %s: focused item: %s; selected: %s" % (keys[0], line(f) if f else None, chosen))
        for e in events:
            print("   event", e)
    return 0

sys.exit(main())
