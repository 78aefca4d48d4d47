#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares what two builds of quarrimo-extract made of the same movies.

Usage: compare-listings.py LINUX_DIR WINDOWS_DIR

Each folder holds, per movie, NAME.json (the program's JSON line followed by
"exit N") and NAME/ (the items it saved, run with "-o NAME"). The listings
must be equal but for the movie's own path and the separator in the saved
files' paths; the exit statuses and every saved file's bytes must be equal.
"""
import json
import os
import sys


def load(path):
    lines = open(path, encoding="utf-8").read().replace("\r\n", "\n").splitlines()
    status = lines.pop() if lines and lines[-1].startswith("exit ") else "exit ?"
    listings = [json.loads(line) for line in lines if line.strip()]
    for listing in listings:
        movie = listing.get("path", "")
        listing["path"] = movie.replace("\\", "/").rsplit("/", 1)[-1]
        for item in listing.get("items", []):
            if "file" in item:
                item["file"] = item["file"].replace("\\", "/")
        text = json.dumps(listing, ensure_ascii=False, sort_keys=True)
        if movie and movie in text:
            raise SystemExit(f"{path}: the movie's path appears elsewhere than in 'path'")
    return listings, status


def saved_files(folder):
    files = {}
    for here, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(here, name)
            files[os.path.relpath(full, folder)] = open(full, "rb").read()
    return files


def main():
    linux_dir, windows_dir = sys.argv[1], sys.argv[2]
    names = sorted(n[:-5] for n in os.listdir(linux_dir) if n.endswith(".json"))
    bad = []
    items = 0
    for name in names:
        linux, linux_status = load(os.path.join(linux_dir, name + ".json"))
        windows, windows_status = load(os.path.join(windows_dir, name + ".json"))
        if linux != windows:
            bad.append(f"{name}: listings differ\n  Linux:   {linux}\n  Windows: {windows}")
        if linux_status != windows_status:
            bad.append(f"{name}: {linux_status} on Linux, {windows_status} on Windows")
        linux_files = saved_files(os.path.join(linux_dir, name))
        windows_files = saved_files(os.path.join(windows_dir, name))
        if sorted(linux_files) != sorted(windows_files):
            bad.append(f"{name}: saved {sorted(linux_files)} on Linux, {sorted(windows_files)} on Windows")
        else:
            bad += [f"{name}: {f} differs" for f in linux_files if linux_files[f] != windows_files[f]]
        items += sum(len(listing.get("items", [])) for listing in linux)
    for line in bad:
        print(line)
    print(f"{len(names)} movies, {items} items: {'equal' if not bad else f'{len(bad)} differences'}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
