#pragma once

#include "dbf/UDateText.h"
#include "dbf/UFieldDefs.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <memory>
#include <string>

namespace quillmark::dbf {

class TCodePage;

// A record's bytes where they are read from: fewer than the fields span when the record is short.
struct TRecordBytes {
    TRecordBytes(const QByteArray& rec)
        : data(rec.constData())
        , size(int(rec.size()))
    {}
    TRecordBytes(const char* bytes, int count)
        : data(bytes)
        , size(count)
    {}
    const char* data;
    int size;
};

// The per-type codecs: a field's bytes in a record buffer as text in the user's formats, and back.
// Memo fields hold only their block number here; their data is the memo file's.
class TFieldCodec {
public:
    TFieldCodec();
    ~TFieldCodec();

    void takeUserFormats(); // the system locale's point, group separator, dates; the OEM page

    QString text(const TDbfField& f, TRecordBytes rec) const; // empty for no value; not memo
    bool isNull(const TDbfField& f, TRecordBytes rec) const;  // not memo
    // The value text() stands for, straight from the bytes: a number field without decimals as a
    // whole number, a date field as its date. False for other fields, no value, or other bytes.
    static bool wholeNumber(const TDbfField& f, TRecordBytes rec, qint64& value);
    static bool date(const TDbfField& f, TRecordBytes rec, QDate& value);
    QString dateFormat() const { return m_dates.written(); }
    const TCodePage& page() const { return *m_page; }
    QChar decimalPoint() const { return m_decimalPoint; }
    // A non-empty text into a field that is not a memo. Throws TDbfError when it does not fit the type.
    void setText(const TDbfField& f, const QString& text, QByteArray& rec) const;

    static void clear(const TDbfField& f, QByteArray& rec);
    static void storeRightAligned(const TDbfField& f, const QString& text, QByteArray& rec);
    static quint32 memoBlock(const TDbfField& f, TRecordBytes rec); // 0 for none
    // dBase 7 numbers autoincrement fields itself: numbers an empty one, keeps f's next value in step.
    static void numberAutoInc(TDbfField& f, QByteArray& rec);

private:
    std::shared_ptr<const TCodePage> m_page;
    QChar m_decimalPoint = QLatin1Char('.');
    QChar m_groupSeparator = QLatin1Char(',');
    TDateFormats m_dates;
};

} // namespace quillmark::dbf
