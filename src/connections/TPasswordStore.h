#pragma once

#include <QByteArray>
#include <QString>

namespace quillmark {

// Remembered passwords, sealed with a secret key that only the current user can read
// ($XDG_CONFIG_HOME/quillmark/secret.key, mode 0600, made on first use). The sealed form is
// "qmenc1:" + base64(nonce + ciphertext); anything else is taken as a clear password that another
// tool wrote.
class TPasswordStore {
public:
    static constexpr char Prefix[] = "qmenc1:";

    // The default key file, or another one (tests).
    explicit TPasswordStore(QString keyFile = defaultKeyFile());
    static QString defaultKeyFile();

    // Throws TError when the key cannot be made or read.
    QString seal(const QString& password) const;
    // The clear password; empty when the value is sealed with another key or damaged.
    QString open(const QString& stored) const;

private:
    QByteArray key(bool create) const;
    QString m_keyFile;
};

} // namespace quillmark
