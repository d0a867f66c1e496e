#pragma once

#include <QFlags>
#include <QString>

#include <functional>

namespace quillmark {

// Search and replace over any line-based text: the editor applies it to its document, tests to a
// list of lines. Main thread when run on the editor.

enum TSearchOption {
    soMatchCase = 0x01,
    soWholeWord = 0x02,
    soBackwards = 0x04,
    soReplace = 0x08,
    soReplaceAll = 0x10, // implies soReplace
    soPrompt = 0x20,
};
Q_DECLARE_FLAGS(TSearchOptions, TSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearchOptions)

enum TReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };

// Asked before each replacement while prompting; gets the search text.
using TReplaceTextHandler = std::function<TReplaceAction(const QString& search)>;

// Line from 0; column is the index into the line's text.
struct TTextPos {
    int line = 0;
    int column = 0;
    friend bool operator==(const TTextPos&, const TTextPos&) = default;
};

class TSearchTarget {
public:
    virtual ~TSearchTarget() = default;
    virtual int lineCount() const = 0;
    virtual QString lineText(int line) const = 0;
    virtual TTextPos caretPos() const = 0;
    virtual void setCaretPos(TTextPos pos) = 0;
    // Selects from anchor to caret and scrolls the caret into view.
    virtual void selectFound(TTextPos anchor, TTextPos caret) = 0;
    // Replaces the selection; the caret ends after the new text.
    virtual void replaceSelection(const QString& text) = 0;
};

// Runs from the caret to the end (backwards: from the start to the caret), line by line, without
// wrapping. Returns the number of matches found, skipped ones included.
int SearchReplace(TSearchTarget& target, const QString& search, const QString& replacement,
                  TSearchOptions options, const TReplaceTextHandler& onReplaceText = {});

} // namespace quillmark
