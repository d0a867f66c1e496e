#pragma once

#include <QString>
#include <stdexcept>

namespace quillmark {

// The one error type that carries a message to the box that shows it.
class TError : public std::runtime_error {
public:
    explicit TError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Text of any exception for an error box; std::exception covers the DBF engine's errors.
inline QString errorText(const std::exception& e)
{
    if (auto* err = dynamic_cast<const TError*>(&e))
        return err->message();
    return QString::fromUtf8(e.what());
}

} // namespace quillmark
