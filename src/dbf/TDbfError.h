#pragma once

#include <QString>

#include <stdexcept>

namespace quillmark::dbf {

// The one failure type of the DBF engine; callers outside it catch std::exception and show what().
class TDbfError : public std::runtime_error {
public:
    explicit TDbfError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The message for a text a field of that kind cannot take.
inline QString notValid(const QString& text, const char* what)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what);
}

} // namespace quillmark::dbf
