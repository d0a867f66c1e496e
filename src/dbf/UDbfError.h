#pragma once

#include <QString>

#include <stdexcept>

namespace quillmark {

// The one failure type of the DBF engine; callers outside it catch std::exception and show what().
class TDbfError : public std::runtime_error
{
public:
    explicit TDbfError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace quillmark
