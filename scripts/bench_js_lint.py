"""scripts/bench-js --lint: real scripts and one-fault files checked by qmvcmd, ESLint and oxlint.

A measuring tool: node, ESLint, @eslint/js, globals, acorn and oxlint come from --node-modules, a
folder outside the tree; the work folder is made inside it so that ESLint's configuration finds them.
"""
import collections
import json
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

DEFAULT_DIRS = ["/usr/share/javascript", "/usr/share/nodejs"]
MAX_BYTES = 400_000

ESLINT_CONFIG = """import js from "@eslint/js";
import globals from "globals";
export default [
  js.configs.recommended,
  { files: ["**/*.cjs", "**/*.mjs"],
    languageOptions: { ecmaVersion: 2025, sourceType: "script", globals: { ...globals.browser, ...globals.node } } },
  { files: ["**/*.mjs"], languageOptions: { sourceType: "module" } },
];
"""

# acorn's verdict per file: "script", "module" or "" (neither), and the line of its error.
ACORN_JS = """const acorn = require("acorn"); const fs = require("fs");
const out = {};
for (const f of JSON.parse(fs.readFileSync(0, "utf8"))) {
  const text = fs.readFileSync(f, "utf8"); let goal = "", line = 0;
  for (const sourceType of ["script", "module"]) {
    try { acorn.parse(text, { ecmaVersion: 2025, sourceType, allowHashBang: true }); goal = sourceType; break; }
    catch (e) { if (!line) line = e.loc ? e.loc.line : -1; }
  }
  out[f] = [goal, line];
}
process.stdout.write(JSON.stringify(out));
"""

# A planted fault: its kind, the rule that should find it (ESLint's id, or js.syntax/js.early) and
# its line. Each goes on a line of its own.
FAULTS = [
    ("syntax", "js.syntax", "var __q = (1 + ;"),
    ("syntax", "js.syntax", "if (__q { __r(); }"),
    ("syntax", "js.syntax", "var __q = { a: 1 b: 2 };"),
    ("early", "js.early", "var __f = function () { let __q; let __q; };"),
    ("early", "js.early", "var __f = function () { break; };"),
    ("early", "js.early", "var __f = function () { 'use strict'; var eval = 1; };"),
    ("mistake", "no-dupe-keys", "var __o = { a: 1, a: 2 };"),
    ("mistake", "use-isnan", "if (__o === NaN) __o = 0;"),
    ("mistake", "valid-typeof", "if (typeof __o === 'strng') __o = 0;"),
    ("mistake", "no-compare-neg-zero", "if (__o === -0) __o = 0;"),
    ("mistake", "no-self-assign", "__o = __o;"),
    ("mistake", "no-sparse-arrays", "var __a = [1, , 2];"),
    ("mistake", "no-unsafe-negation", "if (!'a' in __o) __o = 0;"),
    ("mistake", "no-cond-assign", "if (__o = 1) __o = 0;"),
    ("mistake", "no-empty", "if (__o) {}"),
    ("mistake", "no-dupe-args", "function __g(a, a) { return a; }"),
    ("mistake", "no-duplicate-case", "switch (__o) { case 1: break; case 1: break; }"),
    ("mistake", "no-constant-condition", "if ('x') __o = 0;"),
    ("mistake", "for-direction", "for (var __i = 0; __i < 9; __i--) __o = 0;"),
    ("mistake", "no-unsafe-finally", "var __h = function () { try { return 1; } finally { return 2; } };"),
    ("mistake", "no-loss-of-precision", "var __n = 9007199254740993;"),
    ("mistake", "no-obj-calls", "var __m = Math();"),
    ("mistake", "no-async-promise-executor", "var __p = new Promise(async function (r) { r(); });"),
    ("mistake", "no-empty-pattern", "var {} = __o;"),
    ("mistake", "getter-return", "var __o2 = { get a() {} };"),
]

# The likely-mistake rules the engine has (engine/js/QxeJsLintRules.cpp's table).
ENGINE_RULES = {"no-dupe-keys", "no-duplicate-case", "no-dupe-args", "no-dupe-class-members", "no-empty",
                "no-empty-pattern", "no-sparse-arrays", "no-compare-neg-zero", "use-isnan", "valid-typeof",
                "no-unsafe-negation", "no-unsafe-finally", "no-cond-assign", "no-constant-condition",
                "no-self-assign", "for-direction", "no-unreachable", "no-fallthrough", "no-loss-of-precision",
                "getter-return", "no-setter-return", "no-async-promise-executor", "no-invalid-regexp",
                "no-obj-calls"}

OUR_RULE = re.compile(r"\(([a-z-]+(?:\.[a-z-]+)?)\)\.?$")


def timed(argv, **kw):
    """Runs argv; returns the completed process, wall and processor seconds of the children."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    run = subprocess.run(argv, capture_output=True, text=True, errors="replace", **kw)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return run, wall, cpu


def qmvcmd_findings(qmvcmd, files):
    """{path: [(line, rule, error)]} from one qmvcmd call."""
    run, wall, cpu = timed([qmvcmd, "-E(stdout)"] + files)
    found = collections.defaultdict(list)
    current = files[0] if len(files) == 1 else None
    for line in run.stdout.splitlines():
        if line.startswith("==> ") and line.endswith(" <=="):
            current = line[4:-4]
            continue
        m = re.match(r"(Error|Warning|Message) in line (\d+) at character \d+: (.*)$", line)
        if not m or not current:
            continue
        rule = OUR_RULE.search(m.group(3))
        found[current].append((int(m.group(2)), rule.group(1) if rule and m.group(1) == "Warning" else "error",
                               m.group(1) == "Error"))
    return found, wall, cpu


def eslint_findings(nm, work, files):
    run, wall, cpu = timed(["node", os.path.join(nm, "eslint/bin/eslint.js"), "-c",
                            os.path.join(work, "eslint.config.mjs"), "--no-warn-ignored", "-f", "json"] + files,
                           cwd=work)
    found = collections.defaultdict(list)
    try:
        for r in json.loads(run.stdout or "[]"):
            for m in r["messages"]:
                rule = m.get("ruleId") or ("parse error" if m.get("fatal") else "(directive)")
                found[r["filePath"]].append((m.get("line", 0), rule, m.get("fatal", False)))
    except json.JSONDecodeError:
        sys.exit("ESLint gave no JSON: " + run.stderr[:2000])
    return found, wall, cpu


def oxlint_findings(nm, work, files):
    run, wall, cpu = timed([os.path.join(nm, ".bin/oxlint"), "-f", "json"] + files, cwd=work)
    found = collections.defaultdict(list)
    try:
        data = json.loads(run.stdout or "{}")
    except json.JSONDecodeError:
        return found, wall, cpu
    for d in data.get("diagnostics", []):
        code = d.get("code", "")
        rule = re.sub(r"^[a-z-]+\((.*)\)$", r"\1", code)
        line = d["labels"][0]["span"]["line"] if d.get("labels") else 0
        found[os.path.join(work, d.get("filename", ""))].append((line, rule, False))
    return found, wall, cpu


def draw_scripts(dirs, rng, count):
    names = []
    for top in dirs:
        for root, _, files in os.walk(top):
            for n in files:
                path = os.path.join(root, n)
                if n.endswith(".js") and not os.path.islink(path) and 200 < os.path.getsize(path) <= MAX_BYTES:
                    names.append(path)
    # Packages ship the same file under several names: one copy of each text.
    seen, unique = set(), []
    for path in sorted(names):
        with open(path, "rb") as f:
            key = hash(f.read())
        if key not in seen:
            seen.add(key)
            unique.append(path)
    return rng.sample(unique, min(count, len(unique)))


def acorn_verdicts(nm, files):
    run = subprocess.run(["node", "-e", ACORN_JS], input=json.dumps(files), capture_output=True, text=True,
                         cwd=os.path.dirname(nm), errors="replace")
    return json.loads(run.stdout)


def copy_scripts(nm, work, sources):
    """Copies each source acorn accepts as work/real/NNN.cjs or .mjs; returns their paths."""
    verdicts = acorn_verdicts(nm, sources)
    real = os.path.join(work, "real")
    os.makedirs(real)
    out = []
    for i, src in enumerate(sources):
        goal = verdicts[src][0]
        if not goal:
            continue
        target = os.path.join(real, "%03d.%s" % (i, "mjs" if goal == "module" else "cjs"))
        shutil.copyfile(src, target)
        out.append(target)
    return out


def list_disagreements(ours, eslint, files):
    """ESLint's findings of a rule qmvcmd also has, where qmvcmd says nothing of it, with the line."""
    ours_rules = {r for f in files for _, r, _ in ours.get(f, [])} | ENGINE_RULES
    for f in files:
        mine = {(line, rule) for line, rule, _ in ours.get(f, [])}
        for line, rule, _ in eslint.get(f, []):
            if rule in ours_rules and (line, rule) not in mine:
                with open(f, encoding="utf-8", errors="replace") as t:
                    text = t.read().split("\n")
                print("only ESLint: %s:%d %s: %s" % (os.path.basename(f), line, rule, text[line - 1].strip()[:160]))
        e_lines = {(line, rule) for line, rule, _ in eslint.get(f, [])}
        for line, rule, _ in ours.get(f, []):
            if (line, rule) not in e_lines:
                with open(f, encoding="utf-8", errors="replace") as t:
                    text = t.read().split("\n")
                print("only qmvcmd: %s:%d %s: %s" % (os.path.basename(f), line, rule, text[line - 1].strip()[:160]))


def per_rule_table(ours, eslint, oxlint, files):
    rows = collections.defaultdict(lambda: [0, 0, 0, 0])  # ours, ESLint, oxlint, ours at an ESLint line
    for f in files:
        e_lines = {(line, rule) for line, rule, _ in eslint.get(f, [])}
        for line, rule, _ in ours.get(f, []):
            rows[rule][0] += 1
            rows[rule][3] += (line, rule) in e_lines
        for _, rule, _ in eslint.get(f, []):
            rows[rule][1] += 1
        for _, rule, _ in oxlint.get(f, []):
            rows[rule][2] += 1
    print("| rule | qmvcmd | ESLint | oxlint | qmvcmd's at an ESLint finding of the rule |")
    print("|---|---|---|---|---|")
    for rule in sorted(rows, key=lambda r: (-rows[r][1] - rows[r][0], r)):
        o, e, x, both = rows[rule]
        if o or e:
            print("| %s | %d | %d | %d | %d |" % (rule, o, e, x, both))


def statement_lines(text):
    """Lines after which a line of its own may stand: the previous line ends a statement at the
    top level or in a block, the next begins with a word."""
    lines = text.split("\n")
    out = []
    for i in range(1, len(lines)):
        prev, cur = lines[i - 1].rstrip(), lines[i].lstrip()
        if prev.endswith((";", "}", "{")) and re.match(r"(var|let|const|if|for|return|function|[A-Za-z_$][\w$.]*\s*[=(])", cur):
            out.append(i)
    return out


def make_faults(work, reals, rng, per_fault):
    """One-fault files: {path: (kind, rule, line)}."""
    faults_dir = os.path.join(work, "faults")
    os.makedirs(faults_dir)
    made = {}
    for f_index, (kind, rule, code) in enumerate(FAULTS):
        for n in range(per_fault):
            for _ in range(20):
                src = rng.choice(reals)
                with open(src, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                places = statement_lines(text)
                if places:
                    break
            else:
                continue
            at = rng.choice(places)
            lines = text.split("\n")
            indent = re.match(r"\s*", lines[at]).group(0)
            lines.insert(at, indent + code)
            target = os.path.join(faults_dir, "%02d-%02d%s" % (f_index, n, os.path.splitext(src)[1]))
            with open(target, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            made[target] = (kind, rule, at + 1)
    return made


def run(args):
    if not args.node_modules:
        sys.exit("scripts/bench-js --lint: --node-modules names the folder where eslint, @eslint/js, globals, acorn and oxlint are")
    nm = os.path.abspath(args.node_modules)
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    rng = random.Random(seed)
    qmvcmd = os.path.abspath(args.qmvcmd)
    work = tempfile.mkdtemp(prefix="bench-js-lint-", dir=os.path.dirname(nm))
    try:
        with open(os.path.join(work, "eslint.config.mjs"), "w") as f:
            f.write(ESLINT_CONFIG)
        sources = draw_scripts(args.dirs or DEFAULT_DIRS, rng, args.count or 220)
        reals = copy_scripts(nm, work, sources)
        size = sum(os.path.getsize(f) for f in reals)
        print("seed %d: %d scripts drawn, %d accepted by acorn (%.1f MB)" % (seed, len(sources), len(reals), size / 1e6))
        ours, q_wall, q_cpu = qmvcmd_findings(qmvcmd, reals)
        eslint, e_wall, e_cpu = eslint_findings(nm, work, reals)
        oxlint, o_wall, o_cpu = oxlint_findings(nm, work, reals)
        errors = sorted(f for f in reals if any(e for _, _, e in ours.get(f, [])))
        print("\nqmvcmd errors on scripts acorn accepts: %d%s" % (len(errors), (" " + ", ".join(errors)) if errors else ""))
        print("\nReal scripts, findings per rule:\n")
        per_rule_table(ours, eslint, oxlint, reals)
        if args.list:
            list_disagreements(ours, eslint, reals)

        faults = make_faults(work, reals, rng, 4)
        verdicts = acorn_verdicts(nm, sorted(faults))
        f_eslint, _, _ = eslint_findings(nm, work, sorted(faults))
        confirmed = {}
        for path, (kind, rule, line) in faults.items():
            goal, error_line = verdicts[path]
            if kind == "syntax" or kind == "early":
                ok = goal == "" and error_line == line
            else:
                ok = any(l == line and r == rule for l, r, _ in f_eslint.get(path, []))
            if ok:
                confirmed[path] = (kind, rule, line)
        f_ours, _, _ = qmvcmd_findings(qmvcmd, sorted(confirmed))
        found = collections.Counter()
        total = collections.Counter()
        by_rule = collections.defaultdict(lambda: [0, 0])
        missed = []
        for path, (kind, rule, line) in confirmed.items():
            total[kind] += 1
            hit = any(abs(l - line) <= 1 and (e if kind != "mistake" else r == rule) for l, r, e in f_ours.get(path, []))
            found[kind] += hit
            by_rule[rule][0] += hit
            by_rule[rule][1] += 1
            if not hit:
                missed.append("%s %s line %d" % (os.path.basename(path), rule, line))
        print("\nOne-fault files (%d made, %d confirmed by acorn or ESLint at the fault's line):\n" % (len(faults), len(confirmed)))
        print("| kind | found within one line |")
        print("|---|---|")
        for kind in ("syntax", "early", "mistake"):
            if total[kind]:
                print("| %s | %d of %d (%.1f %%) |" % (kind, found[kind], total[kind], 100.0 * found[kind] / total[kind]))
        allf, allt = sum(found.values()), sum(total.values())
        if allt:
            print("| all | %d of %d (%.1f %%) |" % (allf, allt, 100.0 * allf / allt))
        print("\nper rule: " + ", ".join("%s %d/%d" % (r, h, t) for r, (h, t) in sorted(by_rule.items())))
        for m in missed:
            print("missed:", m)
        print("\nSpeed over the %d real scripts (one call each):\n" % len(reals))
        print("| program | wall | processor |")
        print("|---|---|---|")
        for name, wall, cpu in (("qmvcmd", q_wall, q_cpu), ("ESLint", e_wall, e_cpu), ("oxlint", o_wall, o_cpu)):
            print("| %s | %.2f s | %.2f s |" % (name, wall, cpu))
        print("\nqmvcmd / ESLint wall: %.3f; qmvcmd / oxlint processor: %.2f; seed %d"
              % (q_wall / e_wall if e_wall else 0, q_cpu / o_cpu if o_cpu else 0, seed))
    finally:
        shutil.rmtree(work, ignore_errors=True)
