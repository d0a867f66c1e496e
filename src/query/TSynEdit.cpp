/*
 * Wraps a QScintilla widget in a frame that works as an SQL text editor with its own key map,
 * bookmarks, completion and search. The public methods go through TImpl, which turns line and
 * column pairs, and offsets that count two characters per line break, into Scintilla's UTF-8 byte
 * positions and back. Keys pass the event filter first: enabled window actions win, then the keys
 * of ownKey(), then the command set bound in the constructor. Public methods that edit the text or
 * move the caret call closeTyping() first, so a run of characters fed through typeChar() stays an
 * undo step of its own.
 */
#include "query/TSynEdit.h"

#include "query/TSynEditAccessible.h"
#include "query/TSynEditCompleter.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <optional>
#include <utility>

namespace quillmark {

namespace {

constexpr int kBookmarkMarkerBase = 1; // markers 1..10 hold bookmarks 0..9

// QsciCommand takes the key and its modifiers packed into one int.
int keyOf(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key).toCombined();
}

// Ctrl+Shift+digit arrives as the shifted symbol on most layouts.
std::optional<int> digitOf(int key, bool shifted)
{
    // A plain digit is accepted with Shift down too, for layouts that report the digit itself.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (!shifted)
        return std::nullopt;
    // The index is the digit: Ctrl+Shift+2 arrives as Key_At, found at index 2. The order follows
    // the US layout, and a symbol not listed here is no digit.
    static constexpr std::array<int, 10> symbols{Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At,
                                                 Qt::Key_NumberSign, Qt::Key_Dollar,
                                                 Qt::Key_Percent, Qt::Key_AsciiCircum,
                                                 Qt::Key_Ampersand, Qt::Key_Asterisk,
                                                 Qt::Key_ParenLeft};
    for (int d = 0; d < 10; ++d)
        if (symbols[d] == key)
            return d;
    return std::nullopt;
}

} // namespace

// Holds the widgets, the flags and the position conversions, and is also the document that
// SearchReplace() works on. Lines and columns count from 0 in here; the public caret methods count
// from 1.
class TSynEdit::TImpl final : public TSearchTarget {
public:
    QsciScintilla* sci = nullptr;
    // A child of sci, so it goes when the editor widget goes.
    QsciLexerSQL* lexer = nullptr;
    TSynEditCompleter* completer = nullptr;   // owned by the lexer
    // Not owned. The QPointer turns null when the menu is deleted elsewhere, and the popup handler
    // tests for that.
    QPointer<QMenu> menu;
    TReplaceTextHandler onReplaceText;
    // Set by each text change, programmatic ones and undo included, and cleared only through
    // setModified(). It does not follow Scintilla's own save point.
    bool modified = false;
    bool typing = false; // an undo group of fed characters is open
    bool feeding = false; // our own key event is on its way
    // The handle names a marker that Scintilla moves along with its line as text is edited; -1
    // means the bookmark is not set. The column is the one at the time of setting and does not
    // move.
    struct TBookmark {
        int handle = -1;
        int column = 0;
    };
    std::array<TBookmark, 10> bookmarks;

    long send(unsigned int msg, unsigned long w = 0, long l = 0) const
    {
        return sci->SendScintilla(msg, w, l);
    }

    bool empty() const { return send(QsciScintillaBase::SCI_GETLENGTH) == 0; }
    // Scintilla counts one line in an empty document; here that is none, so an empty editor and an
    // empty list of lines match.
    int docLines() const { return empty() ? 0 : sci->lines(); }

    QString lineAt(int line) const
    {
        // The text of a line comes with its line break, which is stripped so that columns and
        // lengths count the visible characters only.
        QString text = sci->text(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        return text;
    }

    int lineStart(int line) const
    {
        return int(send(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    }

    // Columns are QString indexes; Scintilla positions are UTF-8 byte offsets.
    int positionOf(TTextPos p) const
    {
        // Out-of-range input lands on the nearest valid place. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp requires.
        const int line = std::clamp(p.line, 0, std::max(sci->lines() - 1, 0));
        const QString text = lineAt(line);
        const int column = std::clamp(p.column, 0, int(text.size()));
        // The bytes before the column are counted by encoding that part of the line: in "é=1"
        // column 2 lies 3 bytes in, as "é" takes two.
        return lineStart(line) + int(text.left(column).toUtf8().size());
    }

    // The inverse of positionOf(): the bytes from the line's start up to the position are decoded
    // and their QString length is the column. 3 bytes into "é=1" gives column 2.
    TTextPos posOf(int position) const
    {
        const int line = int(send(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
        const QByteArray bytes = lineAt(line).toUtf8();
        const int column = int(QString::fromUtf8(bytes.left(position - lineStart(line))).size());
        return {line, column};
    }

    // The offset is an index into what text() returns, where a line break is CR LF. With the lines
    // "ab" and "cd", the start of "cd" is byte 3 in Scintilla but offset 4 here. It reads each
    // line before the position, so the cost grows with the line number.
    int offsetOf(int position) const
    {
        const TTextPos p = posOf(position);
        int offset = p.column;
        for (int l = 0; l < p.line; ++l)
            offset += int(lineAt(l).size()) + 2;
        return offset;
    }

    // Walks the lines, taking off each line's length plus 2 until the rest fits. With "ab" and
    // "cd", offsets 2 and 3 both give byte 2, the end of "ab", and offset 4 gives byte 3. A
    // negative offset counts as 0, and one past the last line gives the document's end.
    int positionOfOffset(int offset) const
    {
        offset = std::max(offset, 0);
        const int count = sci->lines();
        for (int l = 0; l < count; ++l) {
            const int length = int(lineAt(l).size());
            if (offset <= length + 1) // between CR and LF: the line's end
                return positionOf({l, std::min(offset, length)});
            offset -= length + 2;
        }
        return int(send(QsciScintillaBase::SCI_GETLENGTH));
    }

    void replaceRange(int from, int to, const QString& text)
    {
        // Programmatic changes work on a read-only editor too, as loading a file must.
        const bool readOnly = sci->isReadOnly();
        sci->setReadOnly(false);
        // The target range is separate from the selection, so the text is replaced without
        // selecting it first. From and to are byte positions, and an equal pair makes this a plain
        // insertion.
        send(QsciScintillaBase::SCI_SETTARGETSTART, from);
        send(QsciScintillaBase::SCI_SETTARGETEND, to);
        // The byte array has to outlive the call, and the length passed is in bytes, not
        // characters.
        const QByteArray bytes = text.toUtf8();
        sci->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, bytes.size(), bytes.constData());
        sci->setReadOnly(readOnly);
    }

    bool editable() const { return !sci->isReadOnly(); }

    // Ends the undo group that typeChar() opened. The flag is cleared as it is read, so repeated
    // calls do nothing and beginUndoAction() and endUndoAction() stay paired.
    void closeTyping()
    {
        if (std::exchange(typing, false))
            sci->endUndoAction();
    }

    void insertLineAtCaret()
    {
        if (!editable())
            return;
        const long pos = send(QsciScintillaBase::SCI_GETCURRENTPOS);
        // Text inserted at the caret leaves the caret in front of it, so the rest of the line
        // moves down while the caret stays. Ctrl+M, by contrast, sends SCI_NEWLINE and moves the
        // caret along.
        sci->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, pos, "\n");
    }

    void indentSelection(bool in)
    {
        if (!editable())
            return;
        int lineFrom, indexFrom, lineTo, indexTo;
        sci->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        // getSelection() reports -1 when nothing is selected; then only the caret's line is
        // indented.
        if (lineFrom < 0) {
            sci->getCursorPosition(&lineFrom, &indexFrom);
            lineTo = lineFrom;
        } else if (indexTo == 0 && lineTo > lineFrom) {
            --lineTo; // a selection ending at a line start leaves that line alone
        }
        // All lines change in one undo step.
        sci->beginUndoAction();
        for (int l = lineFrom; l <= lineTo; ++l)
            in ? sci->indent(l) : sci->unindent(l);
        sci->endUndoAction();
    }

    // With bookmark n on the caret's line this removes it; on another line, or not set, it is put
    // here. The old marker is deleted in both cases, so a bookmark number has one place at most.
    void toggleBookmark(int n)
    {
        int line, index;
        sci->getCursorPosition(&line, &index);
        TBookmark& mark = bookmarks[n];
        // This has to be read before the marker is deleted, as the handle finds no line
        // afterwards.
        const bool here = mark.handle >= 0 && sci->markerLine(mark.handle) == line;
        if (mark.handle >= 0)
            sci->markerDeleteHandle(mark.handle);
        mark.handle = -1;
        if (!here) {
            mark.handle = sci->markerAdd(line, kBookmarkMarkerBase + n);
            mark.column = posOf(int(send(QsciScintillaBase::SCI_GETCURRENTPOS))).column;
        }
    }

    void gotoBookmark(int n)
    {
        const TBookmark& mark = bookmarks[n];
        if (mark.handle < 0)
            return;
        // Asks for the line the marker is on now; -1 means the marker is gone. If the line has
        // become shorter than the stored column, positionOf() stops at its end.
        const int line = sci->markerLine(mark.handle);
        if (line >= 0)
            send(QsciScintillaBase::SCI_GOTOPOS, positionOf({line, mark.column}));
    }

    // Keys the command set cannot express; true when handled.
    bool ownKey(const QKeyEvent* ke, bool run)
    {
        // The keypad flag is dropped, so Ctrl with a keypad digit reaches a bookmark as well.
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const int key = ke->key();
        const auto ctrl = Qt::ControlModifier;
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        std::function<void()> action;
        if (mods == ctrl && key == Qt::Key_M) {
            action = [this] {
                if (editable())
                    send(QsciScintillaBase::SCI_NEWLINE);
            };
        } else if (mods == ctrl && key == Qt::Key_Space) {
            action = [this] { completer->show(); };
        } else if (mods == ctrl && key == Qt::Key_N) {
            action = [this] { insertLineAtCaret(); };
        } else if (mods == ctrlShift && key == Qt::Key_I) {
            action = [this] { indentSelection(true); };
        } else if (mods == ctrlShift && key == Qt::Key_U) {
            action = [this] { indentSelection(false); };
        } else if (mods == ctrlShift && key == Qt::Key_B) {
            action = [this] {
                // Brace matching reads styles, which Scintilla otherwise sets only when painting.
                send(QsciScintillaBase::SCI_COLOURISE, 0, -1);
                sci->moveToMatchingBrace();
            };
        } else if (mods == ctrlShift && (key == Qt::Key_N || key == Qt::Key_C || key == Qt::Key_L)) {
            // C selects by columns, L by whole lines and N as running text. In a mode set this way
            // the plain caret keys extend the selection.
            const int mode = key == Qt::Key_C   ? QsciScintillaBase::SC_SEL_RECTANGLE
                             : key == Qt::Key_L ? QsciScintillaBase::SC_SEL_LINES
                                                : QsciScintillaBase::SC_SEL_STREAM;
            action = [this, mode] {
                // Cancelling first ends a column or line mode and its selection before the stream
                // mode starts.
                if (mode == QsciScintillaBase::SC_SEL_STREAM)
                    send(QsciScintillaBase::SCI_CANCEL);
                send(QsciScintillaBase::SCI_SETSELECTIONMODE, mode);
            };
        } else if (mods == ctrl || mods == ctrlShift) {
            // Ctrl+digit jumps to a bookmark and Ctrl+Shift+digit sets or removes it. Other keys
            // leave the action empty and are reported as not handled.
            if (const std::optional<int> digit = digitOf(key, mods == ctrlShift)) {
                const int n = *digit;
                if (mods == ctrl)
                    action = [this, n] { gotoBookmark(n); };
                else
                    action = [this, n] { toggleBookmark(n); };
            }
        }
        if (!action)
            return false;
        if (run)
            action();
        return true;
    }

    // TSearchTarget over the document.
    int lineCount() const override { return docLines(); }
    // SearchReplace() passes line numbers and columns, and the conversions keep byte positions out
    // of it.
    QString lineText(int line) const override { return lineAt(line); }
    TTextPos caretPos() const override
    {
        return posOf(int(send(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
    void setCaretPos(TTextPos pos) override
    {
        send(QsciScintillaBase::SCI_GOTOPOS, positionOf(pos));
    }
    // The caret may lie before the anchor; Scintilla keeps the direction.
    void selectFound(TTextPos anchor, TTextPos caret) override
    {
        send(QsciScintillaBase::SCI_SETSEL, positionOf(anchor), positionOf(caret));
    }
    void replaceSelection(const QString& text) override
    {
        // The temporary byte array lives until the end of this statement, which is long enough as
        // SendScintilla works synchronously. The text is passed without a length, so it ends at
        // the first null character.
        sci->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, text.toUtf8().constData());
    }
};

TSynEdit::TSynEdit(QWidget* parent)
    : QFrame(parent)
    , m_impl(std::make_unique<TImpl>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    InstallSynEditAccessibility();
    QsciScintilla* sci = new QsciScintilla(this);
    m_impl->sci = sci;
    layout->addWidget(sci);
    // Focus given to the frame goes on to the editor, so callers can treat the TSynEdit as the
    // focusable widget.
    setFocusProxy(sci);

    // The position conversions count UTF-8 bytes and depend on this.
    sci->setUtf8(true);
    sci->setEolMode(QsciScintilla::EolUnix); // text() and the offsets add the CR themselves
    for (int margin = 0; margin < 5; ++margin)
        sci->setMarginWidth(margin, 0);
    sci->setAutoIndent(true);
    sci->setIndentationsUseTabs(false);
    sci->setTabWidth(8);
    sci->setIndentationWidth(2); // block indent and unindent step
    sci->setTabIndents(true);
    sci->setBackspaceUnindents(true);
    sci->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONMODIFIER,
                       QsciScintillaBase::SCMOD_ALT);
    // The caret can go past a line's end only in a column selection, so ordinary positions stay
    // within the text.
    sci->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                       QsciScintillaBase::SCVS_RECTANGULARSELECTION);
    // The bookmark markers draw nothing; they serve only to follow their lines.
    for (int n = 0; n < 10; ++n)
        sci->markerDefine(QsciScintilla::Invisible, kBookmarkMarkerBase + n);

    auto* lexer = new TSqlLexer(sci);
    m_impl->lexer = lexer;
    const QPalette palette = QApplication::palette();
    const QColor ink = palette.color(QPalette::Text);
    QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    // Some palettes give disabled text the same colour as normal text, and comments would not
    // stand out.
    if (grey == ink)
        grey = Qt::gray;
    lexer->setDefaultColor(ink);
    lexer->setDefaultPaper(palette.color(QPalette::Base));
    // Style -1 means all styles, so this and the paper must come before the single styles below,
    // or it would overwrite them.
    lexer->setColor(ink, -1);
    lexer->setPaper(palette.color(QPalette::Base), -1);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword,
                      QsciLexerSQL::CommentDocKeywordError, QsciLexerSQL::PlusComment})
        lexer->setColor(grey, style);
    lexer->setColor(QColor(0x80, 0x00, 0x80), QsciLexerSQL::Number);
    lexer->setColor(QColor(0x00, 0x00, 0xFF), QsciLexerSQL::SingleQuotedString);
    lexer->setColor(QColor(0x00, 0x00, 0xFF), QsciLexerSQL::DoubleQuotedString);
    sci->setLexer(lexer);
    m_impl->completer = new TSynEditCompleter(sci, lexer);

    // Our own key map, so no QScintilla default outside it stays bound.
    QsciCommandSet* commands = sci->standardCommands();
    // Both sets of keys are cleared before binding; a key not bound below or handled in ownKey()
    // has no editor command.
    commands->clearKeys();
    commands->clearAlternateKeys();
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto alt = Qt::AltModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // An alternate of 0 means that the command has no second key.
    const auto bind = [commands](QsciCommand::Command command, int key, int alternate = 0) {
        QsciCommand* c = commands->find(command);
        c->setKey(key);
        c->setAlternateKey(alternate);
    };
    using C = QsciCommand;
    bind(C::LineUp, keyOf(none, Qt::Key_Up));
    bind(C::LineUpExtend, keyOf(shift, Qt::Key_Up));
    bind(C::LineScrollUp, keyOf(ctrl, Qt::Key_Up));
    bind(C::LineDown, keyOf(none, Qt::Key_Down));
    bind(C::LineDownExtend, keyOf(shift, Qt::Key_Down));
    bind(C::LineScrollDown, keyOf(ctrl, Qt::Key_Down));
    bind(C::CharLeft, keyOf(none, Qt::Key_Left));
    bind(C::CharLeftExtend, keyOf(shift, Qt::Key_Left));
    bind(C::WordLeft, keyOf(ctrl, Qt::Key_Left));
    bind(C::WordLeftExtend, keyOf(ctrlShift, Qt::Key_Left));
    bind(C::CharRight, keyOf(none, Qt::Key_Right));
    bind(C::CharRightExtend, keyOf(shift, Qt::Key_Right));
    bind(C::WordRight, keyOf(ctrl, Qt::Key_Right));
    bind(C::WordRightExtend, keyOf(ctrlShift, Qt::Key_Right));
    bind(C::PageUp, keyOf(none, Qt::Key_PageUp));
    bind(C::PageUpExtend, keyOf(shift, Qt::Key_PageUp));
    bind(C::StutteredPageUp, keyOf(ctrl, Qt::Key_PageUp));
    bind(C::StutteredPageUpExtend, keyOf(ctrlShift, Qt::Key_PageUp));
    bind(C::PageDown, keyOf(none, Qt::Key_PageDown));
    bind(C::PageDownExtend, keyOf(shift, Qt::Key_PageDown));
    bind(C::StutteredPageDown, keyOf(ctrl, Qt::Key_PageDown));
    bind(C::StutteredPageDownExtend, keyOf(ctrlShift, Qt::Key_PageDown));
    bind(C::Home, keyOf(none, Qt::Key_Home));
    bind(C::HomeExtend, keyOf(shift, Qt::Key_Home));
    bind(C::DocumentStart, keyOf(ctrl, Qt::Key_Home));
    bind(C::DocumentStartExtend, keyOf(ctrlShift, Qt::Key_Home));
    bind(C::LineEnd, keyOf(none, Qt::Key_End));
    bind(C::LineEndExtend, keyOf(shift, Qt::Key_End));
    bind(C::DocumentEnd, keyOf(ctrl, Qt::Key_End));
    bind(C::DocumentEndExtend, keyOf(ctrlShift, Qt::Key_End));
    bind(C::EditToggleOvertype, keyOf(none, Qt::Key_Insert));
    bind(C::Paste, keyOf(shift, Qt::Key_Insert), keyOf(ctrl, Qt::Key_V));
    bind(C::SelectionCopy, keyOf(ctrl, Qt::Key_Insert), keyOf(ctrl, Qt::Key_C));
    bind(C::SelectionCut, keyOf(shift, Qt::Key_Delete), keyOf(ctrl, Qt::Key_X));
    bind(C::Delete, keyOf(none, Qt::Key_Delete));
    bind(C::DeleteBack, keyOf(none, Qt::Key_Backspace), keyOf(shift, Qt::Key_Backspace));
    bind(C::DeleteWordLeft, keyOf(ctrl, Qt::Key_Backspace));
    bind(C::Undo, keyOf(alt, Qt::Key_Backspace), keyOf(ctrl, Qt::Key_Z));
    bind(C::Redo, keyOf(alt | shift, Qt::Key_Backspace), keyOf(ctrlShift, Qt::Key_Z));
    bind(C::Newline, keyOf(none, Qt::Key_Return), keyOf(shift, Qt::Key_Return));
    bind(C::Tab, keyOf(none, Qt::Key_Tab));
    bind(C::Backtab, keyOf(shift, Qt::Key_Tab));
    bind(C::SelectAll, keyOf(ctrl, Qt::Key_A));
    bind(C::DeleteWordRight, keyOf(ctrl, Qt::Key_T));
    bind(C::LineDelete, keyOf(ctrl, Qt::Key_Y));
    bind(C::DeleteLineRight, keyOf(ctrlShift, Qt::Key_Y));
    bind(C::Cancel, keyOf(none, Qt::Key_Escape));

    // Key and focus events arrive at the editor itself, mouse presses at its viewport, so both are
    // watched.
    sci->installEventFilter(this);
    sci->viewport()->installEventFilter(this);
    sci->setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(sci, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_impl->menu)
            m_impl->menu->popup(m_impl->sci->viewport()->mapToGlobal(pos));
    });
    connect(sci, &QsciScintilla::textChanged, this, [this] {
        m_impl->modified = true;
        Q_EMIT changed();
    });

    // Comes last because the resulting FontChange event leads to changeEvent(), which uses the
    // lexer and the editor widget.
    setFont(defaultFont());
}

TSynEdit::~TSynEdit() = default;

QFont TSynEdit::defaultFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    // QFontInfo describes the font really in use. Where Courier New is absent its substitute may
    // be proportional, and then the system's fixed font is taken at the same size.
    if (QFontInfo(font).fixedPitch())
        return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

void TSynEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && m_impl) {
        // The lexer draws the text, so it carries the editor's font; symbols and key words bold.
        const QFont plain = font();
        QFont bold = plain;
        bold.setBold(true);
        QsciLexerSQL* lexer = m_impl->lexer;
        lexer->setDefaultFont(plain);
        // The plain font goes to all styles first; the two bold ones below would be lost in the
        // other order.
        lexer->setFont(plain, -1);
        lexer->setFont(bold, QsciLexerSQL::Operator);
        lexer->setFont(bold, QsciLexerSQL::Keyword);
        m_impl->sci->setFont(plain);
    }
    QFrame::changeEvent(event);
}

bool TSynEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_impl->sci->viewport()) {
        // A click may move the caret, so characters fed after it belong to a new undo step. The
        // event itself goes on untouched.
        if (event->type() == QEvent::MouseButtonPress)
            m_impl->closeTyping();
        return false;
    }
    if (watched != m_impl->sci)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // QScintilla claims every key of its map before shortcuts are looked at. An enabled
        // action of this window with the key gets it first: leaving the override unaccepted
        // lets Qt's shortcut map run that action.
        auto* ke = static_cast<QKeyEvent*>(event);
        const QKeySequence sequence(
            QKeyCombination(ke->modifiers() & ~Qt::KeypadModifier, Qt::Key(ke->key())));
        // The window's nested actions count too, wherever in its widget tree they are. A disabled
        // action does not take the key, which then stays with the editor.
        QList<QAction*> actions = window()->actions();
        actions += window()->findChildren<QAction*>();
        for (const QAction* action : std::as_const(actions)) {
            if (action->isEnabled() && action->shortcuts().contains(sequence)) {
                ke->ignore();
                // Returning true keeps the event from QScintilla, which would accept it and so
                // block the shortcut.
                return true;
            }
        }
        // Accepting the override makes Qt deliver the key as a normal KeyPress, where the call
        // further down runs it.
        if (m_impl->ownKey(ke, false)) {
            ke->accept();
            return true;
        }
        return false;
    }
    // A character sent by typeChar() must pass without closing the undo group it belongs to, and
    // without being taken for a command key.
    if (m_impl->feeding)
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut)
        m_impl->closeTyping();
    if (event->type() == QEvent::KeyPress) {
        // A handled key stops here; QScintilla must not act on it as well.
        if (m_impl->ownKey(static_cast<QKeyEvent*>(event), true))
            return true;
    }
    return false;
}

int TSynEdit::lineCount() const
{
    return m_impl->docLines();
}

QString TSynEdit::line(int index) const
{
    // An index out of range gives a null string instead of the nearest line.
    return index >= 0 && index < lineCount() ? m_impl->lineAt(index) : QString();
}

QStringList TSynEdit::lines() const
{
    QStringList result;
    const int count = lineCount();
    result.reserve(count);
    for (int l = 0; l < count; ++l)
        result.append(m_impl->lineAt(l));
    return result;
}

void TSynEdit::setLines(const QStringList& lines)
{
    // An open typing group is closed first, so the new text becomes an undo step of its own. An
    // empty list and a list with one empty string both leave an empty document with a line count
    // of 0.
    m_impl->closeTyping();
    m_impl->sci->beginUndoAction();
    m_impl->replaceRange(0, int(m_impl->send(QsciScintillaBase::SCI_GETLENGTH)),
                         lines.join(u'\n'));
    m_impl->sci->endUndoAction();
    m_impl->send(QsciScintillaBase::SCI_GOTOPOS, 0);
}

void TSynEdit::addLine(const QString& line)
{
    m_impl->closeTyping();
    const int end = int(m_impl->send(QsciScintillaBase::SCI_GETLENGTH));
    // The first line goes in without a break before it: adding "a" and then "b" gives "a\nb".
    // Adding an empty line to an empty document leaves it empty.
    m_impl->replaceRange(end, end, m_impl->empty() ? line : QStringLiteral("\n") + line);
}

void TSynEdit::deleteLine(int index)
{
    m_impl->closeTyping();
    const int count = lineCount();
    if (index < 0 || index >= count)
        return;
    const int length = int(m_impl->send(QsciScintillaBase::SCI_GETLENGTH));
    // A line with another after it goes together with its own break, by deleting up to the next
    // line's start.
    if (index + 1 < count) {
        m_impl->replaceRange(m_impl->lineStart(index), m_impl->lineStart(index + 1), {});
    } else if (index > 0) {
        // The last line goes with the break before it.
        const int from = m_impl->positionOf({index - 1, int(m_impl->lineAt(index - 1).size())});
        m_impl->replaceRange(from, length, {});
    } else {
        m_impl->replaceRange(0, length, {});
    }
}

void TSynEdit::clear()
{
    setLines({});
}

QString TSynEdit::text() const
{
    QString result;
    // The last line gets a break as well, so "a" and "b" give "a\r\nb\r\n"; an empty document
    // gives an empty string.
    for (const QString& l : lines()) {
        result += l;
        result += QStringLiteral("\r\n");
    }
    return result;
}

int TSynEdit::caretLine() const
{
    return m_impl->caretPos().line + 1;
}

int TSynEdit::caretColumn() const
{
    return m_impl->caretPos().column + 1;
}

void TSynEdit::setCaret(int line, int column)
{
    m_impl->closeTyping();
    // Line and column count from 1 here, and values outside the text are moved to the nearest
    // valid place.
    m_impl->setCaretPos({line - 1, column - 1});
}

int TSynEdit::selStart() const
{
    return m_impl->offsetOf(int(m_impl->send(QsciScintillaBase::SCI_GETSELECTIONSTART)));
}

int TSynEdit::selEnd() const
{
    return m_impl->offsetOf(int(m_impl->send(QsciScintillaBase::SCI_GETSELECTIONEND)));
}

void TSynEdit::setSelStart(int offset)
{
    m_impl->closeTyping();
    // This collapses the selection to the given place, so a range is set by calling setSelStart()
    // first and setSelEnd() after it.
    m_impl->send(QsciScintillaBase::SCI_SETEMPTYSELECTION, m_impl->positionOfOffset(offset));
}

void TSynEdit::setSelEnd(int offset)
{
    m_impl->closeTyping();
    // The start of the present selection stays as the anchor and the caret goes to the new end. An
    // offset before that start selects backwards, and selStart() then returns the offset.
    const long anchor = m_impl->send(QsciScintillaBase::SCI_GETSELECTIONSTART);
    m_impl->send(QsciScintillaBase::SCI_SETSEL, anchor, m_impl->positionOfOffset(offset));
}

bool TSynEdit::hasSelection() const
{
    return m_impl->sci->hasSelectedText();
}

QString TSynEdit::selectedText() const
{
    QString text = m_impl->sci->selectedText();
    // Makes the text agree with the offsets: with "ab" and "cd" fully selected it has 6
    // characters, as selEnd() minus selStart() gives.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// Scintilla joins typed characters only while nothing is selected and overwrite is off, so a
// run of fed characters (InsertAtCaret) gets its own undo group, closed by the next other
// operation, key or click, or when control returns to the event loop.
void TSynEdit::typeChar(QChar c)
{
    QsciScintilla* sci = m_impl->sci;
    if (!m_impl->typing) {
        m_impl->typing = true;
        sci->beginUndoAction();
        // Runs once control is back in the event loop, so characters fed in one go share the
        // group. With this as context the call is dropped if the editor is deleted before.
        QTimer::singleShot(0, this, [this] { m_impl->closeTyping(); });
    }
    if (c == u'\r' || c == u'\n') {
        if (m_impl->editable())
            m_impl->send(QsciScintillaBase::SCI_NEWLINE);
    } else if (c == u'\t') {
        if (m_impl->editable())
            m_impl->send(QsciScintillaBase::SCI_TAB);
    } else {
        // A key event takes Scintilla's typing path: overwrite mode and undo coalescing.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // sendEvent() returns only after the event is handled, so both flags cover exactly this
        // one character.
        m_impl->feeding = true;
        m_impl->completer->quiet = true;
        QApplication::sendEvent(sci, &press);
        m_impl->completer->quiet = false;
        m_impl->feeding = false;
    }
}

bool TSynEdit::overwriteMode() const
{
    return m_impl->sci->overwriteMode();
}

void TSynEdit::setOverwriteMode(bool on)
{
    m_impl->sci->setOverwriteMode(on);
}

bool TSynEdit::isModified() const
{
    return m_impl->modified;
}

void TSynEdit::setModified(bool modified)
{
    m_impl->modified = modified;
}

bool TSynEdit::canUndo() const
{
    // The open group is closed even for a query, so the answer and a following undo() deal with
    // finished steps.
    m_impl->closeTyping();
    return m_impl->sci->isUndoAvailable();
}

bool TSynEdit::canRedo() const
{
    m_impl->closeTyping();
    return m_impl->sci->isRedoAvailable();
}

void TSynEdit::undo()
{
    // Without this the undo would run inside the open group instead of taking back the typed run
    // as a whole.
    m_impl->closeTyping();
    m_impl->sci->undo();
}

void TSynEdit::redo()
{
    m_impl->closeTyping();
    m_impl->sci->redo();
}

void TSynEdit::clearUndo()
{
    m_impl->closeTyping();
    m_impl->send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

void TSynEdit::cut()
{
    m_impl->closeTyping();
    m_impl->sci->cut();
}

void TSynEdit::copy()
{
    // Copying changes neither text nor caret, so the typing group may stay open.
    m_impl->sci->copy();
}

void TSynEdit::paste()
{
    m_impl->closeTyping();
    m_impl->sci->paste();
}

void TSynEdit::deleteSelection()
{
    m_impl->closeTyping();
    m_impl->sci->removeSelectedText();
}

void TSynEdit::selectAll()
{
    m_impl->closeTyping();
    m_impl->sci->selectAll(true);
}

bool TSynEdit::isReadOnly() const
{
    return m_impl->sci->isReadOnly();
}

void TSynEdit::setReadOnly(bool readOnly)
{
    m_impl->sci->setReadOnly(readOnly);
}

void TSynEdit::setContextMenu(QMenu* menu)
{
    m_impl->menu = menu;
    // Without a menu the editor shows its own again. The custom policy makes Qt emit the signal
    // that pops up the given menu.
    m_impl->sci->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void TSynEdit::setCompletionProvider(TCompletionProvider provider)
{
    m_impl->completer->setProvider(std::move(provider));
}

void TSynEdit::showCompletion()
{
    m_impl->closeTyping();
    m_impl->completer->show();
}

void TSynEdit::refreshCompletion()
{
    m_impl->completer->refresh();
}

bool TSynEdit::completionActive() const
{
    return m_impl->completer->active();
}

QStringList TSynEdit::completionItems() const
{
    // Once the list is closed its items no longer count, so the result is empty.
    return m_impl->completer->active() ? m_impl->completer->items() : QStringList();
}

void TSynEdit::setOnReplaceText(TReplaceTextHandler handler)
{
    m_impl->onReplaceText = std::move(handler);
}

int TSynEdit::searchReplace(const QString& search, const QString& replacement,
                            TSearchOptions options)
{
    m_impl->closeTyping();
    // One undo step for the whole run, so a replace all is undone at once.
    const bool replacing = options & (soReplace | soReplaceAll);
    if (replacing)
        m_impl->sci->beginUndoAction();
    // The search sees the document through TImpl's TSearchTarget methods, and its result is
    // returned unchanged.
    const int found = SearchReplace(*m_impl, search, replacement, options, m_impl->onReplaceText);
    if (replacing)
        m_impl->sci->endUndoAction();
    return found;
}

} // namespace quillmark
