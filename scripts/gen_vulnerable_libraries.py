#!/usr/bin/env python3
"""Writes engine/groups/QxeVulnerableLibraryTable.inc, the JavaScript libraries with published
vulnerabilities and how to recognise them, from retire.js's vulnerability repository.

The repository is retire.js's `jsrepository.json` (its `repository/` folder; the `retire` npm
package's command line downloads the same file when it runs). Keep it outside this tree:

    scripts/gen_vulnerable_libraries.py /tmp/retire/jsrepository.json

Each library keeps the patterns that recognise it by a script's address (`uri`, and the package
registry's CDN form `/NAME@VERSION/` for its package name), its file name (`filename`) and its
text (`filecontent`), with the version written
where the repository writes §§version§§, and its vulnerabilities: the versions they affect
(at or above, below), their severity and their advisory names (CVE and GitHub ids, else the
summary). The patterns are ECMAScript regular expressions, as std::regex reads them; each comes
with the longest text every match of it holds, so that a pattern is compiled and tried only on an
input that holds that text.
"""
import json
import os
import re
import sys

VERSION = r"[0-9][0-9.a-z_\-]+"  # what the repository's §§version§§ stands for
KINDS = ["uri", "filename", "filecontent"]
NPM_NAME = re.compile(r"[a-z0-9][a-z0-9._\-]*")  # a library named as its package is


def c_string(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out).replace("??", "?\\?") + '"'


def mandatory_literal(pattern):
    """The longest run of characters every match of `pattern` holds ("" when none of three or more
    can be told): literal characters outside groups and classes, neither optional nor repeated
    optionally; a top-level alternative tells nothing."""
    best, run, depth, i = "", "", 0, 0
    while i < len(pattern):
        c = pattern[i]
        literal = None
        if c == "\\" and i + 1 < len(pattern):
            literal = pattern[i + 1] if not pattern[i + 1].isalnum() else None
            i += 2
        elif c == "[":
            close = pattern.find("]", i + 2)
            i = len(pattern) if close < 0 else close + 1
        elif c in "(":
            depth += 1
            i += 1
        elif c == ")":
            depth -= 1
            i += 1
        elif c == "|" and depth == 0:
            return ""
        elif c in ".^$*+?{}|":
            i += 1
        else:
            literal = c
            i += 1
        optional = i < len(pattern) and (pattern[i] in "?*" or pattern.startswith("{0", i))
        if literal is not None and depth == 0 and not optional:
            run += literal
        else:
            if c == ")" and i < len(pattern) and pattern[i] in "?*":
                pass
            best = max(best, run, key=len)
            run = ""
    best = max(best, run, key=len)
    return best if len(best) >= 3 else ""


def advisory(identifiers):
    """The advisory's names: its CVE ids, else its GitHub id, else its summary (shortened)."""
    names = list(identifiers.get("CVE", []))
    if not names and identifiers.get("githubID"):
        names.append(identifiers["githubID"])
    if not names:
        summary = " ".join(str(identifiers.get("summary", "an unnamed advisory")).split())
        names.append(summary if len(summary) <= 90 else summary[:87] + "...")
    return ", ".join(names)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_vulnerable_libraries.py PATH/jsrepository.json")
    with open(sys.argv[1], encoding="utf-8") as f:
        repository = json.load(f)
    patterns, vulnerabilities, libraries = [], [], []
    for name in sorted(repository):
        entry = repository[name]
        if name in ("dont check", "retire-example") or not isinstance(entry, dict):
            continue
        extractors = entry.get("extractors", {})
        first_pattern = len(patterns)
        for kind in KINDS:
            for pattern in extractors.get(kind, []):
                patterns.append((kind, pattern.replace("§§version§§", VERSION)))
        npm = entry.get("npmname") or (name if NPM_NAME.fullmatch(name) else "")
        if npm and not any(("/" + npm + "@") in p for k, p in patterns[first_pattern:] if k == "uri"):
            # The package registry's CDN addresses (/npm/jquery@3.4.1/dist/jquery.js, unpkg's
            # /jquery@3.4.1), which the repository's own address patterns leave out.
            patterns.append(("uri", "/" + re.escape(npm) + "@(" + VERSION + ")(?:/|$)"))
        first_vulnerability = len(vulnerabilities)
        for v in entry.get("vulnerabilities", []):
            if "below" not in v:
                continue
            vulnerabilities.append((v.get("atOrAbove", "0"), v["below"], v.get("severity", "medium"),
                                    advisory(v.get("identifiers", {}))))
        if len(patterns) == first_pattern or len(vulnerabilities) == first_vulnerability:
            continue
        libraries.append((name, first_pattern, len(patterns), first_vulnerability, len(vulnerabilities)))
    kind_names = {"uri": "Uri", "filename": "FileName", "filecontent": "Banner"}
    out = ["// Generated by scripts/gen_vulnerable_libraries.py from retire.js's jsrepository.json. Do not edit.",
           "constexpr LibraryPattern LibraryPatterns[] = {"]
    for kind, pattern in patterns:
        out.append("    {PatternKind::%s, %s, %s}," % (kind_names[kind], c_string(pattern),
                                                   c_string(mandatory_literal(pattern))))
    out.append("};")
    out.append("constexpr LibraryVulnerability LibraryVulnerabilities[] = {")
    for at_or_above, below, severity, names in vulnerabilities:
        out.append("    {%s, %s, %s, %s}," % (c_string(at_or_above), c_string(below), c_string(severity), c_string(names)))
    out.append("};")
    out.append("constexpr VulnerableLibrary VulnerableLibraries[] = {")
    for name, p0, p1, v0, v1 in libraries:
        out.append("    {%s, %d, %d, %d, %d}," % (c_string(name), p0, p1, v0, v1))
    out.append("};")
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "groups",
                          "QxeVulnerableLibraryTable.inc")
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
