// The end-tag list.
#include "etcclass.h"

#include <iterator>

#include "KyWide.h"

namespace {

// The order has no meaning for the lookup, which walks the whole list. Names must be lower case
// and without brackets or slash.
const char16_t* const DefaultNames[] = {
    u"a",      u"abbr",     u"acronym",  u"address",    u"applet",   u"article",  u"aside",   u"audio",    u"b",
    u"bdo",    u"big",      u"blink",    u"blockquote", u"body",     u"button",   u"canvas",  u"caption",  u"center",
    u"cite",   u"code",     u"colgroup", u"datalist",   u"dd",       u"del",      u"details", u"dfn",      u"dir",
    u"div",    u"dl",       u"dt",       u"em",         u"embed",    u"fieldset", u"figure",  u"font",     u"footer",
    u"form",   u"frameset", u"h1",       u"h2",         u"h3",       u"h4",       u"h5",      u"h6",       u"head",
    u"header", u"hgroup",   u"html",     u"i",          u"iframe",   u"ilayer",   u"ins",     u"kbd",      u"label",
    u"layer",  u"legend",   u"li",       u"map",        u"mark",     u"marquee",  u"menu",    u"meter",    u"nav",
    u"nobr",   u"noembed",  u"noframes", u"nolayer",    u"noscript", u"object",   u"ol",      u"optgroup", u"option",
    u"output", u"p",        u"pre",      u"progress",   u"q",        u"rb",       u"rbc",     u"rp",       u"rt",
    u"rtc",    u"ruby",     u"s",        u"samp",       u"script",   u"section",  u"select",  u"small",    u"span",
    u"strike", u"strong",   u"style",    u"sub",        u"sup",      u"table",    u"tbody",   u"td",       u"textarea",
    u"tfoot",  u"th",       u"thead",    u"time",       u"title",    u"tr",       u"tt",      u"u",        u"ul",
    u"var",    u"video",    u"xmp",
};
// Stops the build when a name is added or removed without changing DefaultCount in the header.
static_assert(std::size(DefaultNames) == etcclass::DefaultCount);

}  // namespace

// The list takes ownership of the new entry, so callers must not delete it. An entry made from
// null stays empty and is never found, because isInArray refuses length 0.
void etcclass::add(PointerArrayManagerT<etcclass>& list, const char16_t* name)
{
    auto* entry = new etcclass;
    if (name) entry->name = StrStore(name);
    list.add(entry);
}

// Clearing first keeps a second call from doubling the names. It also ends the life of entries
// returned earlier by isInArray.
void etcclass::reset(PointerArrayManagerT<etcclass>& list)
{
    list.clear();
    for (const char16_t* name : DefaultNames)
        add(list, name);
}

// The name needs no terminating null: only length characters are read, so it may point into
// running text. "DIV class" with length 3 finds "div".
etcclass* etcclass::isInArray(const PointerArrayManagerT<etcclass>& list, const char16_t* name, size_t length)
{
    if (!name || length == 0) return nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        etcclass* entry = list.at(i);
        // Equal lengths are required before the characters are compared, which keeps the index k
        // inside both texts.
        if (!entry || entry->name.getLength() != length) continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k)
            same = KyWide::toLower(entry->name.c_str()[k]) == KyWide::toLower(name[k]);
        if (same) return entry;
    }
    return nullptr;
}
