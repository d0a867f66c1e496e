/*
 * Answers screen readers for the editing widget inside a TSynEdit. A factory registered with Qt
 * hands out the interface object, which turns queries into Scintilla messages. Scintilla counts
 * UTF-8 bytes while Qt counts QString indexes, so offsets pass through positionOf on the way in
 * and offsetOf on the way out. The object holds no copy of text or selection; both are read from
 * the widget on each call.
 */
#include "query/TSynEditAccessible.h"

#include "query/TSynEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessibleWidget>

#include <algorithm>

namespace quillmark {

namespace {

// The editor's text for screen readers: offsets are QString indexes into the widget's text,
// every offset from 0 to the length is answered.
class TSynEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit TSynEditAccessible(QsciScintilla* sci) : QAccessibleWidget(sci, QAccessible::EditableText) {}

    // The cast to the exact interface matters: each base class sits at its own address inside the
    // object, and the caller turns the void pointer straight back into the type it asked for.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !sci()->isReadOnly();
        s.readOnly = sci()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? sci()->text() : QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *start = offsetOf(send(QsciScintillaBase::SCI_GETSELECTIONSTART));
        *end = offsetOf(send(QsciScintillaBase::SCI_GETSELECTIONEND));
    }

    // A bare caret has equal start and end and counts as no selection, so the answer is 0 or 1 and
    // index 0 is the sole valid one.
    int selectionCount() const override
    {
        return send(QsciScintillaBase::SCI_GETSELECTIONSTART)
                == send(QsciScintillaBase::SCI_GETSELECTIONEND) ? 0 : 1;
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int) override
    {
        // Collapses the selection onto the caret, so the caret stays where it is.
        send(QsciScintillaBase::SCI_SETEMPTYSELECTION, send(QsciScintillaBase::SCI_GETCURRENTPOS));
    }

    void setSelection(int, int start, int end) override
    {
        // The first position becomes the anchor and the second the caret, so a start beyond the
        // end gives a selection with the caret in front.
        send(QsciScintillaBase::SCI_SETSEL, positionOf(start), positionOf(end));
    }

    int cursorPosition() const override
    {
        return offsetOf(send(QsciScintillaBase::SCI_GETCURRENTPOS));
    }

    void setCursorPosition(int offset) override
    {
        send(QsciScintillaBase::SCI_GOTOPOS, positionOf(offset));
    }

    QString text(int start, int end) const override
    {
        const QString all = sci()->text();
        // The end is clamped against the clamped start, so a reversed range gives an empty string.
        // With 5 characters, 3 to 9 gives the last two and 4 to 2 gives nothing.
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }

    int characterCount() const override { return int(sci()->text().size()); }

    QRect characterRect(int offset) const override
    {
        const QString all = sci()->text();
        // An offset equal to the length is valid: the caret stands there at the end of the text.
        if (offset < 0 || offset > all.size())
            return {};
        const long pos = positionOf(offset);
        const int x = int(send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        const int y = int(send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        const long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
        const int height = int(send(QsciScintillaBase::SCI_TEXTHEIGHT, line));
        int width = 0;
        // The width is the distance to the next position's x. Where a line wraps, that x can lie
        // further left, and the zero or negative width falls through to the average below.
        if (offset < all.size() && all.at(offset) != u'\n') {
            const long next = send(QsciScintillaBase::SCI_POSITIONAFTER, pos);
            width = int(send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next)) - x;
        }
        // The end and a line break: the box a character typed there would take.
        if (width <= 0)
            width = std::max(1, sci()->fontMetrics().averageCharWidth());
        // Scintilla's points are relative to the viewport, while accessibility clients expect
        // screen coordinates.
        return {sci()->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, std::max(height, 0))};
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = sci()->viewport()->mapFromGlobal(point);
        const long pos = send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
        // The message gives -1 when no character is near the point. It must be passed on as it is,
        // since offsetOf would clamp it to 0, a real offset.
        return pos < 0 ? -1 : offsetOf(pos);
    }

    void scrollToSubstring(int start, int end) override
    {
        // The second argument is the one Scintilla keeps in view when the range doesn't fit, so
        // the start goes last.
        send(QsciScintillaBase::SCI_SCROLLRANGE, positionOf(end), positionOf(start));
    }

    // Reports one run over the whole text without attributes, whatever the offset asked for.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    // Works on Scintilla's target range, which is separate from the user's selection. Deleting is
    // a replacement by nothing and inserting a replacement of an empty range.
    void replaceText(int start, int end, const QString& text) override
    {
        if (sci()->isReadOnly())
            return;
        const long from = positionOf(start);
        send(QsciScintillaBase::SCI_SETTARGETSTART, from);
        // A reversed range shrinks to an empty one at the start: 5 to 2 inserts at 5 and removes
        // nothing.
        send(QsciScintillaBase::SCI_SETTARGETEND, std::max(from, positionOf(end)));
        const QByteArray bytes = text.toUtf8();
        // The length is in bytes, not characters: a single Cyrillic letter passes 2.
        sci()->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, bytes.size(), bytes.constData());
    }

private:
    QsciScintilla* sci() const { return static_cast<QsciScintilla*>(widget()); }

    long send(unsigned int msg, unsigned long w = 0, long l = 0) const
    {
        return sci()->SendScintilla(msg, w, l);
    }

    // Scintilla positions are UTF-8 byte offsets; offsets out of range are clamped.
    long positionOf(int offset) const
    {
        // With a Cyrillic letter before "a", offset 1 becomes position 2, and offsetOf turns
        // position 2 back into 1.
        const QString all = sci()->text();
        return long(all.left(std::clamp(offset, 0, int(all.size()))).toUtf8().size());
    }

    int offsetOf(long position) const
    {
        const QByteArray bytes = sci()->text().toUtf8();
        return int(QString::fromUtf8(bytes.left(std::clamp<long>(position, 0, bytes.size()))).size());
    }
};

QAccessibleInterface* synEditFactory(const QString& className, QObject* object)
{
    // Other QsciScintilla widgets get null here, which lets Qt go on to other factories.
    if (className == QLatin1String("QsciScintilla") && object && object->isWidgetType()
        && qobject_cast<TSynEdit*>(object->parent()))
        return new TSynEditAccessible(static_cast<QsciScintilla*>(object));
    return nullptr;
}

} // namespace

void InstallSynEditAccessibility()
{
    // A static local is initialised once, so repeated calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(synEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quillmark
