#!/usr/bin/env python3
"""Checks the help page beside the program: well-formed HTML5, self-contained, every key documented.

Usage: check_help_page.py PAGE [SOURCE]   (with SOURCE, PAGE must be an exact copy of it)
"""
import re
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# Elements that fetch or run something, or point the page somewhere else.
FORBIDDEN = {"script", "link", "iframe", "frame", "object", "embed", "base", "applet", "audio",
             "video", "source", "img", "picture", "noscript", "form"}
URL_ATTRS = {"href", "src", "srcset", "xlink:href", "action", "formaction", "poster", "data",
             "background", "cite", "ping", "manifest"}
KEYS = ([str(k) for k in range(1, 10)] + [f"Shift+{k}" for k in range(1, 10)] +
        [f"Ctrl+{k}" for k in range(1, 10)] + ["+", "-", "[", "]", "d", "D", "q", "Q", "F1"])


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.errors = []
        self.stack = []
        self.ids = set()
        self.fragments = []
        self.styles = []
        self.saw_doctype = False
        self.first_tag = None
        self.charset = None
        self.lang = None
        self.title = ""
        self.in_title = False
        self.keys_depth = None  # stack depth of the element with id="keys"
        self.row_heads = []  # first cell of each row of the key tables
        self.cell = None
        self.kbd_depth = 0
        self.kbd_text = []
        self.kbds = set()

    def error(self, message):
        self.errors.append(f"line {self.getpos()[0]}: {message}")

    def handle_decl(self, decl):
        if self.first_tag is None and decl.strip().lower() == "doctype html":
            self.saw_doctype = True

    def handle_starttag(self, tag, attrs):
        self.open(tag, attrs)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.open(tag, attrs)
        if "svg" in self.stack:
            return  # self-closing is fine for SVG's foreign elements
        if tag not in VOID:
            self.error(f"<{tag}/> is not a void element")

    def open(self, tag, attrs):
        if self.first_tag is None:
            self.first_tag = tag
        if tag in FORBIDDEN:
            self.error(f"<{tag}> is not allowed in a self-contained page")
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        if tag == "meta" and "charset" in a:
            self.charset = a["charset"]
        if tag == "meta" and a.get("http-equiv", "").lower() == "refresh":
            self.error("meta refresh")
        if tag == "title":
            self.in_title = True
        for name, value in attrs:
            value = value or ""
            if name.startswith("on"):
                self.error(f"event handler attribute {name}")
            if name in URL_ATTRS:
                if value.startswith("#"):
                    self.fragments.append((self.getpos()[0], value[1:]))
                elif not value.startswith("data:"):
                    self.error(f"{name}={value!r} points outside the page")
            if name == "style":
                self.styles.append(value)
            if name == "id":
                if value in self.ids:
                    self.error(f"duplicate id {value!r}")
                self.ids.add(value)
        if a.get("id") == "keys" and self.keys_depth is None:
            self.keys_depth = len(self.stack)
        if tag in ("td", "th") and self.in_key_table() and self.cell is None:
            self.cell = []
        if tag == "tr":
            self.cell = None
            self.row_heads.append(None)
        if tag == "kbd":
            if self.kbd_depth == 0:
                self.kbd_text = []
            self.kbd_depth += 1

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.error(f"</{tag}> does not close the open <{self.stack[-1] if self.stack else ''}>")
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()
        if tag == "title":
            self.in_title = False
        if tag == "kbd":
            self.kbd_depth -= 1
            if self.kbd_depth == 0 and self.in_key_table():
                self.kbds.add("".join(self.kbd_text).strip())
        if tag in ("td", "th") and self.cell is not None and self.row_heads[-1] is None:
            self.row_heads[-1] = "".join(self.cell)
        if self.keys_depth is not None and len(self.stack) == self.keys_depth:
            self.keys_depth = -1  # the keys section is over

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if self.stack and self.stack[-1] == "style":
            self.styles.append(data)
        if self.kbd_depth:
            self.kbd_text.append(data)
        if self.cell is not None:
            self.cell.append(data)

    def in_key_table(self):
        return self.keys_depth is not None and self.keys_depth >= 0 and "table" in self.stack


def check(text):
    c = Checker()
    c.feed(text)
    c.close()
    errors = c.errors
    if not c.saw_doctype:
        errors.append("the page does not start with <!DOCTYPE html>")
    if c.first_tag != "html" or not c.lang:
        errors.append("<html lang=...> missing")
    if (c.charset or "").lower() != "utf-8":
        errors.append("<meta charset=\"utf-8\"> missing")
    if not c.title.strip():
        errors.append("empty <title>")
    if c.stack:
        errors.append(f"unclosed elements: {c.stack}")
    for line, target in c.fragments:
        if target and target not in c.ids:
            errors.append(f"line {line}: link to missing #{target}")
    for css in c.styles:
        if re.search(r"@import", css, re.I):
            errors.append("CSS @import")
        for url in re.findall(r"url\(\s*['\"]?([^'\")\s]*)", css, re.I):
            if not (url.startswith("data:") or url.startswith("#")):
                errors.append(f"CSS url({url}) points outside the page")
    if re.search(r"javascript:", text, re.I):
        errors.append("javascript: URL")
    if c.keys_depth is None:
        errors.append("no element with id=\"keys\"")
    for key in KEYS:
        if key not in c.kbds:
            errors.append(f"key {key} is not documented in the key tables")
    if not any(head and "click" in head.lower() for head in c.row_heads):
        errors.append("the mouse click has no row in the key tables")
    return errors


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        raw = f.read()
    errors = []
    if len(argv) == 3:
        with open(argv[2], "rb") as f:
            if f.read() != raw:
                errors.append(f"{argv[1]} is not a current copy of {argv[2]}")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        errors.append(f"not UTF-8: {e}")
        text = raw.decode("utf-8", "replace")
    errors += check(text)
    for e in errors:
        print(f"{argv[1]}: {e}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
