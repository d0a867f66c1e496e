/*
 * Builds a small dialog wholly in its constructor: an icon beside a bold title and a text, above
 * an OK button that accepts the dialog.
 */
#include "mainwindow/uAbout.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillmark {

TfAbout::TfAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(tr("About"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("Quillmark v2.1 DBX"), this);
    title->setObjectName(QStringLiteral("ProductName"));
    // Starts from the label's own font, so the title keeps the style's family and grows with it: 9
    // points become 13.
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    // qVersion gives the Qt library loaded at run time, which may be newer than the one compiled
    // against.
    auto* text = new QLabel(tr("An interactive query tool for relational databases.\n\n"
                               "Built with Qt %1 and QScintilla.")
                                .arg(QString::fromLatin1(qVersion())),
                            this);
    text->setObjectName(QStringLiteral("Comments"));
    text->setWordWrap(true);

    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(text);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(right, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The dialog takes its size from the layout and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A wrapping label can settle for a narrow, tall shape; this width keeps the fixed dialog wide
    // enough to read.
    text->setMinimumWidth(280);
}

} // namespace quillmark
