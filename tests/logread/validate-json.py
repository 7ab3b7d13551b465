#!/usr/bin/python3
"""Validates JSON files against a JSON Schema (draft 2020-12): validate-json.py SCHEMA FILE...

Prints one line per file that does not validate, naming the file, the path in it and the reason,
and exits with status 1; status 0 when every file validates."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as instance_file:
            instance = json.load(instance_file)
        for error in validator.iter_errors(instance):
            where = "/".join(str(part) for part in error.absolute_path)
            print(f"{path}: at /{where}: {error.message}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
