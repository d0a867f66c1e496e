#pragma once

#include <QGuiApplication>

#include <utility>

namespace quillmark {

// The database-wait cursor, restored on every path out of the scope.
class TBusyCursor final {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { reset(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
    // Drops the cursor early, before an error box.
    void reset()
    {
        if (std::exchange(m_on, false))
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_on = true;
};

} // namespace quillmark
