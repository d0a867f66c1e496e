#pragma once

#include "dbf/TFieldCodec.h"
#include "dbf/UFieldDefs.h"
#include "dbf/UMemoFile.h"
#include "dbf/UTableFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillmark::dbf {

// A DBF table as a record-at-a-time dataset: what the export writes with and the load reads
// from. One object lives for one export or one load and is used by one thread.
class TTableEngine {
public:
    TTableEngine();
    ~TTableEngine();
    TTableEngine(const TTableEngine&) = delete;
    TTableEngine& operator=(const TTableEngine&) = delete;

    void setTableName(const QString& fileName) { m_tableName = fileName; } // with extension
    QString tableName() const { return m_tableName; }
    void setFilePath(const QString& folder) { m_folder = folder; }
    QString filePath() const { return m_folder; }
    QString fullPath() const;

    TFieldDefs& fieldDefs() { return m_defs; }
    const TFieldDefs& fieldDefs() const { return m_defs; }

    // The "Invalid Record Count," and "Invalid Record Size," boxes; the GUI shows them.
    void setMessageHandler(TDbfMessageHandler handler) { m_onMessage = std::move(handler); }

    void createTable();
    void open();
    void close();
    bool isOpen() const { return m_table.isOpen(); }

    void append();
    void post();
    void cancel();
    void first();
    void next();
    bool eof() const { return m_eof; }
    quint32 recordCount() const { return m_table.recordCount(); }
    quint8 version() const { return m_table.version(); }

    int fieldCount() const { return int(m_fieldList.size()); }
    QString fieldName(int index) const;
    int fieldType(int index) const;
    int fieldSize(int index) const;           // String fields: the length; others 0
    int findField(const QString& name) const; // -1 when there is none; letter case ignored

    QString fieldText(int index) const; // empty for no value
    // What fieldText stands for, without its text: see TFieldCodec::wholeNumber and date.
    bool fieldWholeNumber(int index, qint64& value) const;
    bool fieldDate(int index, QDate& value) const;
    QString dateFormat() const { return m_codec.dateFormat(); } // the one fieldText writes, once open
    bool fieldIsNull(int index) const;
    void setFieldText(int index, const QString& text); // in the user's formats; empty clears
    QByteArray fieldBytes(int index) const;            // memo, blob and picture data as stored
    void setFieldBytes(int index, const QByteArray& data);

private:
    friend class TRecordReader; // reads the records straight from the table file, many at a time

    struct TField {
        int desc; // index into the table file's descriptors
        QString name;
        int dataType;
    };
    enum class TState { Inactive, Browse, Insert };

    const TDbfField& descOf(int index) const
    {
        if (index < 0 || size_t(index) >= m_fieldList.size())
            outOfBounds(index);
        return m_table.fields()[size_t(m_fieldList[size_t(index)].desc)];
    }
    [[noreturn]] static void outOfBounds(int index);
    void seekLive(quint32 from);

    QString m_tableName;
    QString m_folder;
    TFieldDefs m_defs;
    TDbfMessageHandler m_onMessage;
    TTableFile m_table{QString()};
    TMemoFile m_memo;
    std::vector<TField> m_fieldList;
    QByteArray m_rec;
    TState m_state = TState::Inactive;
    quint32 m_current = 0;
    bool m_eof = true;

    TFieldCodec m_codec; // the user's formats, taken once at open
};

} // namespace quillmark::dbf
