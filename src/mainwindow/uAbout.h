#pragma once

#include <QDialog>

namespace quillmark {

// The About box: created for one showing, fixed size. GUI thread.
class TfAbout final : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr);
};

} // namespace quillmark
