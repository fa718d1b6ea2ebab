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

}  // namespace KyXmlReader
