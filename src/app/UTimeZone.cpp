#include "app/UTimeZone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace quillmark {

// With TZ unset, glibc checks /etc/localtime again on every local-time conversion, and the
// drivers convert every timestamp value they hand over: a third of a PostgreSQL export's time.
// Naming the same file once keeps the zone the system has and drops the per-value lookups.
void PinProcessTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace quillmark
