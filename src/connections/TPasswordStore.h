#pragma once

#include <QByteArray>
#include <QString>

namespace quillmark {

class TIniFile;
class TKeychain;

// Remembered passwords of aliases. With a keychain that answers they live there, under the key
// "<connection definitions file's full path>[<alias>]", and the alias's "Password" entry is removed.
// Without one they are sealed into that entry with a secret key that only the current user can read
// ($XDG_CONFIG_HOME/quillmark/secret.key, mode 0600, made on first use). The sealed form is
// "qmenc1:" + base64(nonce + ciphertext); anything else is taken as a clear password that another
// tool wrote, and is read as it stands.
class TPasswordStore {
public:
    static constexpr char Prefix[] = "qmenc1:";

    // The default key file, or another one (tests); no keychain: the sealed form only.
    explicit TPasswordStore(QString keyFile = defaultKeyFile(), TKeychain* keychain = nullptr);
    static QString defaultKeyFile();

    // The alias's remembered password, empty when none. A sealed one moves into the keychain.
    QString recall(TIniFile& definitions, const QString& alias);
    // Throws TError when the definitions file or the key file cannot be written.
    void remember(TIniFile& definitions, const QString& alias, const QString& password);
    void forget(TIniFile& definitions, const QString& alias);
    // The keychain's part of renaming and deleting an alias; the section is the caller's.
    void renameAlias(const TIniFile& definitions, const QString& from, const QString& to);
    void dropAlias(const TIniFile& definitions, const QString& alias);

    static QString keychainKey(const TIniFile& definitions, const QString& alias);

    // Throws TError when the key cannot be made or read.
    QString seal(const QString& password) const;
    // The clear password; empty when the value is sealed with another key or damaged.
    QString open(const QString& stored) const;

private:
    QByteArray key(bool create) const;
    QString m_keyFile;
    TKeychain* m_keychain;
};

} // namespace quillmark
