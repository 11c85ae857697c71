#!/usr/bin/env python3
"""Runs named commands in turn, round after round, and writes each command's wall and CPU
seconds per round as JSON. Taking the programs in turn spreads the machine's slow spells
over all of them, where runs of one program after the other let a spell land on one.

    interleaved.py ROUNDS OUT.json NAME COMMAND [NAME COMMAND ...]
"""
import json
import os
import shlex
import subprocess
import sys
import time

rounds, target, pairs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
commands = dict(zip(pairs[0::2], pairs[1::2]))
results = {name: {"wall": [], "cpu": []} for name in commands}
for _ in range(rounds):
    for name, command in commands.items():
        start = time.perf_counter()
        child = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit(f"{name} failed: {command}")
        results[name]["wall"].append(time.perf_counter() - start)
        results[name]["cpu"].append(usage.ru_utime + usage.ru_stime)
with open(target, "w") as out:
    json.dump(results, out, indent=1)
