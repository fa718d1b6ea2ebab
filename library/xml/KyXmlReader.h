// The XML reader's results, error numbers and nesting limit. The reader itself is a set of
// KyNodeClass members (loadNodeTree, loadNodeTreeAsChildren) in KyXmlReader.cpp.
#pragma once

#include "KyNodeClass.h"

namespace KyXmlReader {

// Results of KyNodeClass::loadNodeTree.
constexpr int ReadNode = 0;
constexpr int ReadAtEndTag = 1;
constexpr int ReadAtEnd = 2;
constexpr int ReadChildFailed = -2;
constexpr int ReadEndTagFailed = -3;
constexpr int ReadDeclarationNotClosed = -4;
constexpr int ReadEndOfFileInElement = -6;
constexpr int ReadMissingEquals = -7;
constexpr int ReadCommentNotClosed = -8;
constexpr int ReadCDataNotClosed = -9;
constexpr int ReadTooDeep = -10;
constexpr int ReadCannotOpen = -100;

// Elements nested deeper than this are refused, so a hostile file cannot exhaust the stack.
constexpr unsigned int MaxNestingDepth = 1000;

// Error numbers.
constexpr int ErrorEndTagLessThan = 2002071600;
constexpr int ErrorEndTagSlash = 2002071601;
constexpr int ErrorMisplacedEndTag = 2002071602;
constexpr int ErrorEndTagGreaterThan = 2002071603;
constexpr int ErrorChildFailed = 2002071604;
constexpr int ErrorLoadingChild = 2004120702;
constexpr int ErrorMissingGreaterThan = 2004120703;
constexpr int ErrorEndOfFileInElement = 2004120704;
constexpr int ErrorMissingEquals = 2004120705;
constexpr int ErrorCommentNotClosed = 2004120900;
constexpr int ErrorCDataNotClosed = 2004120901;

}  // namespace KyXmlReader
