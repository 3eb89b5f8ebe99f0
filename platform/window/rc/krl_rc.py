#!/usr/bin/env python3
"""Resource compiler: turns a module's resource scripts into C++ records that register themselves
with the window layer when the module loads.

Script (UTF-8; one statement per line, '#' starts a comment line, texts in double quotes with the
escapes \\n \\t \\" \\\\):

    string ID "text"
    dialog ID "caption" X Y CX CY [style FLAGS]
      control ID KIND "text" X Y CX CY [style FLAGS] [hidden]
    end
    menu ID
      popup "text" [grayed]
        item ID "text" [checked] [grayed] [default]
        separator
      end
    end
    icon ID WIDTH HEIGHT          (also: bitmap ID WIDTH HEIGHT)
      colour C RRGGBB             (one character per colour; "colour C none" is transparent)
      row "CCCC..."               (HEIGHT rows of WIDTH characters)
    end

IDs are numbers or IDOK, IDCANCEL, IDHELP; FLAGS are numbers or style names joined by '|'.
Dialog positions are dialog units. Controls are visible unless 'hidden'.
"""
import re
import sys

KINDS = {"button", "defbutton", "checkbox", "radio", "group", "static", "edit", "listbox",
         "combobox", "listview", "progress", "slider", "tab"}
IDS = {"IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6, "IDNO": 7,
       "IDHELP": 9, "IDC_STATIC": -1}
STYLES = {
    "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_VISIBLE": 0x10000000,
    "WS_DISABLED": 0x08000000, "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000,
    "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000,
    "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "DS_MODALFRAME": 0x80, "DS_SETFONT": 0x40, "DS_CENTER": 0x800,
    "LBS_NOTIFY": 0x1, "LBS_OWNERDRAWVARIABLE": 0x20, "LBS_HASSTRINGS": 0x40,
    "LBS_USETABSTOPS": 0x80, "LBS_NOINTEGRALHEIGHT": 0x100,
    "ES_MULTILINE": 0x4, "ES_AUTOHSCROLL": 0x80, "ES_READONLY": 0x800, "ES_PASSWORD": 0x20,
    "CBS_DROPDOWNLIST": 0x3, "LVS_REPORT": 0x1, "LVS_SINGLESEL": 0x4, "LVS_SHOWSELALWAYS": 0x8,
}
MF = {"grayed": 0x1, "checked": 0x8, "default": 0x1000}
MF_POPUP = 0x10
MF_SEPARATOR = 0x800
WS_VISIBLE = 0x10000000
TRANSPARENT = 0xFF000000


class ScriptError(Exception):
    pass


def number(text, names):
    if text in names:
        return names[text]
    try:
        return int(text, 0)
    except ValueError:
        raise ScriptError(f"not a number: {text}")


def flags(text):
    value = 0
    for part in text.split("|"):
        value |= number(part, STYLES)
    return value


def wide_literal(text):
    """A u"" literal for any text: printable ASCII as it is, the rest as escapes."""
    out = []
    for unit in text.encode("utf-16-le").decode("utf-16-le"):
        code = ord(unit)
        if unit in '"\\':
            out.append("\\" + unit)
        elif 0x20 <= code < 0x7F:
            out.append(unit)
        elif code < 0xA0:
            out.append("\\%03o" % code if code < 0x100 else "")
        elif code > 0xFFFF:
            out.append("\\U%08X" % code)
        else:
            out.append("\\u%04X" % code)
    return 'u"' + "".join(out) + '"'


def words(line):
    """Splits a line into words; a quoted text is one word, with its escapes applied."""
    tokens, at = [], 0
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    while at < len(line):
        if line[at].isspace():
            at += 1
        elif line[at] == '"':
            text, at = [], at + 1
            while True:
                if at >= len(line):
                    raise ScriptError("unterminated text")
                c = line[at]
                if c == '"':
                    at += 1
                    break
                if c == "\\":
                    if at + 1 >= len(line) or line[at + 1] not in escapes:
                        raise ScriptError("unknown escape in text")
                    text.append(escapes[line[at + 1]])
                    at += 2
                else:
                    text.append(c)
                    at += 1
            tokens.append("".join(text))
        else:
            end = at
            while end < len(line) and not line[end].isspace():
                end += 1
            tokens.append(line[at:end])
            at = end
    return tokens


def new_resources():
    return {"strings": [], "dialogs": [], "menus": [], "images": []}


def parse(lines, resources=None, seen=None):
    """Adds one script's records to resources; seen holds the (kind, id) pairs of every script
    compiled into the same module, so an id defined in two scripts is refused."""
    resources = new_resources() if resources is None else resources
    seen = set() if seen is None else seen
    stack = []  # open blocks: ("dialog", record) / ("menu", record, depth) / ("image", record)

    def unique(kind, ident):
        if (kind, ident) in seen:
            raise ScriptError(f"{kind} {ident} defined twice")
        seen.add((kind, ident))

    for number_of_line, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        try:
            tokens = words(line)
            head = tokens[0]
            top = stack[-1] if stack else None
            if head == "end":
                if not stack:
                    raise ScriptError("'end' without a block")
                block = stack.pop()
                if block[0] == "image" and len(block[1]["rows"]) != block[1]["height"]:
                    raise ScriptError("image has %d rows, not %d" % (len(block[1]["rows"]), block[1]["height"]))
                continue
            if top is None:
                if head == "string" and len(tokens) == 3:
                    ident = number(tokens[1], IDS)
                    unique("string", ident)
                    resources["strings"].append((ident, tokens[2]))
                elif head == "dialog" and len(tokens) in (7, 9):
                    ident = number(tokens[1], IDS)
                    unique("dialog", ident)
                    style = flags(tokens[8]) if len(tokens) == 9 and tokens[7] == "style" else 0
                    if len(tokens) == 9 and tokens[7] != "style":
                        raise ScriptError("expected 'style'")
                    dialog = {"id": ident, "caption": tokens[2],
                              "rect": [number(t, {}) for t in tokens[3:7]], "style": style,
                              "controls": []}
                    resources["dialogs"].append(dialog)
                    stack.append(("dialog", dialog))
                elif head == "menu" and len(tokens) == 2:
                    ident = number(tokens[1], IDS)
                    unique("menu", ident)
                    menu = {"id": ident, "items": []}
                    resources["menus"].append(menu)
                    stack.append(("menu", menu, 1))
                elif head in ("icon", "bitmap") and len(tokens) == 4:
                    ident = number(tokens[1], IDS)
                    unique(head, ident)
                    image = {"id": ident, "type": 1 if head == "icon" else 0,
                             "width": number(tokens[2], {}), "height": number(tokens[3], {}),
                             "colours": {}, "rows": []}
                    if not (0 < image["width"] <= 256 and 0 < image["height"] <= 256):
                        raise ScriptError("image size out of range")
                    resources["images"].append(image)
                    stack.append(("image", image))
                else:
                    raise ScriptError(f"unknown statement: {line}")
            elif top[0] == "dialog":
                if head != "control" or len(tokens) < 8:
                    raise ScriptError("expected: control ID KIND \"text\" X Y CX CY")
                kind = tokens[2]
                if kind not in KINDS:
                    raise ScriptError(f"unknown control kind: {kind}")
                style = WS_VISIBLE
                rest = tokens[8:]
                while rest:
                    if rest[0] == "style" and len(rest) >= 2:
                        style |= flags(rest[1])
                        rest = rest[2:]
                    elif rest[0] == "hidden":
                        style &= ~WS_VISIBLE
                        rest = rest[1:]
                    else:
                        raise ScriptError(f"unknown control option: {rest[0]}")
                top[1]["controls"].append({"id": number(tokens[1], IDS), "kind": kind, "text": tokens[3],
                                           "rect": [number(t, {}) for t in tokens[4:8]], "style": style})
            elif top[0] == "menu":
                menu, depth = top[1], top[2]
                options = 0
                if head == "popup" and len(tokens) >= 2:
                    for option in tokens[2:]:
                        options |= MF.get(option) or (_ for _ in ()).throw(ScriptError(f"unknown option {option}"))
                    menu["items"].append((depth, MF_POPUP | options, 0, tokens[1]))
                    stack.append(("menu", menu, depth + 1))
                elif head == "item" and len(tokens) >= 3:
                    for option in tokens[3:]:
                        if option not in MF:
                            raise ScriptError(f"unknown option {option}")
                        options |= MF[option]
                    ident = number(tokens[1], IDS)
                    if not 0 <= ident <= 0xFFFF:
                        raise ScriptError("command id out of range")
                    menu["items"].append((depth, options, ident, tokens[2]))
                elif head == "separator" and len(tokens) == 1:
                    menu["items"].append((depth, MF_SEPARATOR, 0, ""))
                else:
                    raise ScriptError(f"unknown menu statement: {line}")
            elif top[0] == "image":
                image = top[1]
                if head == "colour" and len(tokens) == 3 and len(tokens[1]) == 1:
                    if tokens[2] == "none":
                        image["colours"][tokens[1]] = TRANSPARENT
                    elif re.fullmatch(r"[0-9A-Fa-f]{6}", tokens[2]):
                        rgb = int(tokens[2], 16)
                        # COLORREF is 0x00BBGGRR.
                        image["colours"][tokens[1]] = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16)
                    else:
                        raise ScriptError("colour must be RRGGBB or none")
                elif head == "row" and len(tokens) == 2:
                    row = tokens[1]
                    if len(row) != image["width"]:
                        raise ScriptError("row is %d wide, not %d" % (len(row), image["width"]))
                    for c in row:
                        if c not in image["colours"]:
                            raise ScriptError(f"colour {c!r} not defined")
                    image["rows"].append(row)
                else:
                    raise ScriptError(f"unknown image statement: {line}")
        except ScriptError as error:
            raise ScriptError(f"line {number_of_line}: {error}")
    if stack:
        raise ScriptError("a block is not closed with 'end'")
    return resources


def emit(resources):
    out = ["// Generated by krl_rc.py from the module's resource script; do not edit.",
           '#include "window/resources.h"', "", "namespace {", ""]
    names = {}

    def table(name, ctype, rows):
        if not rows:
            names[name] = ("nullptr", 0)
            return
        out.append(f"const {ctype} {name}[] = {{")
        out.extend(f"    {row}," for row in rows)
        out.append("};")
        names[name] = (name, len(rows))

    table("strings", "KrlResourceString", [f"{{{i}, {wide_literal(t)}}}" for i, t in resources["strings"]])
    dialog_rows = []
    for n, dialog in enumerate(resources["dialogs"]):
        controls = [f"{{{c['id']}, {wide_literal(c['kind'])}, {wide_literal(c['text'])}, 0x{c['style']:X}u, "
                    + ", ".join(str(v) for v in c["rect"]) + "}" for c in dialog["controls"]]
        table(f"controls_{n}", "KrlResourceControl", controls)
        array, count = names[f"controls_{n}"]
        dialog_rows.append(f"{{{dialog['id']}, {wide_literal(dialog['caption'])}, 0x{dialog['style']:X}u, "
                           + ", ".join(str(v) for v in dialog["rect"]) + f", {array}, {count}}}")
    table("dialogs", "KrlResourceDialog", dialog_rows)
    menu_rows = []
    for n, menu in enumerate(resources["menus"]):
        table(f"menu_{n}", "KrlResourceMenuItem",
              [f"{{{d}, 0x{f:X}u, {i}u, {wide_literal(t)}}}" for d, f, i, t in menu["items"]])
        array, count = names[f"menu_{n}"]
        menu_rows.append(f"{{{menu['id']}, {array}, {count}}}")
    table("menus", "KrlResourceMenu", menu_rows)
    image_rows = []
    for n, image in enumerate(resources["images"]):
        pixels = [f"0x{image['colours'][c]:08X}u" for row in image["rows"] for c in row]
        out.append(f"const COLORREF pixels_{n}[] = {{" + ", ".join(pixels) + "};")
        image_rows.append(f"{{{image['id']}, {image['type']}, {image['width']}, {image['height']}, pixels_{n}}}")
    table("images", "KrlResourceImage", image_rows)
    fields = ", ".join(f"{names[k][0]}, {names[k][1]}" for k in ("strings", "dialogs", "menus", "images"))
    out += ["", f"const KrlModuleResources resources{{{fields}}};", "const char anchor = 0;", "",
            "[[gnu::constructor]] void RegisterResources() {",
            "    KrlRegisterModuleResources(&anchor, &resources);", "}", "",
            "[[gnu::destructor]] void UnregisterResources() {",
            "    KrlUnregisterModuleResources(&anchor);", "}", "", "}  // namespace", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: krl_rc.py SCRIPT... OUTPUT.cpp")
    scripts, output = sys.argv[1:-1], sys.argv[-1]
    resources, seen = new_resources(), set()
    for script in scripts:
        try:
            with open(script, encoding="utf-8") as source:
                parse(source.read().splitlines(), resources, seen)
        except (ScriptError, UnicodeDecodeError) as error:
            sys.exit(f"{script}: {error}")
    with open(output, "w", encoding="utf-8") as target:
        target.write(emit(resources))


if __name__ == "__main__":
    main()
