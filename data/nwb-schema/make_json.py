#!/usr/bin/python3
"""Turns the schema YAML beside this script into the JSON texts an NWB file caches under
/specifications (one text per schema file and one per namespace, as NWB writers store them):
cache/<namespace>/<version>/<name>.json. Run it here after replacing the YAML files, then
commit the JSON. Needs python3-yaml."""
import json
import os

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))


def load(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def cache(folder, namespace_file, name):
    spec = load(os.path.join(HERE, folder, namespace_file))
    ns = next(n for n in spec["namespaces"] if n["name"] == name)
    out = os.path.join(HERE, "cache", name, ns["version"])
    os.makedirs(out, exist_ok=True)
    sources = []
    for entry in ns["schema"]:
        if "source" in entry:
            source = entry["source"]
            stem = source[:-len(".yaml")] if source.endswith(".yaml") else source
            sources.append((source, stem))
            entry["source"] = stem
    write(os.path.join(out, "namespace.json"), {"namespaces": [ns]})
    for source, stem in sources:
        write(os.path.join(out, stem + ".json"), load(os.path.join(HERE, folder, source)))


def write(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(value, separators=(",", ":")))


cache("hdmf-common", "namespace.yaml", "hdmf-common")
cache("core", "nwb.namespace.yaml", "core")
