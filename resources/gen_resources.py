#!/usr/bin/env python3
"""Turns the string list and the dialog script into what both builds need.

Reads strings.txt (the only copy of the program's texts and of their ids),
resource_ids.h and dialogs.rc, and writes into the output folder:

  strings.rc                        the STRINGTABLE for the resource compiler (UTF-8, -c 65001)
  string_table.cpp                  the same entries for the native build, in code page 936
  dialog_templates.cpp              the dialog templates and menus of dialogs.rc as data
  include/resources/string_ids.h    every string's IDS_ name, for the code and the resource compiler

A file is rewritten only when its content changes, so an unchanged table does
not rebuild its users. Any entry or statement it cannot take stops the build
with the file and line.
"""

import argparse
import os
import re
import sys

ANSI_CODE_PAGE = "gbk"  # what the Chinese (Simplified) system's ANSI calls give
LOAD_BUFFER = 512       # bytes the string loader offers per text

# Style constants the dialog script may use, with their Windows values.
CONSTANTS = {
    "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_VISIBLE": 0x10000000,
    "WS_DISABLED": 0x08000000, "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000,
    "WS_SYSMENU": 0x00080000, "WS_MINIMIZEBOX": 0x00020000, "WS_GROUP": 0x00020000,
    "WS_TABSTOP": 0x00010000,
    "DS_MODALFRAME": 0x80, "DS_SETFONT": 0x40, "DS_CONTROL": 0x400, "DS_CENTER": 0x800,
    "DS_SETFOREGROUND": 0x200,
    "SS_LEFT": 0x0, "SS_ICON": 0x3, "SS_BLACKFRAME": 0x7, "SS_BITMAP": 0xE,
    "SS_ETCHEDHORZ": 0x10, "SS_NOPREFIX": 0x80, "SS_SUNKEN": 0x1000,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_AUTOCHECKBOX": 0x3,
    "BS_AUTORADIOBUTTON": 0x9,
    "LVS_REPORT": 0x1, "LVS_AUTOARRANGE": 0x100, "LVS_NOCOLUMNHEADER": 0x4000,
    "LVS_NOSORTHEADER": 0x8000,
    "IDOK": 1, "IDCANCEL": 2,
}
CONTROL_DEFAULT_STYLE = 0x40000000 | 0x10000000  # the resource compiler adds these


class InputError(Exception):
    pass


def fail(path, line, message):
    raise InputError(f"{path}:{line}: {message}")


# --- strings -----------------------------------------------------------------

def unescape(text, path, line):
    """\\n is a line feed, \\0 a stored NUL; other backslashes stand for themselves."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in "n0":
            out.append("\n" if text[i + 1] == "n" else "\0")
            i += 2
            continue
        if c == '"':
            fail(path, line, "a double quote inside a text")
        out.append(c)
        i += 1
    return "".join(out)


def read_strings(path):
    entries = []
    seen = set()
    names = set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t", 2)
            if len(parts) != 3:
                fail(path, number, "expected id, name and text separated by tabs")
            ident, name, quoted = parts
            if not re.fullmatch(r"[0-9]+", ident) or not 0 < int(ident) < 65536:
                fail(path, number, f"bad id {ident!r}")
            if not re.fullmatch(r"IDS_[A-Z0-9_]+", name):
                fail(path, number, f"bad name {name!r}: every entry is named IDS_...")
            if name in names:
                fail(path, number, f"name {name} appears twice")
            names.add(name)
            if len(quoted) < 2 or quoted[0] != '"' or quoted[-1] != '"':
                fail(path, number, "the text must stand in double quotes")
            ident = int(ident)
            if ident in seen:
                fail(path, number, f"id {ident} appears twice")
            seen.add(ident)
            stored = unescape(quoted[1:-1], path, number)
            loaded = stored.split("\0", 1)[0]
            if "\0" in stored and stored.rstrip("\0") != loaded:
                fail(path, number, "a NUL may only end the text")
            if not loaded:
                fail(path, number, "empty text")
            try:
                ansi = loaded.encode(ANSI_CODE_PAGE)
            except UnicodeEncodeError as e:
                fail(path, number, f"not representable in the ANSI code page: {e}")
            if len(ansi) >= LOAD_BUFFER:
                fail(path, number, f"{len(ansi)} bytes do not fit the {LOAD_BUFFER}-byte buffer")
            entries.append({"id": ident, "name": name,
                            "stored": stored, "loaded": loaded, "ansi": ansi,
                            "line": number})
    return entries


def read_defines(path):
    defines = {}
    with open(path, encoding="utf-8") as f:
        for raw in f:
            m = re.match(r"\s*#define\s+(\w+)\s+\(?(-?(?:0x[0-9A-Fa-f]+|[0-9]+))\)?\s*$", raw)
            if m:
                defines[m.group(1)] = int(m.group(2), 0)
    return defines


def check_names(entries, defines, strings_path, ids_path):
    """String ids have one home, strings.txt; a second definition could drift."""
    for name, value in defines.items():
        if name.startswith("IDS_"):
            fail(ids_path, 0, f"{name} ({value}) is defined here; string ids come from {strings_path}")
    for e in entries:
        if e["name"] in defines:
            fail(strings_path, e["line"], f"{e['name']} is also defined in {ids_path}")


def write_string_ids_h(entries):
    lines = ["// Generated from resources/strings.txt; edit that file instead.",
             "// Plain defines: the resource compiler reads this header too.",
             "#pragma once", ""]
    for e in sorted(entries, key=lambda e: e["id"]):
        lines.append(f"#define {e['name']} {e['id']}")
    return "\n".join(lines) + "\n"


def rc_string(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\0":
            out.append("\\0")
        elif c == '"':
            out.append('""')
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def c_string(data):
    """A C++ literal of bytes; octal escapes cannot swallow a following digit."""
    out = []
    for b in data:
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif c == "?":
            out.append("\\?")
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def write_strings_rc(entries):
    lines = ["// Generated from strings.txt; edit that file instead.",
             "LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED",
             "STRINGTABLE", "BEGIN"]
    for e in entries:
        lines.append(f"  {e['id']} {rc_string(e['stored'])}")
    lines.append("END")
    return "\n".join(lines) + "\n"


def write_string_table_cpp(entries):
    lines = ["// Generated from resources/strings.txt; edit that file instead.",
             '#include "resources/string_table.h"', "",
             "namespace prunex::resources {", "",
             "const StringEntry kStringTable[] = {"]
    for e in sorted(entries, key=lambda e: e["id"]):
        name = c_string(e["name"].encode())
        units = len(e["stored"].encode("utf-16-le")) // 2
        lines.append(f"    {{{e['id']}, {name}, {units},")
        lines.append(f"     {c_string(e['loaded'].encode('utf-8'))},")
        lines.append(f"     {c_string(e['ansi'])}}},")
    lines += ["};", "",
              "const size_t kStringTableSize = sizeof(kStringTable) / sizeof(kStringTable[0]);", "",
              "}  // namespace prunex::resources"]
    return "\n".join(lines) + "\n"


# --- dialog script -------------------------------------------------------------

def strip_comment(line):
    quoted = False
    for i, c in enumerate(line):
        if c == '"':
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
    return line


def split_args(text):
    args, current, quoted = [], [], False
    for c in text:
        if c == '"':
            quoted = not quoted
        if c == "," and not quoted:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
    args.append("".join(current).strip())
    return args


class Script:
    def __init__(self, path, defines):
        self.path = path
        self.defines = defines
        with open(path, encoding="utf-8") as f:
            self.lines = [(n, strip_comment(l).strip()) for n, l in enumerate(f, 1)]
        self.lines = [(n, l) for n, l in self.lines if l]
        self.pos = 0

    def value(self, token, line):
        token = token.strip()
        if token.startswith("(") and token.endswith(")"):
            token = token[1:-1].strip()
        if re.fullmatch(r"-?(0x[0-9A-Fa-f]+|[0-9]+)", token):
            return int(token, 0)
        if token in CONSTANTS:
            return CONSTANTS[token]
        if token in self.defines:
            return self.defines[token]
        fail(self.path, line, f"unknown name {token!r}")

    def style(self, expr, line, start=0):
        value = start
        for term in expr.split("|"):
            term = term.strip()
            if term.startswith("NOT "):
                value &= ~self.value(term[4:], line) & 0xFFFFFFFF
            else:
                value |= self.value(term, line)
        return value

    def text(self, token, line):
        if len(token) < 2 or token[0] != '"' or token[-1] != '"':
            fail(self.path, line, f"expected a quoted text, got {token!r}")
        return token[1:-1].replace('""', '"')

    def resource_name(self, token, line):
        if re.fullmatch(r"[0-9]+", token) or token in self.defines:
            return None, self.value(token, line)
        return token, 0

    def parse(self):
        dialogs, menus = [], []
        while self.pos < len(self.lines):
            number, line = self.lines[self.pos]
            self.pos += 1
            words = line.split(None, 2)
            if words[0] == "LANGUAGE":
                continue
            if len(words) >= 2 and words[1] == "DIALOGEX":
                dialogs.append(self.dialog(words[0], words[2] if len(words) > 2 else "", number))
            elif len(words) == 2 and words[1] == "MENU":
                menus.append(self.menu(words[0], number))
            elif len(words) == 2 and words[1] == "ACCELERATORS":
                self.skip_block(number)
            else:
                fail(self.path, number, f"unexpected statement {line!r}")
        return dialogs, menus

    def expect(self, word):
        number, line = self.lines[self.pos]
        if line != word:
            fail(self.path, number, f"expected {word}")
        self.pos += 1

    def skip_block(self, number):
        self.expect("BEGIN")
        while self.lines[self.pos][1] != "END":
            self.pos += 1
        self.pos += 1

    def dialog(self, name_token, rect, number):
        name, ident = self.resource_name(name_token, number)
        box = [self.value(v, number) for v in split_args(rect)]
        if len(box) != 4:
            fail(self.path, number, "a dialog needs x, y, width and height")
        d = {"name": name, "id": ident, "rect": box, "style": 0, "ex_style": 0,
             "class": "", "caption": "", "font": ("", 0), "controls": []}
        while True:
            number, line = self.lines[self.pos]
            word, _, rest = line.partition(" ")
            if word == "BEGIN":
                self.pos += 1
                break
            self.pos += 1
            if word == "STYLE":
                d["style"] = self.style(rest, number)
            elif word == "EXSTYLE":
                d["ex_style"] = self.style(rest, number)
            elif word == "CAPTION":
                d["caption"] = self.text(rest.strip(), number)
            elif word == "CLASS":
                d["class"] = self.text(rest.strip(), number)
            elif word == "FONT":
                args = split_args(rest)
                d["font"] = (self.text(args[1], number), self.value(args[0], number))
                d["style"] |= CONSTANTS["DS_SETFONT"]
            else:
                fail(self.path, number, f"unexpected dialog statement {word!r}")
        while True:
            number, line = self.lines[self.pos]
            self.pos += 1
            if line == "END":
                return d
            if not line.startswith("CONTROL "):
                fail(self.path, number, "only CONTROL statements are read here")
            args = split_args(line[len("CONTROL "):])
            if len(args) not in (8, 9):
                fail(self.path, number, "CONTROL takes text, id, class, style, x, y, cx, cy")
            text, icon = ("", self.value(args[0], number)) if not args[0].startswith('"') \
                else (self.text(args[0], number), 0)
            d["controls"].append({
                "text": text, "icon": icon, "id": self.value(args[1], number),
                "class": self.text(args[2], number),
                "style": self.style(args[3], number, CONTROL_DEFAULT_STYLE),
                "rect": [self.value(v, number) for v in args[4:8]],
                "ex_style": self.style(args[8], number) if len(args) == 9 else 0,
            })

    def menu(self, name_token, number):
        name, ident = self.resource_name(name_token, number)
        self.expect("BEGIN")
        number, line = self.lines[self.pos]
        self.pos += 1
        if not line.startswith("POPUP "):
            fail(self.path, number, "a menu holds one POPUP here")
        m = {"name": name, "id": ident, "popup": self.text(line[6:].strip(), number), "items": []}
        self.expect("BEGIN")
        while True:
            number, line = self.lines[self.pos]
            self.pos += 1
            if line == "END":
                break
            if line == "MENUITEM SEPARATOR":
                m["items"].append(("", 0, True))
                continue
            if not line.startswith("MENUITEM "):
                fail(self.path, number, "only MENUITEM statements are read in a popup")
            args = split_args(line[len("MENUITEM "):])
            m["items"].append((self.text(args[0], number), self.value(args[1], number), False))
        self.expect("END")
        return m


def ansi(text):
    return c_string(text.encode(ANSI_CODE_PAGE))


def write_dialogs_cpp(dialogs, menus):
    out = ["// Generated from resources/dialogs.rc; edit that file instead.",
           '#include "resources/dialog_templates.h"', "",
           "namespace prunex::resources {", "", "namespace {", ""]
    for i, d in enumerate(dialogs):
        if not d["controls"]:
            continue
        out.append(f"const ControlTemplate kControls{i}[] = {{")
        for c in d["controls"]:
            x, y, cx, cy = c["rect"]
            out.append(f"    {{{c['id']}, {ansi(c['class'])}, {ansi(c['text'])}, {c['icon']}, "
                       f"0x{c['style']:08X}u, 0x{c['ex_style']:08X}u, {{{x}, {y}, {cx}, {cy}}}}},")
        out.append("};")
    for i, m in enumerate(menus):
        out.append(f"const MenuItemTemplate kMenuItems{i}[] = {{")
        for text, ident, separator in m["items"]:
            out.append(f"    {{{ident}, {ansi(text)}, {'true' if separator else 'false'}}},")
        out.append("};")
    out += ["", "}  // namespace", "", "const DialogTemplate kDialogTemplates[] = {"]
    for i, d in enumerate(dialogs):
        x, y, cx, cy = d["rect"]
        name = ansi(d["name"]) if d["name"] else "nullptr"
        controls = f"kControls{i}, {len(d['controls'])}" if d["controls"] else "nullptr, 0"
        out.append(f"    {{{name}, {d['id']}, {ansi(d['class'])}, {ansi(d['caption'])}, "
                   f"0x{d['style']:08X}u, 0x{d['ex_style']:08X}u, {{{x}, {y}, {cx}, {cy}}}, "
                   f"{ansi(d['font'][0])}, {d['font'][1]}, {controls}}},")
    out += ["};", "const size_t kDialogTemplateCount = sizeof(kDialogTemplates) / sizeof(kDialogTemplates[0]);",
            "", "const MenuTemplate kMenuTemplates[] = {"]
    for i, m in enumerate(menus):
        name = ansi(m["name"]) if m["name"] else "nullptr"
        out.append(f"    {{{name}, {m['id']}, {ansi(m['popup'])}, kMenuItems{i}, {len(m['items'])}}},")
    out += ["};", "const size_t kMenuTemplateCount = sizeof(kMenuTemplates) / sizeof(kMenuTemplates[0]);",
            "", "}  // namespace prunex::resources"]
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--strings", required=True)
    parser.add_argument("--ids", required=True)
    parser.add_argument("--dialogs", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        entries = read_strings(args.strings)
        defines = read_defines(args.ids)
        check_names(entries, defines, args.strings, args.ids)
        defines.update({e["name"]: e["id"] for e in entries})
        dialogs, menus = Script(args.dialogs, defines).parse()
    except (InputError, OSError) as e:
        print(f"gen_resources: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "strings.rc"), write_strings_rc(entries))
    write_if_changed(os.path.join(args.out, "string_table.cpp"), write_string_table_cpp(entries))
    write_if_changed(os.path.join(args.out, "dialog_templates.cpp"), write_dialogs_cpp(dialogs, menus))
    os.makedirs(os.path.join(args.out, "include", "resources"), exist_ok=True)
    write_if_changed(os.path.join(args.out, "include", "resources", "string_ids.h"), write_string_ids_h(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
