/*
 * Runs the find and replace dialog and the search that follows it. The remembered search is loaded
 * into the controls, clicks are folded into the dialog's option flags, and on acceptance flags and
 * texts are written back before the editor searches with them. ExecuteSearch can also run alone on
 * a remembered search, and it hands the editor a handler that asks the user about replacements.
 */
#include "query/uFind.h"

#include "app/TPrompts.h"
#include "query/TSynEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillmark {
namespace {

// The flags that have a control in the dialog. soReplace and soReplaceAll are left out, so
// readControls must not touch them.
constexpr TSearchOptions dialogControlled = soMatchCase | soWholeWord | soBackwards | soPrompt;

// Returns the widget it has named, so that creating, naming and storing fit in one expression.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

bool runDialog(bool replaceMode, TSynEdit& editor, TRememberedSearch& search, TPrompts& prompts,
               QWidget* parent)
{
    // Until a search has been confirmed, the options start from prompting alone, whatever the
    // record holds.
    if (search.NoSearchYet)
        search.Options = soPrompt;
    TfFind dialog(replaceMode, parent ? parent : editor.window());
    dialog.setSearch(search);
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return false;
    // The store must come first, because ExecuteSearch reads the texts and options from search.
    // The result tells that the dialog was confirmed, not that anything was found.
    dialog.storeSearch(search);
    ExecuteSearch(editor, search, prompts);
    return true;
}

} // namespace

TfFind::TfFind(bool replaceMode, QWidget* parent)
    : QDialog(parent)
    , m_replaceMode(replaceMode)
{
    setObjectName(QStringLiteral("TfFind"));
    setWindowTitle(replaceMode ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setFixedSize(282, 174);

    lbFind = named(new QLabel(QStringLiteral("Text to find:"), this), "lbFind");
    edFind = named(new QLineEdit(this), "edFind");
    lbRepl = named(new QLabel(QStringLiteral("Replace with:"), this), "lbRepl");
    edRepl = named(new QLineEdit(this), "edRepl");
    lbFind->setBuddy(edFind);
    lbRepl->setBuddy(edRepl);

    gbOptions = named(new QGroupBox(QStringLiteral(" Options: "), this), "gbOptions");
    cbCase = named(new QCheckBox(QStringLiteral("Case censitive"), gbOptions), "cbCase");
    cbWholeWords = named(new QCheckBox(QStringLiteral("Whole words inly"), gbOptions),
                         "cbWholeWords");
    cbPromt = named(new QCheckBox(QStringLiteral("Promt on replace"), gbOptions), "cbPromt");
    auto* optionsLayout = new QVBoxLayout(gbOptions);
    optionsLayout->addWidget(cbCase);
    optionsLayout->addWidget(cbWholeWords);
    optionsLayout->addWidget(cbPromt);

    rgDirect = named(new QGroupBox(QStringLiteral(" Direction: "), this), "rgDirect");
    rbForward = named(new QRadioButton(QStringLiteral("Forward"), rgDirect), "rbForward");
    rbBackward = named(new QRadioButton(QStringLiteral("Backward"), rgDirect), "rbBackward");
    m_direction = new QButtonGroup(this);
    m_direction->addButton(rbForward, 0);
    m_direction->addButton(rbBackward, 1);
    auto* directionLayout = new QVBoxLayout(rgDirect);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    directionLayout->addStretch();

    btnReplaceAll = named(new QPushButton(QStringLiteral("Replace all"), this), "btnReplaceAll");
    btnOk = named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key; with
    // this off, Enter goes to Ok even when the focus is on one of these two.
    btnReplaceAll->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOk->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lbFind, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(lbRepl, 1, 0);
    grid->addWidget(edRepl, 1, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbOptions);
    groups->addWidget(rgDirect);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReplaceAll);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // Find mode only hides the replace controls. They still exist, so setSearch and storeSearch
    // handle both modes alike, and the replacement text and prompt setting survive a plain find.
    for (QWidget* w : {static_cast<QWidget*>(lbRepl), static_cast<QWidget*>(edRepl),
                       static_cast<QWidget*>(cbPromt), static_cast<QWidget*>(btnReplaceAll)})
        w->setVisible(replaceMode);

    // clicked fires on user action, not on setChecked. With toggled, the first change made by
    // setSearch would run readControls while the other boxes still hold old states, and flags such
    // as soMatchCase would be lost.
    for (QCheckBox* box : {cbCase, cbWholeWords, cbPromt})
        connect(box, &QCheckBox::clicked, this, &TfFind::readControls);
    connect(m_direction, &QButtonGroup::idClicked, this, &TfFind::readControls);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TfFind::btnReplaceAllClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfFind::setSearch(const TRememberedSearch& search)
{
    edFind->setText(search.FindText);
    edRepl->setText(search.ReplaceText);
    // A remembered replace or replace all must not carry over into a plain find, so the mode of
    // this dialog alone decides about soReplace.
    m_options = search.Options & ~TSearchOptions(soReplace | soReplaceAll);
    if (m_replaceMode)
        m_options |= soReplace;
    (m_options.testFlag(soBackwards) ? rbBackward : rbForward)->setChecked(true);
    cbCase->setChecked(m_options.testFlag(soMatchCase));
    cbWholeWords->setChecked(m_options.testFlag(soWholeWord));
    cbPromt->setChecked(m_options.testFlag(soPrompt));
}

void TfFind::readControls()
{
    // Clears the controlled flags and sets them again from the widgets. With soWholeWord and
    // soReplace set (0x0A), the mask leaves 0x08; if only the case box is now checked, the result
    // is 0x09.
    m_options &= ~dialogControlled;
    m_options.setFlag(soMatchCase, cbCase->isChecked());
    m_options.setFlag(soWholeWord, cbWholeWords->isChecked());
    m_options.setFlag(soBackwards, rbBackward->isChecked());
    m_options.setFlag(soPrompt, cbPromt->isChecked());
}

void TfFind::btnReplaceAllClick()
{
    // The flag has to be in place before accept ends the dialog, since storeSearch copies
    // m_options afterwards. soPrompt stays as the box shows it.
    m_options |= soReplaceAll;
    accept();
}

void TfFind::storeSearch(TRememberedSearch& search) const
{
    search.Options = m_options;
    search.FindText = edFind->text();
    search.ReplaceText = edRepl->text();
    // From now on runDialog keeps the stored options instead of resetting them.
    search.NoSearchYet = false;
}

bool ExecuteFind(TSynEdit& editor, TRememberedSearch& search, TPrompts& prompts, QWidget* parent)
{
    return runDialog(false, editor, search, prompts, parent);
}

bool ExecuteReplace(TSynEdit& editor, TRememberedSearch& search, TPrompts& prompts,
                    QWidget* parent)
{
    return runDialog(true, editor, search, prompts, parent);
}

// Moves the caret to the edge of the selection that lies in the search direction: with 5 to 8
// selected, a forward search starts at 8 and a backward one at 5.
void ExecuteSearch(TSynEdit& editor, const TRememberedSearch& search, TPrompts& prompts)
{
    // A found text, still selected, is thereby never found again.
    if (search.Options.testFlag(soBackwards))
        editor.setSelStart(editor.selStart());
    else
        editor.setSelStart(editor.selEnd());
    // Nothing here removes the handler afterwards, so prompts must live for as long as the editor
    // may call it.
    editor.setOnReplaceText(ReplacePrompt(prompts));
    if (editor.searchReplace(search.FindText, search.ReplaceText, search.Options) == 0)
        prompts.message(QStringLiteral("Search string '") + search.FindText
                            + QStringLiteral("' not found."),
                        QStringLiteral("Information!"), QMessageBox::Information, QMessageBox::Ok);
}

TReplaceTextHandler ReplacePrompt(TPrompts& prompts)
{
    // Holds prompts by reference and does not own it.
    return [&prompts](const QString& searchText) {
        const int answer = prompts.choice(
            QStringLiteral("Replace this occurrence of '") + searchText + QStringLiteral("'?"),
            QStringLiteral("Confirm"), QMessageBox::Question,
            {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel"),
             QStringLiteral("&All")},
            2);
        // The answer is the button's place in the list above, so the cases must change along with
        // the order of the captions.
        switch (answer) {
        case 0: return raReplace;
        case 1: return raSkip;
        case 3: return raReplaceAll;
        // Covers Cancel, which is 2, and any other value, so an unexpected answer replaces
        // nothing.
        default: return raCancel;
        }
    };
}

} // namespace quillmark
