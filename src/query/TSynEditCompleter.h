#pragma once

// Part of the editor control: included by TSynEdit.cpp only, like every QScintilla header.

#include <Qsci/qsciabstractapis.h>
#include <Qsci/qscilexersql.h>

#include <QStringList>
#include <QTimer>

#include <functional>

class QsciScintilla;

namespace quillmark {

// The SQL lexer with the editor's name characters (every byte of a UTF-8 character outside
// ASCII counts, so Cyrillic names complete) and "." between a name and its field.
class TSqlLexer final : public QsciLexerSQL {
public:
    using QsciLexerSQL::QsciLexerSQL;
    const char* wordCharacters() const override;
    QStringList autoCompletionWordSeparators() const override;
};

// The completion list of one editor (GUI thread), QScintilla's own list fed through its API
// interface. The provider decides what fits; this class decides when the list opens
// (explicitly, or after a pause once three characters of a name are typed) and rebuilds it as
// the user types, so it only ever holds names that match.
class TSynEditCompleter final : public QsciAbstractAPIs {
    Q_OBJECT
public:
    // text: the document with "\n" line ends; caret: an index into it.
    using TProvider = std::function<QStringList(const QString& text, int caret)>;

    TSynEditCompleter(QsciScintilla* sci, QsciLexer* lexer);

    void setProvider(TProvider provider) { m_provider = std::move(provider); }
    void show();
    void refresh();
    bool active() const;
    const QStringList& items() const { return m_items; }
    // While set (characters fed by InsertAtCaret), typing starts no list.
    bool quiet = false;

    void updateAutoCompletionList(const QStringList& context, QStringList& list) override;
    QStringList callTips(const QStringList&, int, QsciScintilla::CallTipsStyle,
                         QList<int>&) override
    {
        return {};
    }

    static constexpr int PauseMs = 300;
    static constexpr int MinTyped = 3;

private:
    long caretPosition() const;
    int caretIndex(QString& text) const;
    void start(bool automatic = false);
    void queueRefilter();
    void onCharAdded(int ch);
    void onPause();

    QsciScintilla* m_sci;
    TProvider m_provider;
    QStringList m_items;
    QTimer m_pause;
    long m_askedAt = -1;   // where a list was asked for that had nothing to show yet
    bool m_refilterQueued = false;
    bool m_apiAsked = false;
    bool m_automatic = false;   // the list being built was opened by a pause
};

} // namespace quillmark
