#!/usr/bin/env python3
"""Refuses code that goes against the layers.

The table (written by CMake) has one line per layer: `name|dir,dir|dep,dep|lib,lib`. A file
belongs to the layer whose folder is the longest prefix of its path under src/; it may use its
own layer and every layer it reaches through its dependencies, which must form no circle (a
circle is refused). The last field names the outside libraries (SDL, curl) the layer may talk
to; no other layer may reach them.

Two passes:

  --table T --src S
      The quick pass, before anything compiles: reads the include lines of every source file as
      the preprocessor sees them (spliced lines joined, comments dropped, a branch that a
      constant condition rules out skipped: `#if 0`; under any other condition both branches
      are read) and resolves each the way the compiler does (from the file's own folder, then
      from src/, through links).

  --table T --src S --objects O [--header-objects H] --build-dir B [--nm NM]
      The pass over what was compiled. O lists object files, one a line; each is of the layer
      of its source's folder. H lists objects that compile a layer's headers alone (`layer|object`
      a line), so that each header is judged by its own folder whoever includes it. For each
      object it reads the files the compiler itself read (the build's dependency record: Ninja's
      .ninja_deps, else the compiler's `<object>.d`) and the symbols the object leaves
      undefined. A header or a symbol of a layer the object's layer may not use is refused, as
      is an SDL or curl header or function outside the layers allowed them. This catches what no
      include line shows: a macro include, a header reached through another, a function declared
      by hand, and in a header's own object what its inline functions call.

Exit status: 0 when everything keeps to the layers, 1 when something is refused (one line per
fault on stderr, naming the file and the layers), 2 when the check cannot run (a missing or
unreadable input), 70 when the check itself fails; a failure of the check is never taken for a
refusal.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import traceback

REFUSED, CANNOT_CHECK, CHECK_FAILED = 1, 2, 70

INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next|import)\s*([<"])([^>"]+)[>"]')
# Files the preprocessor may be given: headers and sources under any of the usual names.
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inc", ".inl", ".ipp", ".tpp", ".tcc",
                   ".cpp", ".cc", ".cxx", ".c++", ".c")
# The outside libraries the table can grant, by the folders their headers live in (SDL.h and its
# companions SDL_image.h, ... are also reached bare, from the SDL2 folder) and by the prefixes of
# their C functions.
LIBRARY_FOLDERS = {"SDL2": "SDL", "SDL": "SDL", "curl": "curl"}
SDL_BARE_HEADER = re.compile(r"^SDL[A-Za-z0-9_]*\.h$")
LIBRARY_SYMBOL = re.compile(r"^(?:(SDL|IMG|TTF|Mix)_|(curl)_)")


class CheckError(Exception):
    """An input the check cannot read: reported as such, never as a refusal."""


# ---- The table.

class Layers:
    def __init__(self, path):
        self.deps, self.uses, self.folders = {}, {}, {}
        self.faults = []  # what is wrong with the table itself: a circle
        try:
            with open(path, encoding="utf-8") as f:
                lines = [line.strip() for line in f]
        except OSError as e:
            raise CheckError(f"{path}: cannot read the layer table ({e.strerror})")
        for no, line in enumerate(lines, 1):
            if not line:
                continue
            fields = line.split("|")
            if len(fields) not in (3, 4):
                raise CheckError(f"{path}:{no}: a layer line is `name|dirs|deps|libraries`")
            name, dirs, deps = fields[:3]
            self.deps[name] = split(deps)
            self.uses[name] = set(split(fields[3])) if len(fields) == 4 else set()
            for d in split(dirs):
                self.folders[d] = name
        for name, deps in self.deps.items():
            for d in deps:
                if d not in self.deps:
                    raise CheckError(f"{path}: the {name} layer uses {d}, which is not a layer")
        # Layers stand on the ones below them: a circle would let each of its layers use all the
        # others, so the table refuses it rather than reading it as allowed.
        shown = os.path.basename(path)
        for circle in circles(self.deps):
            if len(circle) == 2:
                what = f"the {circle[0]} layer uses itself"
            else:
                names = sorted(set(circle))
                what = (f"the {', '.join(names[:-1])} and {names[-1]} layers use each other "
                        f"({' -> '.join(circle)})")
            self.faults.append(f"{shown}: {what}; a layer may use only layers below it")
        self.allowed = {}
        for name in self.deps:
            seen, todo = {name}, [name]
            while todo:
                for dep in self.deps[todo.pop()]:
                    if dep not in seen:
                        seen.add(dep)
                        todo.append(dep)
            self.allowed[name] = seen

    def owner(self, rel):
        """The layer of a path relative to src/, by the longest folder prefix."""
        best, best_len = None, -1
        for folder, layer in self.folders.items():
            if rel.startswith(folder + "/") and len(folder) > best_len:
                best, best_len = layer, len(folder)
        return best

    def users_of(self, library):
        names = sorted(n for n, uses in self.uses.items() if library in uses)
        if not names:
            return "no layer may use"
        if len(names) == 1:
            return f"only the {names[0]} layer may use"
        return f"only the {', '.join(names[:-1])} and {names[-1]} layers may use"


def circles(deps):
    """One circle (its layers in order, the first again at the end) for each group of layers
    that reach one another, in the order of the table."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(name):  # Tarjan's strongly connected components
        index[name] = low[name] = len(index)
        stack.append(name)
        on_stack.add(name)
        for dep in deps[name]:
            if dep not in index:
                visit(dep)
                low[name] = min(low[name], low[dep])
            elif dep in on_stack:
                low[name] = min(low[name], index[dep])
        if low[name] == index[name]:
            group = set()
            while True:
                n = stack.pop()
                on_stack.discard(n)
                group.add(n)
                if n == name:
                    break
            groups.append(group)

    for name in deps:
        if name not in index:
            visit(name)
    order = list(deps)
    found = []
    for group in groups:
        start = min(group, key=order.index)
        if len(group) == 1 and start not in deps[start]:
            continue
        # The shortest way back to the start within the group.
        back, todo = {start: None}, [start]
        while todo and start not in [d for n in todo for d in deps[n]]:
            nxt = []
            for n in todo:
                for d in deps[n]:
                    if d in group and d not in back:
                        back[d] = n
                        nxt.append(d)
            todo = nxt
        last = next(n for n in todo if start in deps[n])
        path = [last]
        while back[path[-1]] is not None:
            path.append(back[path[-1]])
        found.append((order.index(start), list(reversed(path)) + [start]))
    return [c for _, c in sorted(found)]


def split(field):
    return [x for x in field.split(",") if x]


def library_of_header(path):
    """SDL or curl when the path names one of their headers, else None."""
    parts = os.path.normpath(path).replace(os.sep, "/").split("/")
    for part in parts[:-1]:
        if part in LIBRARY_FOLDERS:
            return LIBRARY_FOLDERS[part]
    if len(parts) == 1 and SDL_BARE_HEADER.match(parts[0]):
        return "SDL"
    return None


def library_of_symbol(name):
    m = LIBRARY_SYMBOL.match(name)
    if not m:
        return None
    return "curl" if m.group(2) else "SDL"


def inside(path, folder):
    """`path` relative to `folder` (both real and absolute), or None when it lies outside."""
    if path == folder:
        return "."
    prefix = folder.rstrip(os.sep) + os.sep
    if not path.startswith(prefix):
        return None
    return path[len(prefix):].replace(os.sep, "/")


# ---- Reading include lines the way the preprocessor does.

# What the preprocessor's first phases make of a source once its lines are spliced: comments
# become a space; string and character literals (raw ones too) stay text, so a `//` or a `/*` in
# one starts no comment. Numbers are taken whole, so that a digit separator (1'000) opens no
# character literal.
TOKENS = re.compile(r"""
    (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<line>//[^\n]*)
  | (?P<raw>(?<!\w)(?:u8|[uUL])?R"(?P<delim>[^()\\\s"]{0,16})\(.*?(?:\)(?P=delim)"|\Z))
  | "(?:\\.|[^"\\\n])*"?
  | (?<!\w)\d(?:\w|'(?=\w))*
  | '(?:\\.|[^'\\\n])*'?
""", re.S | re.X)


def _clean(m):
    if m.group("block") is not None:
        return " " + "\n" * m.group(0).count("\n")
    if m.group("line") is not None:
        return ""
    if m.group("raw") is not None:
        return '""' + "\n" * m.group(0).count("\n")
    return m.group(0)


def logical_lines(text):
    """The lines of a source as the preprocessor reads them, each with the number of its first
    physical line: spliced lines (a backslash at the end) are joined and comments dropped."""
    text = text.replace("\r\n", "\n")
    physical = text.split("\n")
    if "/*" not in text and "\\\n" not in text and 'R"' not in text:
        # No splice, no block comment, no raw string: each line is a line of its own, and a
        # `//` comment cannot start a directive.
        return list(enumerate(physical, 1))
    firsts, joined, no = [], [], 0
    while no < len(physical):
        firsts.append(no + 1)
        parts = []
        while physical[no].endswith("\\") and no + 1 < len(physical):
            parts.append(physical[no][:-1])
            no += 1
        parts.append(physical[no])
        no += 1
        joined.append("".join(parts))
    cleaned = TOKENS.sub(_clean, "\n".join(joined)).split("\n")
    return list(zip(firsts, cleaned))


CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef|else|endif)\b(.*)$")
# A condition the pass evaluates: a number or true/false, in parentheses or not (`#if 0`).
CONSTANT = re.compile(r"^\(*\s*(?:(true|false)|(0[xX][0-9a-fA-F]+|\d+)[uUlL]*)\s*\)*$")


def constant(condition):
    """True or False for a condition that is a constant, None for any other."""
    text = condition.split("//")[0].strip()
    m = CONSTANT.match(text)
    if not m or text.count("(") != text.count(")"):
        return None
    if m.group(1):
        return m.group(1) == "true"
    return int(m.group(2), 0) != 0


def includes(text):
    """(line, quoted, name) of every include directive of a source that may be compiled: one in
    a branch that a constant condition rules out (`#if 0`) is dead; every other condition is
    taken to be either way, so both of its branches are read."""
    # Per open conditional: whether the branch is live (True, False, None: cannot tell) and
    # whether an earlier branch was.
    frames = []
    for no, line in logical_lines(text):
        c = CONDITIONAL.match(line)
        if c:
            kind, rest = c.group(1), c.group(2)
            if kind in ("if", "ifdef", "ifndef"):
                live = constant(rest) if kind == "if" else None
                frames.append([live, live])
            elif frames and kind == "endif":
                frames.pop()
            elif frames:
                frame = frames[-1]
                taken = frame[1]
                this = True if kind == "else" else (constant(rest) if kind == "elif" else None)
                if taken is True:
                    frame[0] = False
                elif taken is False:
                    frame[0] = this
                else:
                    frame[0] = False if this is False else None
                if frame[0] is not False and taken is not True:
                    frame[1] = True if frame[0] is True and taken is False else None
            continue
        if any(live is False for live, _ in frames):
            continue
        m = INCLUDE.match(line)
        if m:
            yield no, m.group(1) == '"', m.group(2).strip()


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


# ---- The quick pass over the include lines.

def resolve(name, quoted, full, src):
    """Where an include leads: ("src", path under src/), ("outside", real path) or
    (None, None) for a header found nowhere (read as a path from src/ when it could be one)."""
    candidates = []
    if os.path.isabs(name):
        candidates.append(name)
    else:
        if quoted:
            candidates.append(os.path.join(os.path.dirname(full), name))
        candidates.append(os.path.join(src, name))
    for c in candidates:
        if os.path.isfile(c):
            real = os.path.realpath(c)
            rel = inside(real, src)
            return ("src", rel) if rel is not None else ("outside", real)
    norm = os.path.normpath(name).replace(os.sep, "/")
    if norm != ".." and not norm.startswith("../") and not os.path.isabs(norm):
        return "src", norm
    return None, None


def text_pass(layers, src):
    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(root, f)
            rel = inside(os.path.realpath(full), src)
            if rel is None or not os.path.isfile(full):
                # A link out of the tree or to nothing: the pass over the build sees what it
                # brings, and the compiler refuses a file that is not there.
                continue
            mine = layers.owner(rel)
            if mine is None:
                faults.append(f"src/{rel}: in no layer (add its folder to the layer table)")
                continue
            try:
                text = read_text(full)
            except OSError as e:
                raise CheckError(f"src/{rel}: cannot read ({e.strerror})")
            for no, quoted, name in includes(text):
                spelled = f'"{name}"' if quoted else f"<{name}>"
                where, target = resolve(name, quoted, full, src)
                library = None
                if where == "outside":
                    library = library_of_header(target)
                elif where is None or layers.owner(target) is None:
                    library = library_of_header(name)
                if library is not None:
                    if library not in layers.uses[mine]:
                        faults.append(f"src/{rel}:{no}: the {mine} layer includes {spelled} of "
                                      f"{library}, which {layers.users_of(library)}")
                    continue
                theirs = layers.owner(target) if where == "src" else None
                if theirs is not None and theirs not in layers.allowed[mine]:
                    faults.append(f"src/{rel}:{no}: the {mine} layer includes {spelled} of "
                                  f"the {theirs} layer, which it may not use")
    return faults


# ---- What the compiler read.

def read_ninja_deps(path):
    """Ninja's record of the files each output's compile read: {output: [file, ...]}."""
    with open(path, "rb") as f:
        data = f.read()
    signature = b"# ninjadeps\n"
    if not data.startswith(signature) or len(data) < len(signature) + 4:
        raise CheckError(f"{path}: not a Ninja dependency log")
    (version,) = struct.unpack_from("<i", data, len(signature))
    if version not in (3, 4):
        raise CheckError(f"{path}: Ninja dependency log version {version}, which this check "
                         f"does not read")
    header = 3 if version == 4 else 2  # output id and the mtime, in one or two words
    nodes, deps, pos = [], {}, len(signature) + 4
    while pos + 4 <= len(data):
        (size,) = struct.unpack_from("<I", data, pos)
        is_deps, size = size >> 31, size & 0x7FFFFFFF
        if pos + 4 + size > len(data) or size < 4:
            break  # a record still being written by a running build
        record = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if is_deps:
            ids = struct.unpack(f"<{size // 4}i", record)
            deps[ids[0]] = ids[header:]
        else:
            (checksum,) = struct.unpack_from("<I", record, size - 4)
            if (~checksum & 0xFFFFFFFF) != len(nodes):
                break  # two writers at once; what follows cannot be trusted
            nodes.append(record[:size - 4].rstrip(b"\0").decode("utf-8", "surrogateescape"))
    out = {}
    for out_id, ids in deps.items():
        if out_id < len(nodes) and all(i < len(nodes) for i in ids):
            out[nodes[out_id]] = [nodes[i] for i in ids]
    return out


def read_depfile(path):
    """The prerequisites of a compiler-written make rule (`obj: src hdr ...`)."""
    text = read_text(path).replace("\\\r\n", " ").replace("\\\n", " ")
    rule = text.split("\n\n")[0]
    colon = re.search(r":(\s|$)", rule)
    if not colon:
        raise CheckError(f"{path}: not a dependency file")
    files, word, i, body = [], "", 0, rule[colon.end():]
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body) and body[i + 1] in " #":
            word += body[i + 1]
            i += 2
            continue
        if c == "$" and body.startswith("$$", i):
            word += "$"
            i += 2
            continue
        if c.isspace():
            if word:
                files.append(word)
            word = ""
        else:
            word += c
        i += 1
    if word:
        files.append(word)
    return files


class CompilerRecords:
    def __init__(self, build_dir):
        self.build_dir = build_dir
        log = os.path.join(build_dir, ".ninja_deps")
        self.ninja = read_ninja_deps(log) if os.path.isfile(log) else {}

    def files_read(self, obj):
        rel = os.path.relpath(obj, self.build_dir).replace(os.sep, "/")
        for key in (rel, obj):
            if key in self.ninja:
                return self.ninja[key]
        if os.path.isfile(obj + ".d"):
            return read_depfile(obj + ".d")
        raise CheckError(f"{obj}: the build holds no record of the files its compile read; "
                         f"delete the object and build again")


def read_objects(path):
    try:
        lines = read_text(path).splitlines()
    except OSError as e:
        raise CheckError(f"{path}: cannot read the list of objects ({e.strerror})")
    return [os.path.normpath(line.strip()) for line in lines if line.strip()]


def run_nm(nm, objects, undefined_only=False):
    """{object: (defined, undefined)} global symbols, from one nm run per batch of objects
    (the undefined ones alone when asked: the defined set is then left empty)."""
    out = {obj: (set(), set()) for obj in objects}
    which = "-u" if undefined_only else "-g"
    for start in range(0, len(objects), 400):
        batch = objects[start:start + 400]
        try:
            r = subprocess.run([nm, "-A", which, "-P", *batch], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, errors="replace")
        except OSError as e:
            raise CheckError(f"{nm}: cannot run ({e.strerror})")
        if r.returncode != 0:
            raise CheckError(f"{nm} failed: {r.stderr.strip()}")
        for line in r.stdout.splitlines():
            obj, sep, rest = line.partition(": ")
            fields = rest.split()
            if not sep or len(fields) < 2 or obj not in out:
                continue
            name, kind = fields[0], fields[1]
            if kind in ("U", "w", "v"):
                out[obj][1].add(name)
            else:
                out[obj][0].add(name)
    return out


def demangle(names, nm):
    names = sorted(names)
    tool = os.path.join(os.path.dirname(nm), "c++filt") if os.path.dirname(nm) else "c++filt"
    try:
        r = subprocess.run([tool], input="\n".join(names) + "\n", stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        plain = r.stdout.splitlines()
        if r.returncode == 0 and len(plain) == len(names):
            return dict(zip(names, plain))
    except OSError:
        pass
    return {n: n for n in names}


def read_header_objects(path):
    """[(layer, object)] of the objects that compile a layer's headers alone (`layer|object`)."""
    if not path:
        return []
    try:
        lines = read_text(path).splitlines()
    except OSError as e:
        raise CheckError(f"{path}: cannot read the list of header objects ({e.strerror})")
    out = []
    for line in lines:
        if line.strip():
            layer, sep, obj = line.strip().partition("|")
            if not sep:
                raise CheckError(f"{path}: a line is `layer|object`")
            out.append((layer, os.path.normpath(obj)))
    return out


def compiled_pass(layers, src, objects_file, build_dir, nm, header_objects_file=None):
    root = os.path.dirname(src)
    objects = [(obj, None) for obj in read_objects(objects_file)]
    for layer, obj in read_header_objects(header_objects_file):
        if layer not in layers.deps:
            raise CheckError(f"{obj}: compiles the headers of {layer}, which is not a layer")
        objects.append((obj, layer))
    records = CompilerRecords(build_dir)
    file_cache, text_cache = {}, {}

    def real(path):
        return read_as(path)[0]

    def read_as(path):
        """(real path, its path under src/, whether it lies in the project) of a file read."""
        if path not in file_cache:
            full = os.path.realpath(os.path.join(build_dir, path))
            file_cache[path] = (full, inside(full, src), inside(full, root) is not None)
        return file_cache[path]

    def shown(path):
        rel = inside(path, root)
        return rel if rel is not None else path

    def include_names(path):
        if path not in text_cache:
            try:
                text_cache[path] = [n for _, _, n in includes(read_text(path))]
            except OSError:
                text_cache[path] = []
        return text_cache[path]

    def includes_library(path, library):
        return any(library_of_header(n) == library for n in include_names(path))

    # Each object is of the layer of its source's folder: the first file its compile read. An
    # object that compiles a layer's headers alone is of that layer, and what it reads is
    # charged to the header of that layer it was reading: the last one its source includes
    # that came before (the compiler lists the files in the order it first opened them).
    faults, source_of, layered, headers_of = [], {}, [], {}
    for obj, forced in objects:
        read = records.files_read(obj)
        if not read:
            raise CheckError(f"{obj}: its record of the files read is empty")
        source = real(read[0])
        source_of[obj] = shown(source)
        if forced is not None:
            layer = forced
            tops = set()
            for name in include_names(source):
                for where in (os.path.join(os.path.dirname(source), name),
                              os.path.join(src, name)):
                    if os.path.isfile(where):
                        tops.add(os.path.realpath(where))
                        break
            headers_of[obj] = tops
            source_of[obj] = f"the {layer} layer's headers"
        else:
            rel = inside(source, src)
            layer = layers.owner(rel) if rel is not None else None
            if layer is None:
                faults.append(f"{source_of[obj]}: in no layer (add its folder to the layer "
                              f"table)")
                continue
        layered.append((layer, obj))
        mine = f"{source_of[obj]}: the {layer} layer"
        seen, sources_read = set(), []
        for path in read:
            full, rel, in_project = read_as(path)
            if forced is not None:
                if full in headers_of[obj]:
                    mine = f"{shown(full)}: the {layer} layer"
                elif full == source:
                    continue  # the list of headers itself
            if rel is not None:
                sources_read.append(full)
                theirs = layers.owner(rel)
                if theirs is None:
                    if ("none", rel) not in seen:
                        seen.add(("none", rel))
                        faults.append(f"{mine} reads src/{rel}, which is in no layer")
                elif theirs not in layers.allowed[layer] and theirs not in seen:
                    seen.add(theirs)
                    spelled = shown(os.path.normpath(os.path.join(build_dir, path)))
                    note = f" (as {spelled})" if spelled != f"src/{rel}" else ""
                    faults.append(f"{mine} reads src/{rel}{note} of the {theirs} layer, which "
                                  f"it may not use")
                continue
            if in_project:
                continue  # the build's own files
            library = library_of_header(full)
            if library and library not in layers.uses[layer] and library not in seen:
                seen.add(library)
                through = next((shown(s) for s in sources_read
                                if s != source and includes_library(s, library)), None)
                note = f" (through {through})" if through else ""
                faults.append(f"{mine} reads {full} of {library}{note}, which "
                              f"{layers.users_of(library)}")

    # What the headers' own objects define (their inline functions, compiled for the check
    # alone) is nobody's: only what they leave undefined is read.
    symbols = run_nm(nm, [obj for _, obj in layered if obj not in headers_of])
    symbols.update(run_nm(nm, [obj for _, obj in layered if obj in headers_of], True))
    defined_by = {}
    for layer, obj in layered:
        for name in symbols[obj][0]:
            defined_by.setdefault(name, {}).setdefault(layer, obj)
    symbol_faults = []
    for layer, obj in layered:
        seen = set()
        for name in sorted(symbols[obj][1]):
            library = library_of_symbol(name)
            if library is not None:
                if library not in layers.uses[layer] and library not in seen:
                    seen.add(library)
                    symbol_faults.append((obj, layer, name, library, None))
                continue
            owners = defined_by.get(name)
            if not owners or owners.keys() & layers.allowed[layer]:
                continue
            theirs = sorted(owners)[0]
            if theirs not in seen:
                seen.add(theirs)
                symbol_faults.append((obj, layer, name, theirs, owners[theirs]))
    plain = demangle({f[2] for f in symbol_faults}, nm) if symbol_faults else {}
    for obj, layer, name, theirs, where in symbol_faults:
        user = source_of[obj]
        if obj in headers_of:
            # Named by the first of the layer's headers whose text names the function.
            word = re.sub(r"\(.*$", "", plain[name]).split("::")[-1]
            user = next((shown(h) for h in sorted(headers_of[obj])
                         if re.search(rf"\b{re.escape(word)}\b", read_text(h))), user)
        if where is None:
            faults.append(f"{user}: the {layer} layer uses {plain[name]} of {theirs}, "
                          f"which {layers.users_of(theirs)}")
        else:
            faults.append(f"{user}: the {layer} layer uses {plain[name]} of the "
                          f"{theirs} layer (defined in {source_of[where]}), which it may not use")
    return faults


def main():
    ap = argparse.ArgumentParser(description="Refuses code that goes against the layers.")
    ap.add_argument("--table", required=True, help="the layer table CMake writes")
    ap.add_argument("--src", required=True, help="the source folder (src/)")
    ap.add_argument("--objects", help="a list of object files: check what was compiled")
    ap.add_argument("--build-dir", help="the build folder the objects were compiled in")
    ap.add_argument("--header-objects",
                    help="objects that compile each layer's headers alone, `layer|object` a line")
    ap.add_argument("--nm", default="nm", help="the symbol lister of the toolchain")
    args = ap.parse_args()
    if bool(args.objects) != bool(args.build_dir):
        ap.error("--objects and --build-dir go together")
    src = os.path.realpath(args.src)
    if not os.path.isdir(src):
        raise CheckError(f"{args.src}: no such folder")
    layers = Layers(args.table)
    if layers.faults:
        for fault in layers.faults:
            print(fault, file=sys.stderr)
        return REFUSED
    if args.objects:
        faults = compiled_pass(layers, src, args.objects, os.path.realpath(args.build_dir),
                               args.nm, args.header_objects)
    else:
        faults = text_pass(layers, src)
    for fault in faults:
        print(fault, file=sys.stderr)
    return REFUSED if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except CheckError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        sys.exit(CANNOT_CHECK)
    except Exception:  # noqa: BLE001 - a fault of the check must not read as a refusal
        traceback.print_exc()
        sys.exit(CHECK_FAILED)
