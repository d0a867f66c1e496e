#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <vector>

class QSqlQuery;

namespace quillmark {

// Rows as the bytes of their values' text forms, for the exports: one buffer per packet
// instead of a QVariant per value.
class TTextPacket {
public:
    // Text is UTF-8; Bytes a blob as stored; Boolean "True" or "False" of a Boolean value.
    enum TKind : quint8 { Null, Text, Bytes, Boolean };

    struct TValue {
        const char* data;
        int size;
        TKind kind;
        bool isNull() const { return kind == Null; }
        QByteArray bytes() const { return QByteArray::fromRawData(data, size); }
    };

    explicit TTextPacket(int columns = 0)
        : m_columns(columns)
    {}
    int columns() const { return m_columns; }
    int rows() const { return m_columns > 0 ? int(m_kinds.size()) / m_columns : 0; }
    bool isEmpty() const { return m_kinds.empty(); }
    TValue value(int row, int column) const
    {
        const size_t i = size_t(row) * size_t(m_columns) + size_t(column);
        const int from = i == 0 ? 0 : m_ends[i - 1];
        return {m_bytes.constData() + from, m_ends[i] - from, TKind(m_kinds[i])};
    }

    void appendNull() { push(Null); }
    void append(const char* data, qsizetype size, TKind kind = Text)
    {
        m_bytes.append(data, size);
        push(kind);
    }
    void append(const QByteArray& bytes, TKind kind = Text) { append(bytes.constData(), bytes.size(), kind); }
    // Room for the caller to write size bytes straight into; then push(kind).
    char* grow(qsizetype size)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + size);
        return m_bytes.data() + at;
    }
    void shrinkBy(qsizetype size) { m_bytes.chop(size); }
    void push(TKind kind)
    {
        m_ends.push_back(int(m_bytes.size()));
        m_kinds.push_back(kind);
    }
    void reserve(qsizetype bytes, int values)
    {
        m_bytes.reserve(bytes);
        m_ends.reserve(size_t(values));
        m_kinds.reserve(size_t(values));
    }

private:
    int m_columns;
    QByteArray m_bytes;
    std::vector<int> m_ends;
    std::vector<quint8> m_kinds;
};

// The rows of one open result, read the driver's way. The generic reader goes through Qt's
// values; the per-driver ones read the driver's own text where it already is the value's text.
class TResultReader {
public:
    virtual ~TResultReader() = default;
    virtual QSqlRecord record() const = 0;
    // The next row; false at the end or when a row failed to come (error() then says why).
    virtual bool next() = 0;
    virtual QString error() const = 0;
    virtual bool isNull(int column) = 0;
    virtual QVariant value(int column) = 0; // as the grid and the Data page take it
    // The text form of the current row's value, exactly FieldText() of value().
    virtual void appendText(int column, TTextPacket& out);
    // Ends a result not read to its end, without reading the rest where the server allows.
    virtual void abandon() {}
    // Reads the driver's own text rather than Qt's values.
    virtual bool driverText() const { return true; }
};

// The text form through Qt's value, for the types a reader keeps on the generic way.
void AppendValueText(const QVariant& value, TTextPacket& out);

// Qt's own reading: every value through QSqlQuery.
class TQtReader : public TResultReader {
public:
    explicit TQtReader(QSqlQuery& query)
        : m_query(query)
    {}
    QSqlRecord record() const override;
    bool next() override;
    QString error() const override;
    bool isNull(int column) override;
    QVariant value(int column) override;
    bool driverText() const override { return false; }

protected:
    QSqlQuery& m_query;
};

// True when the text has no invalid UTF-8 sequence (so that Qt's conversion keeps every byte).
bool IsValidUtf8(const char* data, qsizetype size);

} // namespace quillmark

namespace quillmark {

// ISO texts as drivers send them, written the way FieldText() writes the values Qt makes of them:
// "yyyy-MM-dd", "hh:mm:ss" and ".zzz" when there are milliseconds. Each returns false, writing
// nothing, for any other text (more than three decimals, years beyond four digits, an era, an
// offset not allowed): the caller then takes the careful way.
bool AppendIsoDate(const char* p, qsizetype n, TTextPacket& out);
bool AppendIsoTime(const char* p, qsizetype n, TTextPacket& out);
// zone: the offset the text may end with ("+00"), nullptr for none.
bool AppendIsoTimestamp(const char* p, qsizetype n, const char* zone, TTextPacket& out);
// The same texts as the values Qt makes of them; false, leaving the value alone, for any other.
bool ParseIsoDate(const char* p, qsizetype n, QDate& date);
bool ParseIsoTime(const char* p, qsizetype n, QTime& time);

} // namespace quillmark
