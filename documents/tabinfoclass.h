// tabinfoclass: one editor pane's tab row bound to the document list it shows; KyDocumentTabBar,
// the tab row itself.
//
// A tab's data is its document record (fileinfoclass*, not owned); it shows the record's tab
// caption, its path or address as hint, image 5 while the document is modified (else -1) and the
// record's tab colour, which KyDocumentTabBar paints behind the tab. A record has one tab in every
// entry whose `documents` is the record's list. A tab's caption or image is written only when it
// changed: a changed caption or image lays out the whole row again. The row keeps each tab's size
// (what QTabBar measures for it) while the tab's text, image, place and the row's look stay the
// same, so that laying out a long row costs little per tab; rows in one look share a caption's
// measure, and a frozen row takes them unchecked. The main window owns the entries (the
// run-time state's tab list) and sets `documents` and `editView`; the static operations below work
// on every entry of a tab list. Results: 0, -2 a required argument is null, -3 an entry without tab row,
// -4 no record, -5 a tab could not be made. User-interface thread only.
#pragma once

#include <QTabBar>

#include <cstdint>
#include <vector>

#include "PointerArrayManagerT.h"

class KyEditView;
class QWidget;
class fileinfoclass;

class KyDocumentTabBar : public QTabBar {
public:
    static constexpr int ImageModified = 5;

    explicit KyDocumentTabBar(QWidget* parent = nullptr);
    // Colour 0x00BBGGRR; image 5 or -1.
    void setTabColorAndImage(int index, int32_t color, int image);
    int32_t tabColor(int index) const;
    int tabImage(int index) const;
    // While frozen (a run of opens, the row hidden), a tab's measured sizes are taken without
    // checking its text, image and the row's look, since nobody sees the row; thawing lays the row
    // out again, checking them. Answers whether it was frozen.
    bool freezeSizes(bool frozen);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A tab's measured sizes and what they were measured from.
    struct Sizes {
        QString text;
        bool icon = false;
        unsigned int look = 0;   // the row's lookGeneration
        unsigned int place = 0;  // first 1, last 2, selected 4, before the selected 8, after it 0x10
        QSize full;
        QSize minimum;
    };
    struct Extra {
        int32_t color = -1;
        int image = -1;
        mutable Sizes sizes;
    };
    // The cached sizes of a tab that may use them (null: measure), made current for its text and image.
    Sizes* sizesFor(int index) const;
    QSize* sharedSize(const Sizes& sizes, bool minimum) const;

    std::vector<Extra> extras;
    // What every tab's size depends on beyond its own text and image.
    struct Look {
        QSize iconSize;
        QTabBar::Shape shape = QTabBar::RoundedNorth;
        bool documentMode = false;
        Qt::TextElideMode elide = Qt::ElideNone;
        bool operator==(const Look&) const = default;
    };
    mutable Look look;
    mutable unsigned int lookGeneration = 1;
    mutable bool measuringMinimum = false;
    bool frozen = false;
    mutable Sizes standIn{QString(), false, 0, 0, QSize(0, 0), QSize(0, 0)};
    bool scrollButtonsBefore = true;
};

class tabinfoclass {
public:
    tabinfoclass(KyDocumentTabBar* tabs, QWidget* tabPanel);
    ~tabinfoclass();
    tabinfoclass(const tabinfoclass&) = delete;
    tabinfoclass& operator=(const tabinfoclass&) = delete;

    KyDocumentTabBar* getTabControl() const { return tabControl; }
    int getFileInfoClassIndex(const fileinfoclass* record) const;
    // The record is given, the entry has a view and the view shows the record's document.
    bool isShowing(const fileinfoclass* record) const;

    static int addNewTabNew(PointerArrayManagerT<tabinfoclass>* tabs, PointerArrayManagerT<fileinfoclass>* list,
                            fileinfoclass* record);
    // Flags: 1 also take the record out of the list and delete it, 2 select no tab afterwards;
    // 0x4 and 0x1000 go to the selection. Throws Exception for a null tab list, record or list.
    static void deleteTab(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* record,
                          PointerArrayManagerT<fileinfoclass>* list, unsigned int flags);
    // Refreshes the record's tab in every pane; null record: 1 with flag 1, else -4.
    static int updateTab(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* record,
                         PointerArrayManagerT<fileinfoclass>* list, unsigned int flags);
    // A new record takes the old one's place: ChangeOpenRows its open-documents rows, ChangeInList
    // its place in the list (Exception when it is not there), always its tabs (selected unless
    // ChangeNoSelect), ChangeRefreshTab the tab refreshed. A view that showed the old document
    // shows the new one.
    static constexpr unsigned int ChangeInList = 0x1;
    static constexpr unsigned int ChangeOpenRows = 0x2;
    static constexpr unsigned int ChangeRefreshTab = 0x4;
    static constexpr unsigned int ChangeNoSelect = 0x8;
    static int updateForFileInfoChange(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* newRecord,
                                       fileinfoclass* oldRecord, PointerArrayManagerT<fileinfoclass>* list,
                                       unsigned int flags);
    static void updateTabColors(PointerArrayManagerT<tabinfoclass>* tabs);

    // With a null record the selected index; else the index of the record's first tab; -1 none.
    static int getFileInfoClassIndex(const QTabBar* control, const fileinfoclass* record);
    // Null for no control, no tabs or an index outside them; -1 means the selected tab.
    static fileinfoclass* getFileInfoClassPtr(const QTabBar* control, int index);
    // The record's tab caption: its name with each "&" doubled, so that Qt shows it as written.
    static QString captionOf(const fileinfoclass* record);

    PointerArrayManagerT<fileinfoclass>* documents = nullptr;   // not owned
    KyDocumentTabBar* tabControl = nullptr;                     // not owned
    KyEditView* editView = nullptr;                             // not owned
    QWidget* panel = nullptr;                                   // not owned

private:
    // known: the record's caption, when the caller has it.
    static void setTab(KyDocumentTabBar* control, int index, fileinfoclass* record, const QString* known = nullptr);
};
