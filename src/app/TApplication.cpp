/*
 * Wraps event delivery: a std::exception from a handler becomes an error box, and notify then
 * returns false, as for an event nobody handled.
 */
#include "app/TApplication.h"

#include "app/TPrompts.h"
#include "base/TError.h"

namespace quillmark {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (!m_prompts)
            throw;
        m_prompts->defaultError(errorText(e));
    }
    return false;
}

} // namespace quillmark
