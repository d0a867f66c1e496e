#pragma once

#include <QApplication>

namespace quillmark {

class TPrompts;

// The application's general error handler: an error that no command catches ends the event
// it came from and shows the default error box, instead of leaving through the event loop.
class TApplication final : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // The box goes through these prompts once set; until then an error passes on as it came.
    void setPrompts(TPrompts* prompts) { m_prompts = prompts; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TPrompts* m_prompts = nullptr;
};

} // namespace quillmark
