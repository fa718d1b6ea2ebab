// The names of elements and attributes the HTML highlighter knows (KyHtmlKeywords.cpp holds the
// table): a name the list lacks is drawn as an unknown tag or attribute.
#pragma once

namespace KyHtmlKeywords {

// All names, lower case, separated by single blanks; "^name" stands for every name starting with
// it. Lives as long as the program.
const char* list();

}  // namespace KyHtmlKeywords
