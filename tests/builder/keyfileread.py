#!/usr/bin/python3
# Prints a key file as GLib's GKeyFile (the reader flatpak uses for .flatpakref and
# .flatpakrepo files) reads it: one JSON object, {group: {key: value}}, values unescaped.
import json
import sys

from gi.repository import GLib

keys = GLib.KeyFile()
keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
groups = {}
for group in keys.get_groups()[0]:
    groups[group] = {key: keys.get_string(group, key) for key in keys.get_keys(group)[0]}
print(json.dumps(groups))
