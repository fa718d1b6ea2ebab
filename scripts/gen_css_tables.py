#!/usr/bin/env python3
"""Makes the engine's CSS tables (engine/css/QxeCssTables.h) from the CSS standards'
machine-readable definitions, as three files by what they hold (each small enough to read):
QxeCssPropertyTable.cpp (properties), QxeCssValueTables.cpp (types and functions) and
QxeCssRuleTables.cpp (at-rules, their descriptors, media and container features, pseudo names).

    npm install @webref/css            (in a scratch folder, not in the repository)
    scripts/gen_css_tables.py <scratch>/node_modules/@webref/css/css.json engine/css

A development step, never part of set-up: the output is committed. Every table is sorted by name
(byte order), as the engine's binary searches need. A function whose syntax does not name the
function itself gets its name around it, so that every <name()> type is one function token.

The types the definitions leave to prose and the rules their prose adds are written here as
grammars (PROSE_TYPES, PROSE_FUNCTIONS). The script stops, writing nothing, when a grammar that a
property, descriptor or feature reaches names a type nothing defines: the engine would take any
token there.
"""
import json
import os
import re
import sys

# Media features' syntaxes that name a type the definitions leave to prose.
MEDIA_BOOLEAN = '<mq-boolean>'

# Types the matcher reads itself (engine/css/QxeCssGrammar.cpp's Natives): the tokens and the
# numbers with their units.
MATCHER_TYPES = {
    'angle', 'angle-percentage', 'any-value', 'custom-ident', 'custom-property-name', 'dashed-ident',
    'decibel', 'declaration-value', 'dimension', 'dimension-token', 'family-name', 'flex', 'frequency',
    'frequency-percentage', 'function-token', 'generic-family', 'hash-token', 'hex-color', 'ident',
    'ident-token', 'integer', 'length', 'length-percentage', 'number', 'number-token', 'opentype-tag',
    'percentage', 'percentage-token', 'resolution', 'semitones', 'string', 'string-token', 'time',
    'time-percentage', 'unicode-range-token', 'uri', 'url', 'url-token', 'urange', 'zero',
}

# Types the definitions name but define in prose, said as grammars; and types whose definition
# leaves out what another standard adds (SVG's paint takes colours; circle() a single percentage).
PROSE_TYPES = {
    'age': 'child | young | old',
    'animation-action': 'none | play | play-once | play-forwards | play-backwards | pause | reset | replay',
    'border-style': '<line-style>',
    'border-width': '<line-width>',
    'bottom': '<length> | auto',
    # calc-size()'s calculation, in which the keyword size stands for the basis.
    'calc-size-product': "<calc-size-value> [ [ '*' | / ] <calc-size-value> ]*",
    'calc-size-sum': "<calc-size-product> [ [ '+' | '-' ] <calc-size-product> ]*",
    'calc-size-value': 'size | <number> | <dimension> | <percentage> | <calc-keyword> | ( <calc-size-sum> )',
    'box': 'border-box | padding-box | content-box',
    'extension-name': '<dashed-ident>',
    'font-src-list': '<font-src>#',
    'gender': 'male | female | neutral',
    'id': '<hash-token>',
    'left': '<length> | auto',
    'margin-width': '<length-percentage> | auto',
    'mq-boolean': '<integer [0,1]>',
    'padding-width': '<length-percentage [0,inf]>',
    'paint': 'none | <color> | <url> [ none | <color> ]? | context-fill | context-stroke | <image> | <svg-paint>',
    'radial-size': '<radial-extent> | <length-percentage [0,inf]>{1,2}',
    'right': '<length> | auto',
    'size-keyword': 'auto | min-content | max-content | fit-content | stretch | contain | content',
    'target-name': '<string>',
    'timeline-range-center-subject': 'source | target',
    'timeline-range-name': 'cover | contain | entry | exit | entry-crossing | exit-crossing | scroll',
    'top': '<length> | auto',
    # A limited image-set(): addresses only.
    'url-set': 'image-set( [ [ <url> | <string> ] [ <resolution> || type( <string> ) ]? ]# )',
    'url-modifier': '<ident> | <function-token>',
    'voice-family-name': '<string> | <custom-ident>+',
    'whole-value': '<declaration-value>',
}

# Functions whose prose adds rules their grammar leaves out: ranges (no negative filter amounts,
# steps() of at least one interval, two with jump-none), a circle of one length and an ellipse of
# two, the keyword size in calc-size()'s calculation, and the shipped single-argument
# contrast-color() of Color 5 in place of a later draft's.
RADIAL = ('[ [ [ [ circle || <length [0,inf]> ] | [ ellipse || <length-percentage [0,inf]>{2} ] |'
          ' [ <radial-shape> || <radial-extent> ] ] [ at <position> ]? | at <position> ]'
          ' || <color-interpolation-method> ]? , <color-stop-list>')
FILTER_AMOUNT = '( [ <number [0,inf]> | <percentage [0,inf]> ]? )'
PROSE_FUNCTIONS = {
    'blur()': 'blur( <length [0,inf]>? )',
    'brightness()': 'brightness' + FILTER_AMOUNT,
    'calc-size()': 'calc-size( <calc-size-basis> , <calc-size-sum> )',
    'contrast()': 'contrast' + FILTER_AMOUNT,
    'contrast-color()': 'contrast-color( <color> )',
    'drop-shadow()': 'drop-shadow( [ <color>? && [ <length>{2} <length [0,inf]>? ] ] )',
    'grayscale()': 'grayscale' + FILTER_AMOUNT,
    'invert()': 'invert' + FILTER_AMOUNT,
    'opacity()': 'opacity' + FILTER_AMOUNT,
    'radial-gradient()': 'radial-gradient( ' + RADIAL + ' )',
    'repeating-radial-gradient()': 'repeating-radial-gradient( ' + RADIAL + ' )',
    'saturate()': 'saturate' + FILTER_AMOUNT,
    'sepia()': 'sepia' + FILTER_AMOUNT,
    'steps()': ('steps( <integer [2,inf]> , jump-none ) |'
                ' steps( <integer [1,inf]> [ , [ jump-start | jump-end | jump-both | start | end ] ]? )'),
}

# Descriptors kept under an older name: the older name's grammar is the newer one's.
LEGACY_DESCRIPTORS = {'@font-face/font-stretch': '@font-face/font-width'}

# Pseudo-classes that are no selectors of elements: the page selectors of @page (which has its own
# list) and :matches(), the old name of :is() that browsers never took unprefixed.
NOT_ELEMENT_PSEUDOS = {':first', ':left', ':right', ':matches()'}


def cstr(text):
    out = text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', ' ')
    out = out.replace('\u221e', 'inf')  # the infinity of ranges, kept ASCII in the engine
    out = out.replace('\u2019', "'").replace('\u2018', "'")
    return out.encode('ascii', 'backslashreplace').decode('ascii')


def clean(syntax):
    return re.sub(r'\s+', ' ', syntax.strip())


def names_itself(name, syntax, types, depth=0):
    bare = name[:-2]
    if re.search(r'(^|[^\w-])' + re.escape(bare) + r'\(', syntax):
        return True
    if depth >= 2:
        return False
    for ref in re.findall(r"<([\w-]+)(?: [^>]*)?>", syntax):
        if ref in types and names_itself(name, types[ref], types, depth + 1):
            return True
    return False


def references(syntax):
    """The types (without ranges) and properties a grammar names: ('type', name) or ('property', name)."""
    out = []
    syntax = re.sub(r"(?<![<\w])'[^']*'", ' ', syntax)  # literals such as '<' and '+'
    for ref in re.findall(r"<([^<>]+)>", syntax):
        ref = ref.strip()
        if ref.startswith("'"):
            out.append(('property', ref.strip("'")))
        else:
            out.append(('type', re.split(r"[ \[]", ref)[0]))
    return out


def undefined_types(roots, types, functions, properties):
    """Every name a grammar reachable from the roots uses that nothing defines, with where it stands:
    the matcher would take anything there."""
    missing = {}
    seen = set()
    todo = list(roots.items())
    while todo:
        where, syntax = todo.pop()
        for kind, name in references(syntax):
            if kind == 'property':
                if name not in properties:
                    missing.setdefault("'" + name + "'", where)
                continue
            if name in MATCHER_TYPES or name in seen:
                continue
            table = functions if name.endswith('()') else types
            if name not in table:
                missing.setdefault(name, where)
                continue
            seen.add(name)
            todo.append(('<' + name + '>', table[name]))
    return missing


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = json.load(open(sys.argv[1], encoding='utf-8'))
    package = os.path.join(os.path.dirname(sys.argv[1]), 'package.json')
    version = json.load(open(package, encoding='utf-8')).get('version', '') if os.path.exists(package) else ''
    properties = {}
    for p in data['properties']:
        if p.get('syntax'):
            properties[p['name']] = clean(p['syntax'])
    types = {}
    for t in data['types']:
        if t.get('syntax') and t['name'] not in types:
            types[t['name']] = clean(t['syntax'])
    types.update(PROSE_TYPES)
    functions = {}
    for f in data['functions']:
        if not f.get('syntax') or f['name'] in functions:
            continue
        syntax = clean(f['syntax'])
        if not names_itself(f['name'], syntax, types):
            syntax = f['name'][:-2] + '( ' + syntax + ' )'
        functions[f['name']] = syntax
    functions.update(PROSE_FUNCTIONS)
    descriptors = {}
    media, container = {}, {}
    atrules = {}
    for a in data['atrules']:
        atrules[a['name']] = clean(a.get('prelude') or a.get('syntax') or '')
        for d in a['descriptors']:
            syntax = clean(d.get('syntax') or '')
            if a['name'] == '@media':
                media[d['name']] = (syntax, d.get('type') == 'range')
            elif a['name'] == '@container':
                container[d['name']] = (syntax, d.get('type') == 'range')
            elif syntax:
                descriptors[a['name'] + '/' + d['name']] = syntax
    for legacy, current in LEGACY_DESCRIPTORS.items():
        descriptors[legacy] = descriptors[current]
    selectors = sorted({s['name'] for s in data['selectors'] if s['name'].startswith(':')} - NOT_ELEMENT_PSEUDOS)

    # A name nothing defines would match any token: refuse the tables until it has a definition.
    roots = dict(properties)
    roots.update(descriptors)
    roots.update({'@media/' + k: v[0] for k, v in media.items() if v[0]})
    roots.update({'@container/' + k: v[0] for k, v in container.items() if v[0]})
    missing = undefined_types(roots, types, functions, properties)
    if missing:
        sys.exit('These types are named but defined nowhere (add each to PROSE_TYPES as its standard '
                 'defines it):\n' + ''.join('  <%s> in %s\n' % (n, w) for n, w in sorted(missing.items())))

    header = ('// Generated by scripts/gen_css_tables.py from @webref/css ' + version +
              '; do not edit.\n#include "QxeCssTables.h"\n\nnamespace qxe::css {\n\n')
    footer = '}  // namespace qxe::css\n'

    def table(name, entries):
        out = ['const Definition %s[] = {\n' % name]
        for key in sorted(entries, key=lambda k: k.encode('utf-8')):
            out.append('    {"%s", "%s"},\n' % (cstr(key), cstr(entries[key])))
        out.append('};\nconst size_t %sCount = sizeof %s / sizeof %s[0];\n\n' % (name, name, name))
        return ''.join(out)

    def features(name, entries):
        out = ['const Feature %s[] = {\n' % name]
        for key in sorted(entries, key=lambda k: k.encode('utf-8')):
            syntax, ranged = entries[key]
            out.append('    {"%s", "%s", %s},\n' % (cstr(key), cstr(syntax or MEDIA_BOOLEAN),
                                                   'true' if ranged else 'false'))
        out.append('};\nconst size_t %sCount = sizeof %s / sizeof %s[0];\n\n' % (name, name, name))
        return ''.join(out)

    def names(name, entries):
        out = ['const std::string_view %s[] = {\n' % name]
        for s in sorted(entries, key=lambda k: k.encode('utf-8')):
            out.append('    "%s",\n' % cstr(s))
        out.append('};\nconst size_t %sCount = sizeof %s / sizeof %s[0];\n\n' % (name, name, name))
        return ''.join(out)

    files = {
        'QxeCssPropertyTable.cpp': [table('Properties', properties)],
        'QxeCssValueTables.cpp': [table('Types', types), table('Functions', functions)],
        'QxeCssRuleTables.cpp': [table('Descriptors', descriptors), table('AtRules', atrules),
                                 features('MediaFeatures', media),
                                 features('ContainerFeatures', container),
                                 names('PseudoNames', selectors)],
    }
    folder = sys.argv[2]
    for file, parts in files.items():
        path = os.path.join(folder, file)
        # Written beside and renamed, so that a failed run never leaves half a table.
        with open(path + '.tmp', 'w', encoding='ascii', newline='\n') as f:
            f.write(header + ''.join(parts) + footer)
        os.replace(path + '.tmp', path)

if __name__ == '__main__':
    main()
