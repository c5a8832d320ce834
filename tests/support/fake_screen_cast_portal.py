#!/usr/bin/python3
"""A screen-cast portal of the test suite's own, on a private session bus.

Answers org.freedesktop.portal.ScreenCast the way a desktop's portal does
(CreateSession, SelectSources, Start, OpenPipeWireRemote, each through a
Request object's Response signal) and shares a real PipeWire node: the one
named --node-name (a test source). A desktop's real portal needs a GPU here.

Also, behind a switch (absent by default, as in Debian 12's portal 1.16),
org.freedesktop.portal.GlobalShortcuts: CreateSession, BindShortcuts (each
shortcut bound to its preferred trigger) and the Activated signal.

Control interface org.tavlet.FakeScreenCast on the same object, for tests:
  SetBehaviour(s)       "share" (default), "refuse" (Start answers 2),
                        "cancel" (Start answers 1), "silent" (Start and
                        BindShortcuts never answer),
                        "absent" (the ScreenCast interface is not there)
  SetCursorModes(u)     AvailableCursorModes (default: --cursor-modes)
  SetNodeName(s)        the PipeWire node Start shares (default: --node-name)
  SelectedOptions() s   JSON list of the options of every SelectSources so far
  SetGlobalShortcuts(b) whether the GlobalShortcuts interface is there
  BoundShortcuts() s    JSON list of the shortcuts of every BindShortcuts so far
                        ([{"id", "description", "preferred_trigger"}, ...] each)
  ShortcutSessions() u  global-shortcuts sessions open now
  ActivateShortcut(s)   emits Activated for that id to every open session
Prints "ready" on standard output once its name is owned.
"""
import argparse
import json
import os
import socket
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"
SCREEN_CAST = "org.freedesktop.portal.ScreenCast"
GLOBAL_SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
CONTROL = "org.tavlet.FakeScreenCast"


def find_node(name):
    dump = json.loads(subprocess.run(["pw-dump"], capture_output=True, check=True, text=True).stdout)
    for obj in dump:
        props = (obj.get("info") or {}).get("props") or {}
        if obj.get("type") == "PipeWire:Interface:Node" and props.get("node.name") == name:
            return int(obj["id"])
    return None


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        self.remove_from_connection()


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()


class GlobalShortcuts(dbus.service.Object):
    """The GlobalShortcuts interface. A base class of Portal: dbus-python finds
    a method by its Python name, and CreateSession is ScreenCast's too."""

    def new_session(self, sender, options):
        session_path = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"),
                                             str(options.get("session_handle_token", "s")))
        self.sessions[session_path] = Session(self.bus, session_path, self)
        return session_path

    def check_shortcuts_present(self):
        if not self.global_shortcuts:
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")

    @dbus.service.method(GLOBAL_SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.check_shortcuts_present()
        session_path = self.new_session(sender, options)
        self.shortcut_sessions.add(session_path)
        return self.answer(sender, options, 0, {"session_handle": dbus.ObjectPath(session_path)})

    @dbus.service.method(GLOBAL_SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.check_shortcuts_present()
        bound = [{"id": str(sid), "description": str(props.get("description", "")),
                  "preferred_trigger": str(props.get("preferred_trigger", ""))} for sid, props in shortcuts]
        self.bound.append(bound)
        if self.behaviour == "silent":
            return dbus.ObjectPath(self.request_path(sender, options))
        results = dbus.Array([dbus.Struct((dbus.String(b["id"]), dbus.Dictionary({
            "description": dbus.String(b["description"]),
            "trigger_description": dbus.String(b["preferred_trigger"]),
        }, signature="sv")), signature="sa{sv}") for b in bound], signature="(sa{sv})")
        return self.answer(sender, options, 0, {"shortcuts": results})

    @dbus.service.signal(GLOBAL_SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(CONTROL, in_signature="b")
    def SetGlobalShortcuts(self, present):
        self.global_shortcuts = bool(present)

    @dbus.service.method(CONTROL, out_signature="s")
    def BoundShortcuts(self):
        return json.dumps(self.bound)

    @dbus.service.method(CONTROL, out_signature="u")
    def ShortcutSessions(self):
        return dbus.UInt32(len(self.shortcut_sessions & set(self.sessions)))

    @dbus.service.method(CONTROL, in_signature="s")
    def ActivateShortcut(self, shortcut_id):
        for path in sorted(self.shortcut_sessions & set(self.sessions)):
            self.Activated(dbus.ObjectPath(path), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))


class Portal(GlobalShortcuts):
    def __init__(self, bus, args):
        super().__init__(bus, PATH)
        self.bus = bus
        self.args = args
        self.behaviour = "share"
        self.cursor_modes = args.cursor_modes
        self.node_name = args.node_name
        self.selected = []
        self.tokens = []
        self.sessions = {}
        self.global_shortcuts = False
        self.bound = []
        self.shortcut_sessions = set()

    def request_path(self, sender, options):
        token = str(options.get("handle_token", "t"))
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    def answer(self, sender, options, code, results):
        path = self.request_path(sender, options)
        request = Request(self.bus, path)

        def emit():
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        # After the method's own reply, as a desktop's portal does.
        GLib.idle_add(emit)
        return dbus.ObjectPath(path)

    def check_present(self):
        if self.behaviour == "absent":
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SCREEN_CAST and self.behaviour != "absent":
            if name == "version":
                return dbus.UInt32(self.args.version)
            if name == "AvailableCursorModes":
                return dbus.UInt32(self.cursor_modes)
            if name == "AvailableSourceTypes":
                return dbus.UInt32(1)
        if interface == GLOBAL_SHORTCUTS and self.global_shortcuts and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("No such property %s.%s" % (interface, name),
                                            name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(SCREEN_CAST, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.check_present()
        session_path = self.new_session(sender, options)
        return self.answer(sender, options, 0, {"session_handle": dbus.String(session_path)})

    @dbus.service.method(SCREEN_CAST, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectSources(self, session, options, sender=None):
        self.check_present()
        self.selected.append({str(k): (str(v) if isinstance(v, dbus.String) else int(v)) for k, v in options.items()
                              if k != "handle_token"})
        return self.answer(sender, options, 0, {})

    @dbus.service.method(SCREEN_CAST, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent_window, options, sender=None):
        self.check_present()
        if self.behaviour == "silent":
            return dbus.ObjectPath(self.request_path(sender, options))
        if self.behaviour in ("refuse", "cancel"):
            return self.answer(sender, options, 2 if self.behaviour == "refuse" else 1, {})
        node = find_node(self.node_name)
        if node is None:
            return self.answer(sender, options, 2, {})
        token = "fake-restore-%d" % (len(self.tokens) + 1)
        self.tokens.append(token)
        stream = dbus.Struct((dbus.UInt32(node), dbus.Dictionary({
            "size": dbus.Struct((dbus.Int32(self.args.width), dbus.Int32(self.args.height)), signature="ii"),
            "position": dbus.Struct((dbus.Int32(0), dbus.Int32(0)), signature="ii"),
            "source_type": dbus.UInt32(1),
        }, signature="sv")), signature="ua{sv}")
        return self.answer(sender, options, 0, {
            "streams": dbus.Array([stream], signature="(ua{sv})"),
            "restore_token": dbus.String(token),
            "persist_mode": dbus.UInt32(2),
        })

    @dbus.service.method(SCREEN_CAST, in_signature="oa{sv}", out_signature="h")
    def OpenPipeWireRemote(self, session, options):
        self.check_present()
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0"))
        fd = dbus.types.UnixFd(sock.fileno())
        sock.close()
        return fd

    @dbus.service.method(CONTROL, in_signature="s")
    def SetBehaviour(self, behaviour):
        self.behaviour = str(behaviour)

    @dbus.service.method(CONTROL, in_signature="u")
    def SetCursorModes(self, modes):
        self.cursor_modes = int(modes)

    @dbus.service.method(CONTROL, in_signature="s")
    def SetNodeName(self, name):
        self.node_name = str(name)

    @dbus.service.method(CONTROL, out_signature="s")
    def SelectedOptions(self):
        return json.dumps(self.selected)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--node-name", default="testscreen")
    parser.add_argument("--width", type=int, default=1920)
    parser.add_argument("--height", type=int, default=1080)
    parser.add_argument("--cursor-modes", type=int, default=7)
    parser.add_argument("--version", type=int, default=4)
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, args)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    try:
        loop.run()
    finally:
        del name, portal


if __name__ == "__main__":
    sys.exit(main())
