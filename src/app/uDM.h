#pragma once

#include "app/TSettings.h"
#include "app/uDM_DBX.h"

#include <QString>
#include <QStringList>

namespace quillmark {

// The data module: lives from after sign-in to the end of the process, GUI thread.
class TDM : public TDM_DBX {
public:
    explicit TDM(TSettings& settings) : settings(settings) {}

    TSettings& settings;
    // The arguments of the last connect request, kept when it fails. The password is never
    // written anywhere.
    QString CurrentAlias;
    QString CurrentUser;
    QString CurrentPassword;
    // The table tree's names, sorted in the locale's order without regard to case.
    QStringList TableList;
};

} // namespace quillmark
