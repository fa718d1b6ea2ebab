// KyLiveSpelling: marks the misspelt words of the edit views it watches with a wavy red line
// (SpellIndicator), checking in short idle slices so that typing never waits for it.
//
// Each watched view keeps, per line of the document it shows, the word walk's state at the line's
// start and whether the line waits for a check. An edit marks the lines it touched; a line whose
// check ends in another state than the next line started with (a tag or comment opened or closed)
// passes the check on to that line, as a lexer does. A slice checks waiting lines for at most
// SliceMilliseconds and leaves the rest to the next one. A view that shows another document, a
// change of the checker's words (Ignore All, Add) or of the document's language starts its
// document over. Words are tested in the dictionary of the page's language (its html element's
// lang) where one is available, else with the main dictionaries; answers are kept per dictionary
// until the checker's words change.
//
// While the checker's live-spelling option is off (paused) no slice runs; the marks stay and edits
// are still noted. A view that is no longer watched loses its marks. User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KySpellWordWalk.h"

class KyEditDocument;
class KyEditView;
class KySpellChecker;

class KyLiveSpelling : public QObject {
public:
    static constexpr int SpellIndicator = 13;
    static constexpr int SliceMilliseconds = 8;
    static constexpr int WatchMilliseconds = 250;

    explicit KyLiveSpelling(KySpellChecker& checker, QObject* parent = nullptr);
    ~KyLiveSpelling() override;
    KyLiveSpelling(const KyLiveSpelling&) = delete;
    KyLiveSpelling& operator=(const KyLiveSpelling&) = delete;

    void addControl(KyEditView* view);
    void removeControl(KyEditView* view);
    bool isWatching(const KyEditView* view) const;
    // Starts the slices again after a pause (nothing while the checker's option is off).
    void resume();
    bool isActive() const;

    // One slice of at most budgetMs milliseconds; true while lines wait.
    bool runSlice(int budgetMs);
    // Checks every waiting line now (tests and measurements).
    void finish();
    // The marked words of a view's document as UTF-16 (offset, length) pairs.
    static std::vector<std::pair<int64_t, int64_t>> marks(KyEditView* view);

private:
    struct Watched {
        QPointer<KyEditView> view;
        KyEditDocument* document = nullptr;
        std::vector<KySpellWalkState> states;   // at each line's start
        std::vector<uint8_t> waiting;
        size_t next = 0;                        // no line before this one waits
        std::u16string dictionary;
        uint64_t generation = 0;
        QMetaObject::Connection modified;
    };
    Watched* find(const KyEditView* view);
    void startOver(Watched& w);
    void modified(Watched& w, int position, int type, int linesAdded);
    void markWaiting(Watched& w, size_t line);
    bool checkLine(Watched& w, size_t line);
    void watchTick();
    void arm();

    KySpellChecker& checker;
    std::vector<std::unique_ptr<Watched>> watched;
    std::unordered_map<std::u16string, std::unordered_map<std::u16string, bool>> answers;   // per dictionary
    std::map<std::u16string, std::u16string> dictionaries;   // language -> dictionary
    uint64_t answersGeneration = 0;
    QTimer sliceTimer;
    QTimer watchTimer;
    std::u16string line16;
    std::vector<uint32_t> byteOf;
};
