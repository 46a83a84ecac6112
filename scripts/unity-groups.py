#!/usr/bin/env python3
"""Puts each library's sources in batches of a unity build whose sources cannot clash.

A unity build compiles several sources as one translation unit: what one
source declares at namespace scope is seen by the sources after it. Two
sources clash when one declares at namespace scope a name that the other
declares too, each in its own file: a file-local name (in an anonymous
namespace, static, a constant, a type, an enumerator, an alias) of the
source itself, or any name a project header it includes (directly or not)
declares. A name that two headers declare is no clash where some source
includes both and so compiles with both already (overloads); a header's
name that a source declares too in its anonymous namespace (where it hides
the header's) is one. A using-directive makes its namespace's names global
ones for the source that has it, or a header of it; such a source, and one
with a macro it leaves defined, changes the sources after it: it ends its
batch. Each source goes, in file
order, into the first batch of its target that has room and holds no source
it clashes with.
Reads lines "TARGET<TAB>SOURCE" (absolute paths) from INPUT, writes lines
"SOURCE<TAB>TARGET<TAB>GROUP" to OUTPUT.
Usage: unity-groups.py ROOT INPUT OUTPUT BATCH_SIZE
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"^\s*#\s*undef\s+([A-Za-z_]\w*)")
TOKEN = re.compile(r"[A-Za-z_]\w*|::|\d[\w.']*|\S")
KEYWORDS = {
    "alignas", "auto", "bool", "char", "class", "const", "constexpr", "consteval", "constinit", "decltype",
    "double", "enum", "explicit", "extern", "final", "float", "friend", "inline", "int", "long", "mutable",
    "namespace", "noexcept", "operator", "override", "register", "short", "signed", "static", "struct",
    "template", "thread_local", "typedef", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "wchar_t", "char8_t", "char16_t", "char32_t", "static_assert", "requires", "concept",
    "asm", "sizeof", "return", "true", "false", "nullptr", "this", "new", "delete", "default",
}


# What the scan drops: preprocessor lines (with their continuations),
# comments, raw strings, strings and character literals.
NOISE = re.compile(r"""
    (?P<directive>^[ \t]*\#(?:[^\n\\]|\\.)*)
  | //[^\n]*
  | /\*.*?\*/
  | (?<![\w])R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"
  | "(?:[^"\\\n]|\\.)*"
  | (?<![\w])'(?:[^'\\\n]|\\.)*'
""", re.M | re.S | re.X)


def strip(text):
    """The code without comments, literals and preprocessor lines; the
    included headers; the macros left defined."""
    includes = []
    defined = {}

    def replace(match):
        directive = match.group("directive")
        if directive is not None:
            m = INCLUDE.match(directive)
            if m:
                includes.append(m.group(1))
            m = DEFINE.match(directive)
            if m:
                defined[m.group(1)] = True
            m = UNDEF.match(directive)
            if m:
                defined.pop(m.group(1), None)
            return "\n"
        word = match.group(0)
        if word[0] in "\"R":
            return ' "" '
        if word[0] == "'":
            return " 0 "
        return " "

    return NOISE.sub(replace, text), includes, list(defined)


def skip_template(tokens, i):
    """The index after a 'template <...>' at i, or i."""
    if i < len(tokens) and tokens[i] == "template" and i + 1 < len(tokens) and tokens[i + 1] == "<":
        depth = 0
        j = i + 1
        while j < len(tokens):
            if tokens[j] == "<":
                depth += 1
            elif tokens[j] == ">":
                depth -= 1
                if depth == 0:
                    return j + 1
            elif tokens[j] == "(":
                # Parentheses may hold '>'.
                level = 0
                while j < len(tokens):
                    if tokens[j] == "(":
                        level += 1
                    elif tokens[j] == ")":
                        level -= 1
                        if level == 0:
                            break
                    j += 1
            j += 1
        return j
    return i


def declared(statement, body):
    """(name, kind) a namespace-scope statement declares, kind being
    'type', 'alias', 'function', 'variable'; or None. body: the statement
    ended with a braced body."""
    i = 0
    while True:
        j = skip_template(statement, i)
        if j == i:
            break
        i = j
    rest = statement[i:]
    # Attributes.
    while len(rest) > 1 and rest[0] == "[" and rest[1] == "[":
        k = 2
        while k + 1 < len(rest) and not (rest[k] == "]" and rest[k + 1] == "]"):
            k += 1
        rest = rest[k + 2:]
    if not rest:
        return None
    if rest[0] in ("static_assert", "asm", "namespace", "friend"):
        return None
    if rest[0] == "using":
        if len(rest) > 2 and rest[2] == "=":
            return rest[1], "alias"
        return None
    if rest[0] == "typedef":
        if "(" in rest:
            for k in range(len(rest) - 2):
                if rest[k] == "(" and rest[k + 1] in ("*", "&") and re.match(r"[A-Za-z_]", rest[k + 2]):
                    return rest[k + 2], "alias"
        for k in range(len(rest) - 1, 0, -1):
            if re.match(r"[A-Za-z_]\w*$", rest[k]) and rest[k] not in KEYWORDS:
                return rest[k], "alias"
        return None
    if rest[0] in ("class", "struct", "union", "enum"):
        k = 1
        if rest[0] == "enum" and k < len(rest) and rest[k] in ("class", "struct"):
            k += 1
        while k < len(rest) and rest[k] == "[":
            while k < len(rest) and rest[k] != "]":
                k += 1
            k += 2
        if k < len(rest) and re.match(r"[A-Za-z_]\w*$", rest[k]) and rest[k] not in KEYWORDS:
            name = rest[k]
            after = rest[k + 1] if k + 1 < len(rest) else ""
            if body or after == ":":
                if after == "::":
                    return None
                return name, "type"
            if after in ("", ";"):
                return name, "declaration"
            # "struct X x = ...": a variable of the type.
            rest = rest[k + 1:]
        else:
            return None
    if "operator" in rest:
        return None
    # The declarator's name: the identifier before the first '(' or before
    # '=', '[', '{', ',' or the end, outside angle brackets.
    depth = 0
    for k, t in enumerate(rest):
        if t == "<" and k > 0 and re.match(r"[A-Za-z_]\w*$", rest[k - 1]):
            depth += 1
            continue
        if t == ">" and depth > 0:
            depth -= 1
            continue
        if depth:
            continue
        if t in ("(", "=", "[", "{", ",", ";", ":"):
            if t == ":" and body:
                pass
            if k == 0:
                return None
            name = rest[k - 1]
            if not re.match(r"[A-Za-z_]\w*$", name) or name in KEYWORDS:
                return None
            if k >= 2 and rest[k - 2] in ("::", "~"):
                return None
            kind = "function" if t == "(" else "variable"
            if t == "(" and k + 1 < len(rest) and rest[k + 1] in ("*", "&"):
                # "int (*p)(int)": a variable.
                return None
            return name, kind
    name = rest[-1]
    if re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS and len(rest) > 1 and rest[-2] != "::":
        return name, "variable"
    return None


def scan(path):
    """The names a file declares at namespace scope: (key, internal) pairs,
    the key being the namespace path and the name; its includes; the
    namespaces of its using-directives; whether it changes the sources after
    it."""
    try:
        with open(path, errors="replace") as f:
            text = f.read()
    except OSError:
        return [], [], [], False
    code, includes, macros = strip(text)
    tokens = TOKEN.findall(code)
    names = []
    usings = []
    # The scopes: ('ns', name, anonymous) or ('block', kind, statement).
    scopes = []
    statement = []
    pending_enum = None

    def namespace_path():
        return "::".join(s[1] for s in scopes if s[0] == "ns" and s[1])

    def in_anonymous():
        return any(s[0] == "ns" and s[2] for s in scopes)

    def at_namespace_scope():
        return all(s[0] == "ns" for s in scopes)

    def record(stmt, body):
        if len(stmt) >= 3 and stmt[0] == "using" and stmt[1] == "namespace":
            target = "::".join(x for x in stmt[2:] if x != "::")
            if target != "std" and not target.startswith("std::"):
                usings.append(target)
            return
        found = declared(stmt, body)
        if not found:
            return
        name, kind = found
        internal = (in_anonymous() or "static" in stmt or kind in ("type", "alias")
                    or (kind == "variable" and ("const" in stmt or "constexpr" in stmt) and "extern" not in stmt)
                    or (kind == "function" and ("inline" in stmt or "constexpr" in stmt or "template" in stmt)))
        # A class declared only is the same class as one of its name defined
        # in the same namespace: it clashes only with a name another
        # namespace brings in through a using-directive.
        prefix = "declared|" if kind == "declaration" else ""
        names.append((prefix + namespace_path() + "::" + name, internal))

    i = 0
    while i < len(tokens):
        t = tokens[i]
        if at_namespace_scope():
            if t == "{":
                if statement[:1] == ["namespace"]:
                    name = "::".join(x for x in statement[1:] if x != "::" and x != "inline")
                    scopes.append(("ns", name, not name))
                    statement = []
                elif statement[:2] == ["extern", '""'] or statement == ["extern"]:
                    scopes.append(("ns", "", False))
                    statement = []
                else:
                    is_enum = False
                    k = skip_template(statement, 0)
                    head = statement[k:]
                    if head[:1] == ["enum"] and head[1:2] not in (["class"], ["struct"]):
                        is_enum = True
                    record(statement, True)
                    kind = "enum" if is_enum else (
                        "type" if head[:1] in (["class"], ["struct"], ["union"], ["enum"]) or "=" in statement
                        else "body")
                    scopes.append(("block", kind, None))
                    if is_enum:
                        pending_enum = True
                    statement = ["{}"] if kind != "body" else []
            elif t == "}":
                if scopes:
                    scopes.pop()
                statement = []
            elif t == ";":
                if statement and statement != ["{}"] and statement[0] != "{}":
                    record(statement, False)
                statement = []
            else:
                statement.append(t)
            i += 1
            continue
        # Inside a block: find its end; the enumerators of an unscoped enum.
        depth = 1
        enum_scope = scopes[-1][1] == "enum" and len([s for s in scopes if s[0] == "block"]) == 1
        expect_name = enum_scope
        while i < len(tokens):
            t = tokens[i]
            if t in ("{", "(", "["):
                depth += 1
            elif t in ("}", ")", "]"):
                depth -= 1
                if depth == 0:
                    break
            elif depth == 1 and enum_scope:
                if t == ",":
                    expect_name = True
                elif expect_name and re.match(r"[A-Za-z_]\w*$", t):
                    names.append((namespace_path() + "::" + t, True))
                    expect_name = False
            i += 1
        kind = scopes[-1][1]
        scopes.pop()
        i += 1
        # A type's or an initializer's statement goes on to its ';'; a
        # function's body ends it.
        statement = ["{}"] if kind != "body" else []
    return names, includes, usings, bool(usings or macros)


def main():
    root, input_path, output_path, batch_size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    targets = defaultdict(list)
    with open(input_path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                target, source = line.split("\t")
                targets[target].append(os.path.realpath(source))
    scanned = {}

    def file_info(path):
        if path not in scanned:
            scanned[path] = None
            names, includes, usings, ends = scan(path)
            resolved = []
            for inc in includes:
                for base in (os.path.dirname(path), root):
                    candidate = os.path.realpath(os.path.join(base, inc))
                    if os.path.isfile(candidate) and candidate.startswith(root + os.sep):
                        resolved.append(candidate)
                        break
            scanned[path] = (names, resolved, usings, ends)
        return scanned[path]

    closures = {}

    def closure(path):
        if path in closures:
            return closures[path]
        seen = set()
        pending = [path]
        while pending:
            p = pending.pop()
            if p in seen:
                continue
            seen.add(p)
            info = file_info(p)
            if info:
                pending.extend(info[1])
        closures[path] = seen
        return seen

    def names_of(source):
        """key -> the file declaring it, over the source and its headers."""
        result = defaultdict(set)
        usings = set()
        own = []
        for p in closure(source):
            names, _, used, _ = file_info(p)
            usings.update(used)
            for key, internal in names:
                if p == source:
                    own.append((key, internal))
                else:
                    result[key].add(p)
        # The source's own names: its external ones only where no header of
        # it declares them (else they are that header's).
        for key, internal in own:
            if internal or key not in result:
                result[key].add(source)
        # A using-directive brings its namespace's names into the global one.
        for namespace in usings:
            prefix = namespace + "::"
            for key in [k for k in result if k.startswith(prefix)]:
                result["::" + key[len(prefix):]].update(result[key])
                result["declared|::" + key[len(prefix):]].update("used|" + p for p in result[key])
        return result

    all_sources = [s for sources in targets.values() for s in sources]
    declared_by = {s: names_of(s) for s in all_sources}
    # Headers declaring a name that some source already compiles with
    # together (a source's own name may hide a header's inside its
    # anonymous namespace, and be ambiguous in the sources after it).
    together = set()
    for s, keys in declared_by.items():
        for key, files in keys.items():
            if len(files) > 1:
                for a in files:
                    for b in files:
                        if a < b and a.endswith(".h") and b.endswith(".h"):
                            together.add((key, a, b))

    # A source whose clashes are told on the standard error (a debugging aid).
    why = os.path.realpath(os.environ["KQ_UNITY_WHY"]) if os.environ.get("KQ_UNITY_WHY") else None
    with open(output_path, "w") as out:
        for target, sources in targets.items():
            by_key = defaultdict(lambda: defaultdict(list))
            for s in sources:
                for key, files in declared_by[s].items():
                    for file in files:
                        by_key[key][file].append(s)
            clashes = defaultdict(set)
            for key, files in by_key.items():
                if len(files) < 2:
                    continue
                declarers = sorted(files)
                for x in range(len(declarers)):
                    for y in range(x + 1, len(declarers)):
                        a, b = declarers[x], declarers[y]
                        if (key, a, b) in together:
                            continue
                        if key.startswith("declared|") and a.startswith("used|") == b.startswith("used|"):
                            continue
                        for s in files[a]:
                            for t in files[b]:
                                if s != t and why in (s, t):
                                    print(f"{os.path.basename(s)} ({os.path.relpath(a, root)}) and "
                                          f"{os.path.basename(t)} ({os.path.relpath(b, root)}): {key}",
                                          file=sys.stderr)
                                if s != t:
                                    clashes[s].add(t)
                                    clashes[t].add(s)
            batches = []   # [sources, closed]
            for s in sources:
                ends = file_info(s)[3]
                for index, batch in enumerate(batches):
                    if not batch[1] and len(batch[0]) < batch_size and not (clashes[s] & set(batch[0])):
                        break
                else:
                    index = len(batches)
                    batches.append([[], False])
                batches[index][0].append(s)
                if ends:
                    batches[index][1] = True
            for index, (members, _) in enumerate(batches):
                for s in members:
                    out.write(f"{s}\t{target}\tbatch{index}\n")


if __name__ == "__main__":
    main()
