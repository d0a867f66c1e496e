#pragma once

#include "query/USearchEngine.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;

namespace quillmark {

// The SQL editor of a query tab (main thread). Wraps QScintilla, which no other file includes.
// Lines are counted from 0 in the line functions; the caret line and column count from 1, as do
// users. Offsets run over text(), where a line break counts 2.
class TSynEdit final : public QFrame {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);
    ~TSynEdit() override;

    // Lines: an empty editor has none.
    int lineCount() const;
    QString line(int index) const;
    QStringList lines() const;
    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    void deleteLine(int index);
    void clear();
    // Each line followed by CR LF.
    QString text() const;

    int caretLine() const;
    int caretColumn() const;
    void setCaret(int line, int column);
    int selStart() const;
    int selEnd() const;
    // Moves the caret there and drops the selection.
    void setSelStart(int offset);
    // Keeps the start as anchor and moves the caret there.
    void setSelEnd(int offset);
    bool hasSelection() const;
    QString selectedText() const;

    // As if typed: replaces a selection, obeys overwrite mode, joins the typing undo step.
    void typeChar(QChar c);
    bool overwriteMode() const;
    void setOverwriteMode(bool on);

    bool isModified() const;
    void setModified(bool modified);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void clearUndo();
    void cut();
    void copy();
    void paste();
    void deleteSelection();
    void selectAll();

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // Shown on right click; owned by the caller (the main window's EditPopup).
    void setContextMenu(QMenu* menu);

    // Completion (Ctrl+Space, or a pause after three typed characters of a name): the
    // provider gets the text with "\n" line ends and the caret's index, and gives the names
    // that fit. Tab and Enter take the selected name, Escape closes the list.
    using TCompletionProvider = std::function<QStringList(const QString& text, int caret)>;
    void setCompletionProvider(TCompletionProvider provider);
    void showCompletion();
    // Names became known: an open list is rebuilt, or the list asked for here and then empty opens.
    void refreshCompletion();
    bool completionActive() const;
    QStringList completionItems() const;

    // Called before each replacement while soPrompt is set.
    void setOnReplaceText(TReplaceTextHandler handler);
    int searchReplace(const QString& search, const QString& replacement, TSearchOptions options);

    // Courier New 10 pt, or the machine's closest monospace font.
    static QFont defaultFont();

Q_SIGNALS:
    // After each change of the text (OnChange).
    void changed();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace quillmark
