#!/usr/bin/env python3
"""Writes croputil.html: the template with the module and the page's script inlined.

  inline-page.py TEMPLATE MODULE_JS PAGE_JS OUTPUT"""
import sys
from pathlib import Path

template, module, page, output = (Path(p) for p in sys.argv[1:5])
module_text = module.read_text(encoding="utf-8")
if "</script" in module_text:
    sys.exit(f"{module}: holds '</script', which would end the inlined script")
html = template.read_text(encoding="utf-8")
html = html.replace("@MODULE@", module_text).replace("@PAGE@", page.read_text(encoding="utf-8"))
output.write_text(html, encoding="utf-8")
size = output.stat().st_size
if size >= 3 * 1024 * 1024:
    sys.exit(f"{output}: {size} bytes; the page must stay under 3 MB")
print(f"{output}: {size} bytes")
