/*
 * Builds a preferences dialog with three tabs, loads it from the settings and writes it back when
 * OK is pressed. The constructor creates and connects the widgets and ends with FormShow, which
 * fills them. Check boxes, quote and key words then live in their widgets, while the two fonts
 * live in m_editFont and m_dataFont, because the font buttons hold no value. OKBtnClick is the
 * only caller of storeSettings, which gathers both kinds.
 */
#include "mainwindow/uPrefDlg.h"

#include "app/TPrompts.h"
#include "app/UFontRecord.h"
#include "query/TSynEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int RussianCharSet = 204;

// The caption arrives already translated, since this free function has no tr() of its own.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// Settings and prompts are kept as references, so both must outlive the dialog.
TfPrefDlg::TfPrefDlg(TSettings& settings, TPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("fPrefDlg"));
    setWindowTitle(tr("Preference"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Created without a parent: addTab below hands the page to the tab widget, which owns it from
    // then on. The other two pages work the same way.
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    {
        auto* l = new QVBoxLayout(tsGeneral);
        cbLoadTableTree = checkBox(tsGeneral, "cbLoadTableTree", tr("Load table tree on startup"));
        cbShowSysTbl = checkBox(tsGeneral, "cbShowSysTbl", tr("Show system tables"));
        cbReadOnly = checkBox(tsGeneral, "cbReadOnly", tr("Data tab is read only"));
        cbDelQuote = checkBox(tsGeneral, "cbDelQuote", tr("Delete quote from table names"));
        for (QCheckBox* c : {cbLoadTableTree, cbShowSysTbl, cbReadOnly, cbDelQuote})
            l->addWidget(c);
        auto* quote = new QHBoxLayout;
        // The left margin of 20 indents the quote row, so it reads as part of the check box above
        // it.
        quote->setContentsMargins(20, 0, 0, 0);
        auto* label = new QLabel(tr("Quote: "), tsGeneral);
        edQuote = new QLineEdit(tsGeneral);
        edQuote->setObjectName(QStringLiteral("edQuote"));
        edQuote->setFixedWidth(27);
        label->setBuddy(edQuote);
        quote->addWidget(label);
        quote->addWidget(edQuote);
        quote->addStretch(1);
        l->addLayout(quote);
        l->addStretch(1);
    }
    PageControl->addTab(tsGeneral, tr("General"));

    tsFont = new QWidget;
    tsFont->setObjectName(QStringLiteral("tsFont"));
    {
        auto* l = new QFormLayout(tsFont);
        btnEditFont = new QPushButton(tr("Select"), tsFont);
        btnEditFont->setObjectName(QStringLiteral("btnEditFont"));
        btnDataFont = new QPushButton(tr("Select"), tsFont);
        btnDataFont->setObjectName(QStringLiteral("btnDataFont"));
        // Push buttons in a QDialog are auto-default. Left that way, a focused font button would
        // take the Enter key from OK.
        for (QPushButton* b : {btnEditFont, btnDataFont})
            b->setAutoDefault(false);
        l->addRow(tr("Editor font:"), btnEditFont);
        l->addRow(tr("Data font:"), btnDataFont);
    }
    PageControl->addTab(tsFont, tr("Fonts"));

    tsKeyWords = new QWidget;
    tsKeyWords->setObjectName(QStringLiteral("tsKeyWords"));
    {
        auto* l = new QVBoxLayout(tsKeyWords);
        KeyMemo = new QPlainTextEdit(tsKeyWords);
        KeyMemo->setObjectName(QStringLiteral("KeyMemo"));
        KeyMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
        KeyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        KeyMemo->setFont(TSynEdit::defaultFont());
        l->addWidget(KeyMemo);
    }
    PageControl->addTab(tsKeyWords, tr("Key words"));

    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(bottom);
    setFixedSize(360, 300);

    // The clicked signal comes from the user and not from setChecked, so FormShow has to call the
    // slot itself.
    connect(cbDelQuote, &QCheckBox::clicked, this, &TfPrefDlg::cbDelQuoteClick);
    connect(btnEditFont, &QPushButton::clicked, this, &TfPrefDlg::btnEditFontClick);
    connect(btnDataFont, &QPushButton::clicked, this, &TfPrefDlg::btnDataFontClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfPrefDlg::OKBtnClick);
    // Escape and the close box reject as well, and rejecting writes nothing.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Must stay last, because it writes into the widgets created above.
    FormShow();
}

void TfPrefDlg::FormShow()
{
    PageControl->setCurrentIndex(0);
    cbLoadTableTree->setChecked(m_settings.read(settings::LoadTableTree));
    cbShowSysTbl->setChecked(m_settings.read(settings::ShowSystemTables));
    cbReadOnly->setChecked(m_settings.read(settings::ReadOnlyDataTab));
    cbDelQuote->setChecked(m_settings.read(settings::DeleteQuote));
    edQuote->setText(m_settings.read(settings::Quote));

    // The stored default, not the memo's font: that may be a fallback the machine draws with.
    TFontRecord memoFont;
    // Only the fallback for the editor font gets this character set; the data font falls back to
    // the dialog's own font.
    memoFont.CharSet = RussianCharSet;
    m_settings.loadFont(QString::fromLatin1(settings::EditorFont), m_editFont, memoFont);
    m_settings.loadFont(QString::fromLatin1(settings::DataFont), m_dataFont, fromQFont(font()));

    KeyMemo->setPlainText(m_settings.readKeyWords().join(QLatin1Char('\n')));
    // Brings the quote field in line with the check box just loaded.
    cbDelQuoteClick();
}

// Disabling the field keeps its text, and storeSettings writes that text either way, so the quote
// survives switching the option off and on.
void TfPrefDlg::cbDelQuoteClick()
{
    edQuote->setEnabled(cbDelQuote->isChecked());
}

// The font dialog edits a QFont copy, and the record changes only if the choice is accepted.
// Nothing reaches the settings before OK.
void TfPrefDlg::btnEditFontClick()
{
    QFont f = toQFont(m_editFont);
    if (m_prompts.chooseFont(this, f))
        m_editFont = fromQFont(f, m_editFont);
}

void TfPrefDlg::btnDataFontClick()
{
    QFont f = toQFont(m_dataFont);
    if (m_prompts.chooseFont(this, f))
        m_dataFont = fromQFont(f, m_dataFont);
}

void TfPrefDlg::OKBtnClick()
{
    // Stored before accept, so a caller that sees the dialog accepted can already read the new
    // values.
    storeSettings();
    accept();
}

void TfPrefDlg::storeSettings()
{
    m_settings.write(settings::LoadTableTree, cbLoadTableTree->isChecked());
    m_settings.write(settings::ShowSystemTables, cbShowSysTbl->isChecked());
    m_settings.write(settings::ReadOnlyDataTab, cbReadOnly->isChecked());
    m_settings.write(settings::DeleteQuote, cbDelQuote->isChecked());
    m_settings.write(settings::Quote, edQuote->text());
    m_settings.saveFont(QString::fromLatin1(settings::EditorFont), m_editFont);
    m_settings.saveFont(QString::fromLatin1(settings::DataFont), m_dataFont);
    // Memo lines: a final line break does not make another line.
    QStringList lines = KeyMemo->toPlainText().split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty string, which is dropped here. Only one is
    // removed: an extra blank line at the end stays as an empty entry.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    // Splitting an empty text gives one empty string, not an empty list. A memo holding a single
    // line break also ends up here, after the step above has cut its two empty strings to one.
    if (lines.size() == 1 && lines.constFirst().isEmpty())
        lines.clear();
    m_settings.writeKeyWords(lines);
}

} // namespace quillmark
