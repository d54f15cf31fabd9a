#!/usr/bin/env python3
"""Fills the unfinished entries of translations/kalomedrix_en.ts from a dictionary file.

    scripts/fill_catalogue.py DICT.py [translations/kalomedrix_en.ts]

DICT.py defines EN = {German source: English} (a carriage return written as \\r) and optionally
EN_CONTEXT = {(context, source): English}. Entries already finished are left as they are; what
stays unfinished is listed. Run it after `cmake --build BUILD --target update_translations`."""
import html
import re
import sys

BYTE = '<byte value="xd"/>'


def unxml(raw):
    return html.unescape(raw.replace(BYTE, '\r'))


def toxml(text):
    return html.escape(text, quote=False).replace('\r', BYTE)


def main():
    names = {}
    exec(open(sys.argv[1], encoding='utf-8').read(), names)
    en, by_context = names['EN'], names.get('EN_CONTEXT', {})
    path = sys.argv[2] if len(sys.argv) > 2 else 'translations/kalomedrix_en.ts'
    text = open(path, encoding='utf-8').read()
    missing = []

    def context_block(match):
        name = re.search(r'<name>(.*?)</name>', match.group(0)).group(1)

        def message(m):
            source = unxml(m.group(2))
            english = by_context.get((name, source), en.get(source))
            if english is None:
                missing.append((name, source))
                return m.group(0)
            return f'{m.group(1)}<translation>{toxml(english)}</translation>'

        return re.sub(r'(<source>((?:(?!</source>).)*)</source>\s*(?:<comment>.*?</comment>\s*)?)'
                      r'<translation type="unfinished">[^<]*</translation>',
                      message, match.group(0), flags=re.S)

    text = re.sub(r'<context>.*?</context>', context_block, text, flags=re.S)
    open(path, 'w', encoding='utf-8').write(text)
    for name, source in missing:
        print(f'unfinished: [{name}] {source!r}')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
