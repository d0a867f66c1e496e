#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillmark {

// The parameter dialog, for adding and editing alike (GUI thread, one use per dialog).
class TfAddParam final : public QDialog {
    Q_OBJECT
public:
    explicit TfAddParam(QWidget* parent = nullptr);

    QLineEdit* edParam = nullptr;
    QComboBox* cbType = nullptr;   // the 36 type names, sorted ignoring case
    QLineEdit* edValue = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Selects the entry equal to the type ignoring case, none when there is no such entry.
    void selectType(const QString& type);
    // The selected entry, empty when none is selected.
    QString selectedType() const;
};

// The field type names sorted ignoring case, as the type list shows them.
QStringList SortedTypeNames();

} // namespace quillmark
