/*
 * Checks the grid of query parameters, the dialog that adds or edits a row, and the step that puts
 * the rows onto a query's parameters. The page works on an editor, from which it reads the SQL to
 * analyse and whose modified flag it sets when parameters change. Most results are compared as
 * lines of the form name:type=value. Dialog answers are queued before the button or signal that
 * opens the dialog, and the last test calls ApplyParameterRows directly without a page.
 */
#include "TScriptedPrompts.h"
#include "query/TParamPage.h"
#include "query/TSynEdit.h"
#include "query/uAddParam.h"
#include "schema/UFieldTypes.h"

#include "QtPrint.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark {

// GoogleTest finds this by argument-dependent lookup, so it stands in the quillmark namespace and
// not in the unnamed one below. A row prints as {a|Integer|1}.
inline void PrintTo(const TParamRow& r, std::ostream* os)
{
    *os << '{' << r.Name.toStdString() << '|' << r.Type.toStdString() << '|'
        << r.Value.toStdString() << '}';
}

namespace {

class ParamPageTest : public ::testing::Test {
protected:
    // Answers the next parameter dialog: fills it, then Ok.
    void answerParamDialog(std::function<void(TfAddParam&)> fill)
    {
        // The callback is captured by value because it runs later, when the dialog opens and this
        // call has already returned.
        prompts.answerDialog([fill](QDialog& d) {
            // The reference cast throws if a different dialog comes up, so a wrong dialog cannot
            // pass unnoticed.
            fill(dynamic_cast<TfAddParam&>(d));
            return int(QDialog::Accepted);
        });
    }

    TScriptedPrompts prompts;
    TSynEdit editor;
    // Declared last because it is built from the editor and prompts, which must exist before it
    // and outlive it.
    TParamPage page{editor, prompts};
};

// The grid keeps one blank row when there are no parameters, so a row count of 1 can mean none or
// one, and hasParameters tells them apart. The first real parameter takes over the blank row, both
// at the start and after clearing.
TEST_F(ParamPageTest, EmptyGridHasOneBlankDisabledRow)
{
    EXPECT_FALSE(page.hasParameters());
    EXPECT_EQ(page.ParamGrid->rowCount(), 1);
    EXPECT_FALSE(page.ParamGrid->isEnabled());
    EXPECT_FALSE(page.btnEdit->isEnabled());
    EXPECT_FALSE(page.btnDel->isEnabled());
    EXPECT_TRUE(page.parameterLines().isEmpty());

    page.AddParameterRow("a", "Integer", "1");
    page.AddParameterRow("b", "String", "");
    page.btnClearParam->click();
    EXPECT_EQ(page.ParamGrid->rowCount(), 1);
    EXPECT_FALSE(page.ParamGrid->isEnabled());
    EXPECT_EQ(page.ParamGrid->item(0, 0)->text(), QString());

    page.AddParameterRow("c", "Date", "x");
    EXPECT_EQ(page.ParamGrid->rowCount(), 1);
    EXPECT_TRUE(page.btnDel->isEnabled());
    EXPECT_EQ(page.parameterLines(), QStringList({"c:Date=x"}));
}

TEST_F(ParamPageTest, DeletingTheMiddleRowKeepsTheOthersWhole)
{
    page.AddParameterRow("a", "Integer", "1");
    page.AddParameterRow("b", "String", "two");
    page.AddParameterRow("c", "Date", "2024-01-02");
    page.ParamGrid->setCurrentCell(1, 2);
    // Clears what the added rows may have set, so the flag checked at the end comes from the
    // deletion.
    editor.setModified(false);
    page.btnDel->click();
    EXPECT_EQ(page.parameterRows(),
              QList<TParamRow>({{"a", "Integer", "1"}, {"c", "Date", "2024-01-02"}}));
    EXPECT_TRUE(editor.isModified());
}

// Columns are name, type and value, in that order. Names and types change through the dialog, not
// in the cell.
TEST_F(ParamPageTest, OnlyValueCellsAreEditable)
{
    page.AddParameterRow("a", "Integer", "1");
    EXPECT_FALSE(page.ParamGrid->item(0, 0)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
    EXPECT_FALSE(page.ParamGrid->item(0, 1)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
    EXPECT_TRUE(page.ParamGrid->item(0, 2)->flags() & Qt::ItemIsEditable);
}

TEST_F(ParamPageTest, ValueStillBeingTypedIsKept)
{
    page.show();
    page.AddParameterRow("a", "Integer", "1");
    page.ParamGrid->setCurrentCell(0, 2);
    page.ParamGrid->editItem(page.ParamGrid->item(0, 2));
    auto* cellEditor = page.ParamGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    // The text is put in the open cell editor and never committed to the item, so parameterLines
    // has to pick it up from there.
    cellEditor->setText("42");
    EXPECT_EQ(page.parameterLines(), QStringList({"a:Integer=42"}));
}

// :A matches the existing row a regardless of case, :b and :B count as one new name, and :c is
// ignored because it stands in a comment. The new row starts with type Unknown and no value.
TEST_F(ParamPageTest, AnalyseAddsOnlyNamesWithoutRowOnce)
{
    editor.setLines({"select * from t where a = :A and b = :b -- :c", "and :b = :B"});
    page.AddParameterRow("a", "Integer", "1");
    editor.setModified(false);
    page.btnAnalyze->click();
    EXPECT_EQ(page.parameterLines(), QStringList({"a:Integer=1", "b:Unknown="}));
    EXPECT_TRUE(editor.isModified());
}

TEST_F(ParamPageTest, AnalyseWithoutParametersChangesNothing)
{
    editor.setLines({"select 1"});
    editor.setModified(false);
    page.btnAnalyze->click();
    EXPECT_FALSE(page.hasParameters());
    EXPECT_FALSE(editor.isModified());
}

// The order ignores case: DateTime comes before DBaseOle, while a plain character comparison would
// put DBaseOle first.
TEST_F(ParamPageTest, DialogListsTypesSortedWithAdtSelected)
{
    const QStringList expected = QString(
        "ADT Array AutoInc BCD Blob Boolean Bytes Currency Cursor DataSet Date DateTime DBaseOle "
        "FixedChar Float FmtMemo Graphic Guid IDispatch Integer Interface Largeint Memo OraBlob "
        "OraClob ParadoxOle Reference Smallint String Time TypedBinary Unknown VarBytes Variant "
        "WideString Word").split(' ');
    TfAddParam dialog;
    QStringList shown;
    for (int i = 0; i < dialog.cbType->count(); ++i)
        shown.append(dialog.cbType->itemText(i));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.cbType->currentText(), QStringLiteral("ADT"));
    EXPECT_FALSE(dialog.cbType->isEditable());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Parameter"));
}

// Accepting the dialog with an empty name adds nothing. In the second round the type is found in
// spite of its lower case, and the blanks around the value are kept.
TEST_F(ParamPageTest, AddNeedsAName)
{
    answerParamDialog([](TfAddParam& d) { d.edValue->setText("v"); });
    page.btnAdd->click();
    EXPECT_FALSE(page.hasParameters());

    answerParamDialog([](TfAddParam& d) {
        d.edParam->setText("p");
        d.selectType("integer");
        d.edValue->setText(" v ");
    });
    page.btnAdd->click();
    EXPECT_EQ(page.parameterLines(), QStringList({"p:Integer= v "}));
}

TEST_F(ParamPageTest, EditingARowWithAnUnlistedTypeLeavesTheTypeEmpty)
{
    page.AddParameterRow("a", "Integer", "1");
    page.AddParameterRow("b", "NoSuchType", "2");
    page.ParamGrid->setCurrentCell(1, 2);
    // A marker that differs from the expected empty string, proving that the dialog was opened and
    // read.
    QString shownType = "untouched";
    answerParamDialog([&shownType](TfAddParam& d) {
        shownType = d.selectedType();
        d.edParam->setText("");
    });
    // Emits the grid's signal directly in place of a mouse double-click. Unlike adding, editing
    // accepts an empty name, so the row becomes ":=2" with its value intact.
    page.ParamGrid->cellDoubleClicked(1, 2);
    EXPECT_EQ(shownType, QString());
    EXPECT_EQ(page.parameterLines(), QStringList({"a:Integer=1", ":=2"}));
}

// Names match regardless of case and the first matching row wins, so both A and a get Integer "1"
// and not the later String "x". A parameter without a row, such as c, takes type and value from
// the previous execution, and d, found in neither, keeps an invalid value.
TEST(ApplyParameterRowsTest, RowsByNameElseThePreviousExecution)
{
    const int integer = FieldTypeByName("Integer");
    const int date = FieldTypeByName("Date");
    QList<TParam> params{{"A", 0, {}}, {"b", 0, {}}, {"a", 0, {}}, {"c", 0, {}}, {"d", 0, {}},
                         {"Parameter", 0, {}}};
    const QList<TParamRow> rows{{"a", "Integer", "1"}, {"b", "date", QString()}, {"a", "String", "x"},
                                {"Parameter", "Date", "2024-01-02"}};
    // The entry for a must lose to its row, while C serves the parameter c, which has no row.
    const QList<TParam> previous{{"C", date, QStringLiteral("old")}, {"a", date, 7}};
    ApplyParameterRows(params, rows, previous);

    EXPECT_EQ(params[0].DataType, integer);
    EXPECT_EQ(params[0].Value, QVariant(QStringLiteral("1")));
    EXPECT_EQ(params[2].Value, QVariant(QStringLiteral("1")));
    EXPECT_EQ(params[1].DataType, 0);   // type names match exactly
    // The row's value is a null string, yet the parameter must receive one that is not null.
    EXPECT_FALSE(params[1].Value.toString().isNull());
    EXPECT_EQ(params[3].DataType, date);
    EXPECT_EQ(params[3].Value, QVariant(QStringLiteral("old")));
    EXPECT_FALSE(params[4].Value.isValid());
    EXPECT_EQ(params[5].DataType, date);
}

} // namespace
} // namespace quillmark
