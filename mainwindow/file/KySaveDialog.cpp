// The main window's save dialog.
#include "KySaveDialog.h"

#include "StrStore.h"

#include <algorithm>
#include <string_view>

// The public fields are both the input and the remembered result. On cancel they all stay as they
// were, so the next use proposes the same folder and type.
bool KySaveDialog::Execute(QWidget* owner)
{
    KyDialogs::FileRequest request;
    request.title = Title;
    request.folder = InitialDir;
    request.fileName = FileName;
    request.filters = Filters;
    request.filterIndex = FilterIndex;
    std::u16string chosen;
    if (!KyDialogs::current().saveFile(owner, request, chosen)) return false;
    // An empty name is the caller's to refuse (it shows the dialog again).
    FileName = chosen;
    FilterIndex = request.filterIndex;
    const size_t slash = chosen.find_last_of(u'/');
    // "/home/me/a.html" gives "/home/me", and "/a.html" gives "/" rather than an empty folder. A
    // name without a slash leaves the folder unchanged.
    if (slash != std::u16string::npos) InitialDir = slash ? chosen.substr(0, slash) : std::u16string(u"/");
    return true;
}

std::u16string KySaveDialog::qtFilter(const std::u16string& stored)
{
    const size_t open = stored.find(u'(');
    const size_t close = stored.rfind(u')');
    // Text without a proper pair of brackets is passed through as it stands.
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) return stored;
    std::u16string result(stored, 0, open);
    while (!result.empty() && result.back() == u' ')
        result.pop_back();
    result += u" (";
    bool first = true;
    size_t i = open + 1;
    while (i < close) {
        // The cap at close ends the last pattern, where no separator follows. In "(*.htm;*.html)"
        // the first round takes "*.htm" and the second "*.html"; neighbouring separators give an
        // empty piece, which is skipped.
        const size_t end = std::min(stored.find_first_of(u";, ", i), close);
        if (end > i) {
            const std::u16string_view pattern(stored.data() + i, end - i);
            if (!first) result += u' ';
            result += pattern == u"*.*" ? std::u16string_view(u"*") : pattern;
            first = false;
        }
        i = end + 1;
    }
    result += u')';
    return result;
}

// Replaces the earlier filters; null or empty entries are left out.
void KySaveDialog::setFilters(const StringArrayStore& stored)
{
    Filters.clear();
    for (size_t i = 0; i < stored.getCount(); ++i) {
        const StrStore* entry = stored.getStrStorePtr(static_cast<long long>(i));
        if (entry && entry->getLength())
            Filters.push_back(qtFilter(std::u16string(entry->c_str(), entry->getLength())));
    }
}
