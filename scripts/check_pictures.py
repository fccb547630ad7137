#!/usr/bin/env python3
"""Fails on any picture that the code, the theme bundles or the picture manifest name and Resources/ lacks: a
missing picture is an error, not a blank on a screen.

What is read:
- In Classes/ and Libraries/, the names passed to the picture loaders. A literal name is checked as the loader
  composes it: Image::named and loadImageWithName(name) as given, loadImageWithName(name, "suffix") with the
  suffix, loadImageWithName(name, gender), loadGenderImageWithName and loadImageFromSessionWithName(name[, "s"])
  as name[+s]+"_boy" and +"_girl", loadImageFromBundleWithName(name) in every theme bundle. Both branches of a
  "c ? "a" : "b"" count. A plain variable is followed to the literals the same file assigns to it; a function
  parameter passed straight to a loader makes that function a loader for the rest of its file. A name built at
  run time ("theme_cover_%1", "emoticons/" + name) is checked for the values PATTERNS lists for it; one that
  PATTERNS does not know is itself a fault.
- Rows of a key-to-picture table, {"kKey", "base"} or {"kKey", "base", "_normal"|"_down"|"", gender}, where the
  key names a picture (ends in Image, Icon, Button, Background or PlaceHolder) and is not a theme key ("kSkin"):
  the name base+state, with "_boy" and "_girl" when gender is true.
- Every Resources/<theme>.bundle/conf.plist: the navigation-bar picture (type "image") and the tab-bar pictures;
  in the default theme each selected tab icon ("*_down" entries) as its "_boy" and "_girl" files.
- tools/pictures.json: every file the generator writes.

Usage: check_pictures.py [REPO_ROOT]; exits 1 and names file and line for every missing picture.
"""
import json
import os
import plistlib
import re
import sys

CODE_DIRS = ("Classes", "Libraries")
CODE_EXTS = (".h", ".hpp", ".cpp", ".cc")
THEMES = ("default", "cat", "sheep")
GENDERS = ("_boy", "_girl")


def facemap_values(root):
    path = os.path.join(root, "Resources", "facemap.plist")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return sorted(set(plistlib.load(f).values()))


# Names built at run time: the literal part as written in the code -> the values it is completed with.
PATTERNS = {
    "theme_cover_%1": lambda root: list(THEMES),
    "theme_cover_": lambda root: list(THEMES),
    "emoticons/": facemap_values,
    "settings_icon_": lambda root: ["qq", "wechat", "weibo"],
    "toturial_contnet_%1": lambda root: ["1", "2", "3", "4"],
    "toturial_progress_%1": lambda root: ["1", "2", "3", "4"],
}

STRING = r'"((?:[^"\\\n]|\\.)*)"'
WRAPPED = re.compile(r'(?:QStringLiteral|QLatin1String|QLatin1StringView|QString|QStringView|u8?)\s*\(\s*' + STRING +
                     r'\s*\)|u?' + STRING + r'(?:_s|_L1)?')
LOADERS = {
    # name -> how the name is composed: "plain", "suffix_or_gender", "gender", "session", "bundle"
    "Image::named": "plain",
    "loadImageWithName": "suffix_or_gender",
    "loadGenderImageWithName": "gender",
    "loadImageFromSessionWithName": "session",
    "loadImageFromBundleWithName": "bundle",
}
TABLE_ROW = re.compile(r'\{\s*(?:QStringLiteral\()?"(k[A-Z]\w*(?:Image|Icon|Button|Background|PlaceHolder))"\)?'
                       r'\s*,\s*(?:QStringLiteral\()?"([a-z0-9_\-]*_[a-z0-9_\-]*)"\)?'
                       r'\s*(?:,\s*(?:QStringLiteral\()?"(_normal|_down|)"\)?\s*,\s*(true|false)\s*)?[,}]')
IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_comments(text):
    """The text with comments blanked (line breaks kept), string and character literals left alone."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_args(text, open_paren):
    """The top-level arguments of the call whose "(" is at open_paren, with their offsets."""
    args, depth, start, i = [], 0, open_paren + 1, open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            m = re.compile(STRING).match(text, i)
            i = m.end() if m else i + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append((text[start:i], start))
                return args
        elif c == "," and depth == 1:
            args.append((text[start:i], start))
            start = i + 1
        i += 1
    return args


def literal_names(arg):
    """The names an argument stands for when it is made of literals only: ["a"] or both sides of c ? "a" : "b";
    ("pattern", literal) when a leading literal is completed at run time; None otherwise."""
    bare = WRAPPED.sub(lambda m: '"%s"' % (m.group(1) if m.group(1) is not None else m.group(2)), arg).strip()
    values = re.findall(STRING, bare)
    if not values:
        return None
    if re.fullmatch(STRING, bare):
        return values
    ternary = re.fullmatch(r"[^?]*\?\s*" + STRING + r"\s*:\s*" + STRING, bare, re.S)
    if ternary:
        return [ternary.group(1), ternary.group(2)]
    if bare.startswith('"'):
        return ("pattern", values[0])
    return None  # a name that starts from a variable: nothing to check here


def compose(kind, names, args):
    """(name, in_bundle) for each file a loader call asks for; none when a suffix is not known before run time."""
    suffix_arg = args[1][0].strip() if len(args) > 1 else ""
    suffixes = [""] if suffix_arg in ("", "QString()") else literal_names(suffix_arg)
    if kind == "plain":
        return [(n, False) for n in names]
    if kind == "gender":
        return [(n + g, False) for n in names for g in GENDERS]
    if kind == "suffix_or_gender":  # the second argument is a suffix text or a gender number
        if isinstance(suffixes, list):
            return [(n + s, False) for n in names for s in suffixes]
        if re.search(r"gender|^\d+$", suffix_arg, re.I):
            return [(n + g, False) for n in names for g in GENDERS]
        return []
    if kind == "session":
        if isinstance(suffixes, list):
            return [(n + s + g, False) for n in names for s in suffixes for g in GENDERS]
        return []
    if kind == "bundle":
        if suffix_arg in ("", "false"):
            return [(n, True) for n in names]
        if suffix_arg == "true":
            return [(n + g, True) for n in names for g in GENDERS]
    return []


def has_picture(root, name):
    """Whether the named-image lookup finds a file for name (any density; png or jpg unless it names one)."""
    base, ext = os.path.splitext(name)
    exts = [ext[1:]] if ext.lower() in (".png", ".jpg", ".jpeg", ".gif") else ["png", "jpg", "jpeg"]
    if len(exts) == 3:
        base = name
    return any(os.path.isfile(os.path.join(root, "Resources", base + d + "." + e))
               for d in ("", "@2x", "@3x") for e in exts)


def bundles(root):
    folder = os.path.join(root, "Resources")
    if not os.path.isdir(folder):
        return []
    return sorted(d for d in os.listdir(folder) if d.endswith(".bundle"))


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def enclosing_parameters(text, offset):
    """The name and parameter names of the function whose body holds offset (nearest signature before it)."""
    best = None
    for m in re.finditer(r"\b([A-Za-z_][\w:]*)\s*\(([^;{}()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{",
                         text[:offset]):
        if m.group(1) not in ("if", "for", "while", "switch", "catch"):
            best = m
    if not best:
        return None, []
    params = []
    for p in best.group(2).split(","):
        words = IDENT.findall(p.split("=")[0])
        if words:
            params.append(words[-1])
    return best.group(1).split("::")[-1], params


def check_code(root):
    faults = []
    for top in CODE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if file_name.endswith(CODE_EXTS):
                    faults += check_source(root, os.path.join(folder, file_name))
    return faults


def scan_calls(root, text, loaders):
    """(offset, name, in_bundle) for every loader call, the run-time names no pattern knows, and the functions
    that pass a parameter straight to a loader."""
    wanted, unknown, wrappers = [], [], {}
    call = re.compile(r"(?<![\w:])(?:ui::)?(" + "|".join(re.escape(k) for k in loaders) + r")\s*\(")
    for m in call.finditer(text):
        kind, index = loaders[m.group(1)]
        args = call_args(text, m.end() - 1)
        if len(args) <= index:
            continue
        arg, arg_offset = args[index]
        names = literal_names(arg)
        if names is None and IDENT.fullmatch(arg.strip()):
            variable = arg.strip()
            function, params = enclosing_parameters(text, m.start())
            if variable in params and function not in loaders:
                wrappers[function] = (kind, params.index(variable))
                continue
            # A variable: the literals this file assigns to it, reported where they are written.
            for a in re.finditer(r"\b" + re.escape(variable) + r"\s*(=(?!=)|\{|\()([^;]*);", text):
                found = literal_names(a.group(2) if a.group(1) == "=" else a.group(2).strip()[:-1])
                if isinstance(found, list):
                    for name, in_bundle in compose(kind, found, [(arg, arg_offset)] + args[index + 1:index + 2]):
                        wanted.append((a.start(2), name, in_bundle))
            continue
        if names is None:
            continue
        if isinstance(names, tuple):
            literal = names[1]
            if literal not in PATTERNS:
                unknown.append((arg_offset, literal))
                continue
            names = [literal.replace("%1", v) if "%1" in literal else literal + v for v in PATTERNS[literal](root)]
        for name, in_bundle in compose(kind, names, [(arg, arg_offset)] + args[index + 1:index + 2]):
            wanted.append((arg_offset, name, in_bundle))
    return wanted, unknown, wrappers


def check_source(root, path):
    rel = os.path.relpath(path, root).replace(os.sep, "/")
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    loaders = {name: (kind, 0) for name, kind in LOADERS.items()}
    while True:
        wanted, unknown, wrappers = scan_calls(root, text, loaders)
        if all(w in loaders for w in wrappers):
            break
        loaders.update(wrappers)

    for m in TABLE_ROW.finditer(text):
        if m.group(1).startswith("kSkin"):
            continue
        name = m.group(2) + (m.group(3) or "")
        for n in ([name + g for g in GENDERS] if m.group(4) == "true" else [name]):
            wanted.append((m.start(2), n, False))

    faults = [f'{rel}:{line_of(text, offset)}: the picture name "{literal}..." is built at run time; list its values '
              "in PATTERNS of scripts/check_pictures.py" for offset, literal in unknown]
    theme_bundles = bundles(root)
    for offset, name, in_bundle in sorted(set(wanted)):
        if in_bundle:
            for b in theme_bundles:
                if not os.path.isfile(os.path.join(root, "Resources", b, name + ".png")):
                    faults.append(f'{rel}:{line_of(text, offset)}: no picture "{name}" in Resources/{b}')
        elif not has_picture(root, name):
            faults.append(f'{rel}:{line_of(text, offset)}: no picture "{name}" in Resources')
    return faults


def check_bundles(root):
    faults = []
    for b in bundles(root):
        conf_path = os.path.join(root, "Resources", b, "conf.plist")
        if not os.path.exists(conf_path):
            continue
        rel = os.path.relpath(conf_path, root).replace(os.sep, "/")
        with open(conf_path, "rb") as f:
            raw = f.read()
        try:
            conf = plistlib.loads(raw)
        except Exception as e:  # plistlib raises several kinds for a malformed file
            faults.append(f"{rel}:1: unreadable: {e}")
            continue
        lines = raw.decode("utf-8", "replace").split("\n")

        def line_for(section, entry):
            """The line of the entry's value, else of its section."""
            section_line = None
            for number, line in enumerate(lines, 1):
                if line.strip() == f"<key>{section}</key>":
                    section_line = number
                elif section_line and line.strip() == f"<key>{entry}</key>":
                    return number + 1
            return section_line or 1

        wanted = []
        navbar = conf.get("navbar") or {}
        if navbar.get("type") == "image":
            wanted.append(("navbar", "value", navbar.get("value"), False))
        tabbar = conf.get("tabbar") or {}
        for entry in ("background", "feed", "omela", "discover", "settings", "chat"):
            wanted.append(("tabbar", entry, tabbar.get(entry), False))
            if entry != "background":
                wanted.append(("tabbar", entry + "_down", tabbar.get(entry + "_down"), b == "default.bundle"))
        for section, entry, value, gendered in wanted:
            if not isinstance(value, str) or not value:
                faults.append(f'{rel}:{line_for(section, entry)}: "{section}" has no picture name under "{entry}"')
                continue
            for name in ([value + g for g in GENDERS] if gendered else [value]):
                if not os.path.isfile(os.path.join(root, "Resources", b, name + ".png")):
                    faults.append(f'{rel}:{line_for(section, entry)}: no picture "{name}.png" in Resources/{b}')
    return faults


def check_manifest(root):
    path = os.path.join(root, "tools", "pictures.json")
    if not os.path.exists(path):
        return []
    rel = os.path.relpath(path, root).replace(os.sep, "/")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    manifest = json.loads(text)
    sets = manifest.get("variant_sets", {})
    faults = []
    for group in manifest.get("groups", []):
        folder, scale = group.get("dir", ""), group.get("scale", 2)
        for picture in group.get("pictures", []):
            variants = picture.get("variants", [{}])
            if isinstance(variants, str):
                variants = sets.get(variants, [])
            for variant in variants:
                file_name = picture["name"] + variant.get("suffix", "") + ("@2x.png" if scale == 2 else ".png")
                if not os.path.isfile(os.path.join(root, "Resources", folder, file_name)):
                    at = text.find('"name": "%s"' % picture["name"])
                    faults.append(f'{rel}:{line_of(text, max(at, 0))}: no picture '
                                  f'"{os.path.join(folder, file_name)}" in Resources (run korrin_make_pictures)')
    return faults


def check(root):
    return check_code(root) + check_bundles(root) + check_manifest(root)


def self_test():
    """The check itself on a small tree: one present and one missing picture for each way a name is read."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        pictures = ["a_here@2x.png", "g_here_boy@2x.png", "g_here_girl@2x.png", "half_boy@2x.png", "s_down@2x.png",
                    "w_icon@2x.png", "v_one@2x.png", "theme_cover_default@2x.png", "theme_cover_cat@2x.png",
                    "t_base_down_boy@2x.png", "t_base_down_girl@2x.png", "emoticons/face_01@2x.png",
                    "default.bundle/bar.png", "default.bundle/tab_down_boy.png",
                    "default.bundle/ok_down_boy.png", "default.bundle/ok_down_girl.png", "cat.bundle/bar.png",
                    "cat.bundle/tab_down.png", "m_x@2x.png"]
        files = {
            "Classes/A.cpp": (
                '// Image::named(QStringLiteral("in_a_comment"))\n'
                'auto a = ui::Image::named(QStringLiteral("a_here"));\n'
                'auto b = ui::Image::named(QStringLiteral("a_gone"));\n'
                'auto c = skin->loadGenderImageWithName(QStringLiteral("g_here"));\n'
                'auto d = skin->loadGenderImageWithName(QStringLiteral("half"));\n'
                'auto e = skin->loadImageWithName(QStringLiteral("s"), QStringLiteral("_down"));\n'
                'auto f = ok ? Image::named(QStringLiteral("a_here")) : nullptr;\n'
                'auto g = Image::named(on ? QStringLiteral("v_one") : QStringLiteral("v_two"));\n'
                'auto h = Image::named(QStringLiteral("theme_cover_%1").arg(theme));\n'
                'auto i = Image::named(QStringLiteral("built_") + theme);\n'
                'Ptr icon(const QString& imageName, int x) { return ui::Image::named(imageName); }\n'
                'auto j = icon(QStringLiteral("w_icon"), 1);\n'
                'auto k = icon(QStringLiteral("w_gone"), 2);\n'
                'QString bg;\nbg = QStringLiteral("v_three");\nauto l = Image::named(bg);\n'
                'auto m = Image::named(QStringLiteral("emoticons/") + pictureName);\n'
                'auto n = skin->loadImageFromSessionWithName(QStringLiteral("t_base"), on ? u"_down"_s : u"_up"_s);\n'
                'auto o = skin->loadImageFromBundleWithName(QStringLiteral("bar"));\n'
                'auto p = skin->loadImageFromBundleWithName(QStringLiteral("ok_down"), true);\n'),
            "Classes/Table.cpp": ('{"kMemoryTileImage", "t_base", "_down", true},\n'
                                  '{"kMemoryDotImage", "t_dot"},\n'
                                  '{"kSkinMeunBarFeedIcon", "tabbar", "feed", false},\n'
                                  '{"kSkinMeunBadgeOffest", "badge_offset"},\n'
                                  '{"kFeedListKey", "feed_list"},\n'),
            "Resources/facemap.plist": plistlib.dumps({"1": "face_01", "2": "face_02"}).decode(),
            "Resources/default.bundle/conf.plist": plistlib.dumps(
                {"navbar": {}, "tabbar": {"background": "bar", "feed": "bar", "omela": "bar", "discover": "bar",
                                          "settings": "bar", "chat": "bar", "feed_down": "tab_down",
                                          "omela_down": "ok_down", "discover_down": "ok_down",
                                          "settings_down": "ok_down", "chat_down": "ok_down"}}).decode(),
            "Resources/cat.bundle/conf.plist": plistlib.dumps(
                {"navbar": {"type": "image", "value": "nav"},
                 "tabbar": {"background": "bar", "feed": "bar", "omela": "bar", "discover": "bar",
                            "settings": "bar", "chat": "bar", "feed_down": "tab_down", "omela_down": "tab_down",
                            "discover_down": "tab_down", "settings_down": "tab_down"}}).decode(),
            "tools/pictures.json": json.dumps({"variant_sets": {"two": [{"suffix": "_x"}, {"suffix": "_y"}]},
                                               "groups": [{"dir": "", "scale": 2, "pictures": [
                                                   {"name": "m", "variants": "two"}]}]}, indent=1),
        }
        for name in pictures:
            files["Resources/" + name] = ""
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                out.write(text)
        got = sorted(check(root))

        def line(name, needle, below=0):
            with open(os.path.join(root, name), encoding="utf-8") as f:
                return next(n for n, text in enumerate(f, 1) if needle in text) + below

        cat, default = "Resources/cat.bundle/conf.plist", "Resources/default.bundle/conf.plist"
        want = sorted([
            'Classes/A.cpp:3: no picture "a_gone" in Resources',
            'Classes/A.cpp:5: no picture "half_girl" in Resources',
            'Classes/A.cpp:8: no picture "v_two" in Resources',
            'Classes/A.cpp:9: no picture "theme_cover_sheep" in Resources',
            'Classes/A.cpp:10: the picture name "built_..." is built at run time; list its values in PATTERNS '
            "of scripts/check_pictures.py",
            'Classes/A.cpp:13: no picture "w_gone" in Resources',
            'Classes/A.cpp:15: no picture "v_three" in Resources',
            'Classes/A.cpp:17: no picture "emoticons/face_02" in Resources',
            'Classes/A.cpp:18: no picture "t_base_up_boy" in Resources',
            'Classes/A.cpp:18: no picture "t_base_up_girl" in Resources',
            'Classes/A.cpp:20: no picture "ok_down_boy" in Resources/cat.bundle',
            'Classes/A.cpp:20: no picture "ok_down_girl" in Resources/cat.bundle',
            'Classes/Table.cpp:2: no picture "t_dot" in Resources',
            f'{cat}:{line(cat, "<key>value</key>", 1)}: no picture "nav.png" in Resources/cat.bundle',
            f'{cat}:{line(cat, "<key>tabbar</key>")}: "tabbar" has no picture name under "chat_down"',
            f'{default}:{line(default, "<key>feed_down</key>", 1)}: no picture "tab_down_girl.png" in '
            "Resources/default.bundle",
            f'tools/pictures.json:{line("tools/pictures.json", chr(34) + "m" + chr(34))}: no picture "m_y@2x.png" '
            "in Resources (run korrin_make_pictures)",
        ])
        if got != want:
            print("self-test failed:\n  got  " + "\n  got  ".join(got) + "\n  want " + "\n  want ".join(want))
            return False
    return True


def main():
    if not self_test():
        return 1
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} missing picture(s); draw them in tools/pictures.json (korrin_make_pictures)")
        return 1
    print("every named picture is in Resources")
    return 0


if __name__ == "__main__":
    sys.exit(main())
