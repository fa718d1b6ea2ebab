// Tree-view nodes found by caption, and the heading of an options page (KyWindowHelpers.h,
// "tree views").
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyQtText.h"
#include "KyWide.h"

#include "KyWindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

namespace {

// Nodes are found by comparing the captions of column 0 in a depth-first walk, and the first match
// is then deleted, enabled or selected. The walk takes a visitor that stops it by returning true,
// so the same code serves both the search and the full listing of the debug text. The lookups work
// on the first match only, so with duplicate captions the later nodes are out of reach. The
// options-page heading builds its text from the opposite direction, from a node up through its
// parents.
bool sameCaption(const QString& caption, const char16_t* text, bool exact)
{
    const std::u16string a = toU16(caption);
    const size_t n = KyWide::len(text);
    // Equal lengths are needed before the loop indexes both texts with the same i. Case is
    // compared one UTF-16 unit at a time, so texts of different length never match.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (exact ? a[i] != text[i] : KyWide::toUpper(a[i]) != KyWide::toUpper(text[i])) return false;
    }
    return true;
}

// Visits every node in tree order until visit returns true; returns that node.
QTreeWidgetItem* findNode(QTreeWidgetItem* node, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    // The node is tested before its children, so a parent wins over a descendant with the same
    // caption.
    if (visit(node)) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findNode(node->child(i), visit)) return found;
    return nullptr;
}

QTreeWidgetItem* findInTree(const QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    // The callers pass their tree on unchecked; a null tree ends here as "not found".
    if (!tree) return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = findNode(tree->topLevelItem(i), visit)) return found;
    return nullptr;
}

}  // namespace

QTreeWidgetItem* KyTreeNodeGetByText(const QTreeWidget* tree, const char16_t* text, unsigned int flags)
{
    if (!text) return nullptr;
    const bool exact = (flags & 0x1) != 0;
    return findInTree(tree, [&](QTreeWidgetItem* node) { return sameCaption(node->text(0), text, exact); });
}

bool KyTreeNodeDeleteByText(QTreeWidget* tree, const char16_t* text, unsigned int flags)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, flags);
    // The destructor of a QTreeWidgetItem takes it out of its tree and deletes its children too.
    // Deleting null does nothing, so a miss shows only in the result.
    delete node;
    return node != nullptr;
}

bool KyTreeNodeEnableByText(QTreeWidget* tree, const char16_t* text, bool enable)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, 0);
    if (node) node->setDisabled(!enable);
    return node != nullptr;
}

bool KyTreeNodeSelectByText(QTreeWidget* tree, const char16_t* text)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, 0);
    if (!node) return false;
    // Starts at the parent: the ancestors are opened, while the node itself stays expanded or
    // collapsed as it was.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    tree->scrollToItem(node);
    tree->setCurrentItem(node);
    return true;
}

void KyTreeNodeGetTopCaption(StrStore& out, const QTreeWidgetItem* node)
{
    QStringList captions;
    // The walk goes from the node upwards, so each caption is put in front: node "C" under "B"
    // under "A" gives "A > B > C". A null node gives an empty text.
    for (; node; node = node->parent()) captions.prepend(node->text(0));
    assign(out, toU16(captions.join(QStringLiteral(" > "))));
}

void KyTreeDebugText(StrStore& out, const QTreeWidget* tree)
{
    if (!tree) {
        out << u"TreeView is nullptr";
        return;
    }
    // Collected apart from out, because the count is written first and is known only after the
    // walk.
    std::u16string list;
    int count = 0;
    findInTree(tree, [&](QTreeWidgetItem* node) {
        ++count;
        list += u", \"" + toU16(node->text(0)) + u"\"";
        // False keeps the walk going, so it reaches every node.
        return false;
    });
    out << u"Count: " << KyWide::format(u"%d", count).c_str() << list.c_str() << u'.';
}

void KySetTopLabel(QWidget* panel, QLabel* label, StrStore& text, const QTreeWidgetItem* node, unsigned int flags)
{
    // Keeping the text also leaves out the suffixes, but flag 0x1 still picks the colours below.
    // With 0x1 and 0x4 together only " (Deprecated)" is added.
    if (!(flags & 0x2)) {
        KyTreeNodeGetTopCaption(text, node);
        if (flags & 0x1)
            text << u" (Deprecated)";
        else if (flags & 0x4)
            text << u" (BETA)";
    }
    const QPalette standard = QApplication::palette();
    const QColor background = (flags & 0x1) ? QColor(0x80, 0, 0) : standard.color(QPalette::Highlight);
    const QColor foreground = (flags & 0x1) ? QColor(Qt::white) : standard.color(QPalette::HighlightedText);
    if (panel) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, background);
        panel->setPalette(p);
        // A child widget does not paint its Window colour by itself, so without this the new
        // background would not show.
        panel->setAutoFillBackground(true);
    }
    if (label) {
        label->setText(toQ(text));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, foreground);
        label->setPalette(p);
    }
}
