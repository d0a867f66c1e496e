#include "query/TSynEdit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QRect>

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// What a screen reader sees of the editor: Qt's accessibility interface of its text widget.
QAccessibleTextInterface* textInterface(TSynEdit& edit)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit.focusProxy());
    return iface ? iface->textInterface() : nullptr;
}

// Screen readers ask for the caret's box at the end of the text all the time.
TEST(SynEditAccessibleTest, AnswersEveryOffsetUpToTheEnd)
{
    TSynEdit edit;
    edit.resize(400, 200);
    edit.show();
    for (const QStringList& lines : {QStringList{"select 1"}, QStringList{"ab", "ё𝄞"}, QStringList{}}) {
        SCOPED_TRACE(lines.join(u'|').toStdString());
        edit.setLines(lines);
        QAccessibleTextInterface* text = textInterface(edit);
        ASSERT_NE(text, nullptr);
        const int count = text->characterCount();
        EXPECT_EQ(text->text(0, count).size(), count);
        for (int offset = 0; offset <= count; ++offset) {
            const QRect box = text->characterRect(offset);
            EXPECT_GE(box.width(), 0) << offset;
            EXPECT_GE(box.height(), 0) << offset;
        }
        text->setCursorPosition(count);
        EXPECT_EQ(text->cursorPosition(), count);
        text->characterRect(text->cursorPosition());
        text->characterRect(count + 1);
        text->characterRect(-1);
    }
}

} // namespace
} // namespace quillmark
