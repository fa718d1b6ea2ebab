/*
 * Lists a style sheet's references in six parallel variables, where entry i of each belongs to the
 * same reference, so each pass of the loop must add one entry to all six.
 */
#include "QxeCssLinks.h"

#include <cstdint>

#include "qxeapi.h"

namespace qxe {

std::vector<Variable> cssLinkVariables(std::u16string_view css)
{
    Variable links{u"links", false, {}, {}}, types{u"linkstypes", false, {}, {}}, lines{u"links_line", true, {}, {}},
        chars{u"links_char", true, {}, {}}, flags{u"links_flags", true, {}, {}},
        media{u"links_expmediatype", false, {}, {}};
    for (const CssReference& ref : cssReferences(css)) {
        links.texts.push_back(ref.url);
        types.texts.push_back(ref.import ? u"@import" : u"url()");
        lines.ints.push_back(lineAt(css, ref.offset, 1));
        // The character of its line the reference starts at (1-based).
        size_t lineStart = 0;
        // Offset 0 would wrap in the subtraction. With a newline at 9, offset 12 gives line start
        // 10 and character 3.
        if (ref.offset > 0)
            if (const size_t newline = css.rfind(u'\n', ref.offset - 1); newline != std::u16string_view::npos)
                lineStart = newline + 1;
        chars.ints.push_back(int64_t(ref.offset - lineStart) + 1);
        flags.ints.push_back(ref.import ? QXELinkStyleSheet : 0);
        // Stays empty, but keeps the lists equally long.
        media.texts.emplace_back();
    }
    std::vector<Variable> out;
    for (Variable* v : {&links, &types, &lines, &chars, &flags, &media})
        out.push_back(std::move(*v));
    return out;
}

}  // namespace qxe
