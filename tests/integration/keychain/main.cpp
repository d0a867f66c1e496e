#include <QApplication>
#include <gtest/gtest.h>

// Points the process at the test keychain its group asks for, before anything opens the session
// bus: libsecret keeps the first connection it makes.
int main(int argc, char** argv)
{
    const QByteArray kind = qgetenv("QM_KEYCHAIN");
    const QByteArray bus = kind == "Locked"    ? qgetenv("QM_KEYCHAIN_LOCKED_BUS")
                           : kind == "Stalled" ? qgetenv("QM_KEYCHAIN_STALLED_BUS")
                                               : qgetenv("QM_KEYCHAIN_BUS");
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (!qEnvironmentVariableIsEmpty("QM_KEYCHAIN_HOME"))
        qputenv("HOME", qgetenv("QM_KEYCHAIN_HOME"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
