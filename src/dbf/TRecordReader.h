#pragma once

#include "dbf/UFieldDefs.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace quillmark::dbf {

class TTableEngine;

// A table's live records read front to back in one pass, many records per read from the file:
// how each wanted field is read is settled once, when the reader is made, and each value is the
// one the engine's fieldText, fieldWholeNumber or fieldDate gives for it. Lives while its table
// stays open; used by the table's thread.
class TRecordReader {
public:
    enum class TTake : quint8 { Text, WholeNumber, Date };
    struct TWanted {
        int index;  // the engine's field index
        TTake take; // WholeNumber for an N field without decimals, Date for a D field; else text
    };
    struct TValue {
        TTake kind = TTake::Text; // Text also where the bytes hold no number or date
        qint64 number = 0;        // kind WholeNumber
        QDate date;               // kind Date
        QString text;             // kind Text; empty for no value
    };

    // From the first record. Throws TDbfError for an index that is no field or a closed table.
    TRecordReader(TTableEngine& table, const std::vector<TWanted>& fields);
    ~TRecordReader();
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    bool next(); // the next live record's values; false after the last
    const TValue& value(int i) const { return m_values[size_t(i)]; } // in the order wanted

private:
    enum TOp : quint8 { WholeNumber, Date, Chars, Number, Logical, Memo, Codec, OpCount };
    struct TStep {
        TOp op;
        TTake take;   // for Codec: the engine's way, for a field the record holds only in part
        bool integer; // Number: rounded to a whole number
        int offset;
        int length;
        TValue* value;
        const TDbfField* desc;
    };
    static TStep stepFor(const TDbfField& f, TTake take, int recordSize);
    bool fill();
    void readFields(const char* rec);
    void readMemo(const TStep& s, const char* rec) const;
    void readCodec(const TStep& s, const char* rec) const;

    TTableEngine& m_table;
    std::vector<TValue> m_values;
    // Ordered by op, each op's fields read in a loop of their own: no choice made per field.
    std::vector<TStep> m_steps;
    size_t m_opEnd[OpCount] = {}; // where each op's steps end
    int m_recordSize;
    quint32 m_capacity; // records the buffer holds
    std::unique_ptr<char[]> m_buf;
    quint32 m_nextIndex = 0; // the file's record after the buffer's last
    const char* m_at = nullptr;
    const char* m_end = nullptr;
};

} // namespace quillmark::dbf
