#include "query/TSynEditCompleter.h"

#include "query/USqlCompletion.h"

#include <Qsci/qsciscintilla.h>

namespace quillmark {

const char* TSqlLexer::wordCharacters() const
{
    static const QByteArray chars = [] {
        QByteArray c("_$abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        for (int b = 0x80; b <= 0xFF; ++b)
            c.append(char(b));
        return c;
    }();
    return chars.constData();
}

QStringList TSqlLexer::autoCompletionWordSeparators() const
{
    return {QStringLiteral(".")};
}

TSynEditCompleter::TSynEditCompleter(QsciScintilla* sci, QsciLexer* lexer)
    : QsciAbstractAPIs(lexer)
    , m_sci(sci)
{
    lexer->setAPIs(this);
    sci->setAutoCompletionCaseSensitivity(false);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_PERFORMSORT);
    // Names may hold "?", Scintilla's default mark of an image number.
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETTYPESEPARATOR, 0x1E);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETMAXHEIGHT, 10);
    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, &TSynEditCompleter::onPause);
    connect(sci, &QsciScintillaBase::SCN_CHARADDED, this, &TSynEditCompleter::onCharAdded);
    connect(sci, &QsciScintilla::textChanged, this, [this] {
        if (active())
            queueRefilter();
    });
    connect(sci, &QsciScintillaBase::SCN_AUTOCCANCELLED, this, [this] { m_pause.stop(); });
    connect(sci, qOverload<const char*, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            [this] { m_pause.stop(); });
}

bool TSynEditCompleter::active() const
{
    return m_sci->isListActive();
}

long TSynEditCompleter::caretPosition() const
{
    return m_sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

int TSynEditCompleter::caretIndex(QString& text) const
{
    const long pos = caretPosition();
    const QByteArray bytes = m_sci->text().toUtf8();
    text = QString::fromUtf8(bytes);
    return int(QString::fromUtf8(bytes.left(pos)).size());
}

void TSynEditCompleter::updateAutoCompletionList(const QStringList& context, QStringList& list)
{
    // The context QScintilla passes is the words before the caret on its line; the provider
    // reads the whole statement instead (aliases, literals, comments).
    QString text;
    const int caret = caretIndex(text);
    m_items = m_provider ? m_provider(text, caret) : QStringList();
    // Opened by a pause, a list that holds just the word typed would only swallow the Enter
    // meant for a new line.
    if (m_automatic && m_items.size() == 1 && !context.isEmpty()
        && m_items.first().compare(context.last(), Qt::CaseInsensitive) == 0)
        m_items.clear();
    list = m_items;
    m_apiAsked = true;
}

void TSynEditCompleter::start(bool automatic)
{
    m_automatic = automatic;
    m_pause.stop();
    if (active())
        m_sci->cancelList();
    m_items.clear();
    m_apiAsked = false;
    m_sci->autoCompleteFromAPIs();
    if (!m_apiAsked) {
        // QScintilla asks its API only with a name or a "." before the caret; after a blank
        // (FROM |) the same list is shown directly.
        QString text;
        const int caret = caretIndex(text);
        m_items = m_provider ? m_provider(text, caret) : QStringList();
        if (!m_items.isEmpty()) {
            const QByteArray prefix = CompletionContextAt(text, caret).prefix.toUtf8();
            m_sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, '\x03');
            const QByteArray list = m_items.join(QChar(0x03)).toUtf8();
            m_sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, prefix.size(), list.constData());
        }
    }
    if (!active())
        m_items.clear();
    m_askedAt = active() ? -1 : caretPosition();
}

void TSynEditCompleter::show()
{
    start();
}

void TSynEditCompleter::refresh()
{
    if (active() || m_askedAt == caretPosition())
        start();
}

void TSynEditCompleter::queueRefilter()
{
    if (std::exchange(m_refilterQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_refilterQueued = false;
        if (active())
            start();
    });
}

void TSynEditCompleter::onCharAdded(int ch)
{
    m_askedAt = -1;
    if (quiet || active()) {
        m_pause.stop();
        return;   // an open list is rebuilt by the text change
    }
    const bool nameChar = ch >= 0x80 || IsNameChar(QChar(ch));
    if (nameChar)
        m_pause.start();
    else
        m_pause.stop();
}

void TSynEditCompleter::onPause()
{
    if (active() || m_sci->hasSelectedText())
        return;
    QString text;
    const int caret = caretIndex(text);
    const TCompletionContext context = CompletionContextAt(text, caret);
    if (context.kind != TCompletionKind::None && context.prefix.size() >= MinTyped)
        start(true);
}

} // namespace quillmark
