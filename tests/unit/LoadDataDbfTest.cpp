// Builds the DBF tables the load tests read.
#include "dbf/UTableEngine.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

namespace loadtest {

// LoadDataTest.cpp repeats this type and the declaration below without a shared header, so both
// must change together.
struct TLoadColumn {
    QString name;
    int dataType;
    int size;
};

void WriteDbfTable(const QString& path, const QList<TLoadColumn>& columns,
                   const QList<QStringList>& records)
{
    const QFileInfo info(path);
    quillmark::dbf::TTableEngine table;
    table.setTableName(info.fileName());
    table.setFilePath(info.absolutePath());
    for (const TLoadColumn& c : columns)
        table.fieldDefs().add(c.name, c.dataType, c.size);
    // The file's layout comes from fieldDefs, so all columns are added before this call.
    table.createTable();
    table.open();
    for (const QStringList& record : records) {
        table.append();
        // Values go by column position, not by name.
        for (int i = 0; i < record.size(); ++i)
            table.setFieldText(i, record[i]);
        table.post();
    }
    table.close();
}

} // namespace loadtest
