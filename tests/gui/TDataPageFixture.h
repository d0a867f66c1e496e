#pragma once

#include "TMainWindowFixture.h"

#include "data/TClientDataSet.h"
#include "export/uParamQResult.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

// The main window on the fixture's shop file with the Data page shown, and helpers to look at
// the file and the files the page writes.
class TDataPageFixture : public TMainWindowFixture {
protected:
    // The window with its tree loaded, the node selected and the Data page shown.
    quillmark::TfMain& showData(const QString& table = "customers")
    {
        quillmark::TfMain& w = openWindow();
        w.TreeView->LoadTables(QString(), true);
        select(table);
        w.PageControl->setCurrentIndex(1);
        QApplication::processEvents();
        return w;
    }
    void select(const QString& text)
    {
        const auto found = window->TreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        window->TreeView->setCurrentItem(found.first());
        QApplication::processEvents();
    }
    QString fileText(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList tableRows(const QString& sql)
    {
        QStringList rows;
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "peek");
        c.setDatabaseName(defs.path("shop.db"));
        c.open();
        {
            QSqlQuery q(c);
            q.exec(sql);
            while (q.next())
                rows << q.value(0).toString();
        }
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase("peek");
        return rows;
    }
    // The format dialog answered with WIN or DOS.
    void answerFormat(bool dos)
    {
        prompts.answerDialog([dos](QDialog& d) {
            auto& f = static_cast<quillmark::TfParamQResult&>(d);
            EXPECT_TRUE(f.rbWin->isChecked()) << "WIN is selected at opening";
            (dos ? f.rbDos : f.rbWin)->setChecked(true);
            return int(QDialog::Accepted);
        });
    }
    quillmark::TClientDataSet& rows() { return *window->PageData->clData; }

    // Runs statements on the file through a connection of the test's own ("another user").
    void exec(const QStringList& statements)
    {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "other");
            c.setDatabaseName(defs.path("shop.db"));
            c.open();
            QSqlQuery q(c);
            for (const QString& sql : statements)
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        QSqlDatabase::removeDatabase("other");
    }
    // The sign-in dialog answered with the fixture's alias.
    void answerLogin()
    {
        prompts.answerDialog([](QDialog& d) {
            d.findChild<QComboBox*>("AliasEdit")->setCurrentText("Shop");
            d.findChild<QPushButton*>("btnOK")->click();
            return d.result();
        });
    }
    QString selectedText() const
    {
        const QTreeWidgetItem* node = window->TreeView->currentItem();
        return node ? node->text(0) : QString();
    }
    // The message boxes asked, in order.
    std::vector<quillmark::TScriptedPrompts::Asked> boxes() const
    {
        std::vector<quillmark::TScriptedPrompts::Asked> out;
        for (const auto& a : prompts.asked)
            if (a.kind == quillmark::TScriptedPrompts::Kind::Message)
                out.push_back(a);
        return out;
    }
};

