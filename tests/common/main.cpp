#include "app/TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No desktop keychain here: passwords take the sealed form (tests/integration/keychain has one).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmark-no-bus");
    quillmark::TApplication app(argc, argv);   // without prompts: errors reach the tests
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
