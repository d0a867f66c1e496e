/*
 * Keeps an alias's password in the desktop keychain or, sealed with libsodium's secretbox, in the
 * alias's section of the definitions file. Remembering tries the keychain first and seals as the
 * fallback; recalling looks at the file entry first and asks the keychain when that entry is
 * empty. Sealing and opening share one key file, which is created by sealing alone. The keychain
 * pointer may be null, so it is tested before use.
 */
#include "connections/TPasswordStore.h"

#include "base/TError.h"
#include "base/TIniFile.h"
#include "base/USafeFile.h"
#include "connections/TKeychain.h"
#include "db/UDbxRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace quillmark {

namespace {
const QString passwordKey = QString::fromUtf8(dbx::PasswordKey);
}

TPasswordStore::TPasswordStore(QString keyFile, TKeychain* keychain)
    : m_keyFile(std::move(keyFile)), m_keychain(keychain)
{
    // sodium_init gives 1 when the library is already running, so a second store is fine; a
    // negative value alone means failure.
    if (sodium_init() < 0)
        throw TError(QStringLiteral("The password protection library failed to start"));
}

QString TPasswordStore::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/quillmark/secret.key");
}

// Without create, failures give an empty array, which open turns into an empty password. With
// create, a file of the wrong length throws and is not replaced: a new key would make everything
// sealed with the old one unreadable.
QByteArray TPasswordStore::key(bool create) const
{
    QFile file(m_keyFile);
    if (OpenRegularFile(file)) {
        // One byte more than a key is asked for, so a file that is too long fails the size test
        // instead of passing as a cut-off key.
        const QByteArray k = file.read(crypto_secretbox_KEYBYTES + 1);
        if (k.size() == crypto_secretbox_KEYBYTES)
            return k;
        if (!create)
            return {};
        throw TError(QStringLiteral("The key file %1 is damaged").arg(m_keyFile));
    }
    if (!create)
        return {};
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(k.data()));
    // Created with 0600 from the start, never readable by others even for a moment.
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_EXCL makes the call fail when the name already exists, as with a key file that exists but
    // could not be opened above. An existing key is therefore not overwritten.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw TError(QStringLiteral("Unable to write to %1").arg(m_keyFile));
    const bool ok = ::write(fd, k.constData(), k.size()) == k.size();
    ::close(fd);
    if (!ok)
        throw TError(QStringLiteral("Unable to write to %1").arg(m_keyFile));
    return k;
}

QString TPasswordStore::seal(const QString& password) const
{
    const QByteArray k = key(true);
    const QByteArray clear = password.toUtf8();
    // The box holds nonce, tag and ciphertext in that order. An 8-byte password takes 24 + 16 + 8
    // = 48 bytes, which is 64 characters of base64 after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under the same key, so a random one is drawn for each sealing. It is
    // not secret and travels in front of the ciphertext because opening needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.constData()),
                          clear.size(), nonce,
                          reinterpret_cast<const unsigned char*>(k.constData()));
    return QString::fromLatin1(Prefix) + QString::fromLatin1(box.toBase64());
}

QString TPasswordStore::open(const QString& stored) const
{
    if (!stored.startsWith(QLatin1String(Prefix)))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(int(strlen(Prefix))).toLatin1());
    // Anything shorter cannot hold a nonce and a tag, and would make the sizes below negative.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    const QByteArray k = key(false);
    if (k.isEmpty())
        return {};
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // This size still includes the tag: a 48-byte box gives 24, which leaves 8 bytes of clear
    // text.
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray clear(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherSize, nonce,
                                   reinterpret_cast<const unsigned char*>(k.constData()))
        != 0)
        return {};
    return QString::fromUtf8(clear);
}

QString TPasswordStore::keychainKey(const TIniFile& definitions, const QString& alias)
{
    // The alias keeps its letter case here, so "Sales" and "SALES" have different keychain keys
    // although they name the same section.
    return QFileInfo(definitions.fileName()).absoluteFilePath() + u'[' + alias + u']';
}

QString TPasswordStore::recall(TIniFile& definitions, const QString& alias)
{
    const QString stored = definitions.readString(alias, passwordKey, {});
    if (!stored.isEmpty() && !stored.startsWith(QLatin1String(Prefix)))
        return stored;   // another tool's clear entry: read, and left to that tool
    if (!stored.isEmpty()) {
        const QString password = open(stored);
        // The file entry is deleted only after the keychain has accepted the password. An entry
        // that does not open gives an empty password and stays where it is.
        if (!password.isEmpty() && m_keychain
            && m_keychain->write(keychainKey(definitions, alias), password) == TKeychain::Result::Done) {
            try {
                definitions.deleteKey(alias, passwordKey);
            } catch (const TError&) {
                // The sealed entry stays beside the keychain's copy; the next read moves it again.
            }
        }
        return password;
    }
    QString password;
    // The result can be ignored, since read leaves the password empty unless it succeeds.
    if (m_keychain)
        m_keychain->read(keychainKey(definitions, alias), password);
    return password;
}

void TPasswordStore::remember(TIniFile& definitions, const QString& alias, const QString& password)
{
    if (m_keychain
        && m_keychain->write(keychainKey(definitions, alias), password) == TKeychain::Result::Done) {
        // Removes whatever the entry held, a clear password included, because recall would prefer
        // it to the keychain's copy.
        definitions.deleteKey(alias, passwordKey);
        return;
    }
    definitions.writeString(alias, passwordKey, seal(password));
}

void TPasswordStore::forget(TIniFile& definitions, const QString& alias)
{
    dropAlias(definitions, alias);
    definitions.deleteKey(alias, passwordKey);
}

void TPasswordStore::renameAlias(const TIniFile& definitions, const QString& from, const QString& to)
{
    // With equal names the write and the remove below would hit the same key and lose the
    // password.
    if (!m_keychain || from == to)
        return;
    QString password;
    if (m_keychain->read(keychainKey(definitions, from), password) != TKeychain::Result::Done
        || password.isEmpty())
        return;
    // Copy first, then remove: if the write is refused, the password is still there under the old
    // name.
    if (m_keychain->write(keychainKey(definitions, to), password) == TKeychain::Result::Done)
        m_keychain->remove(keychainKey(definitions, from));
}

void TPasswordStore::dropAlias(const TIniFile& definitions, const QString& alias)
{
    if (m_keychain)
        m_keychain->remove(keychainKey(definitions, alias));
}

} // namespace quillmark
