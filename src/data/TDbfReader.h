#pragma once

#include "dbf/TRecordReader.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillmark {

namespace dbf {
class TTableEngine;
}

// The load's side of the DBF engine: a table read record by record, its fields found by name.
// Throws TError.
class TDbfReader {
public:
    using TMessageHandler = std::function<void(const QString&)>;

    TDbfReader();
    ~TDbfReader(); // closes
    TDbfReader(const TDbfReader&) = delete;
    TDbfReader& operator=(const TDbfReader&) = delete;

    // An existing table only: the engine would create a missing one.
    void open(const QString& fileName, const TMessageHandler& onMessage);
    void close();
    bool eof() const; // no live record
    int findField(const QString& name) const; // -1 when none; letter case ignored
    QString dateFormat() const; // the format of the dates' texts

    // Every live record once, from the first, in one pass that reads only the wanted fields,
    // each the way given for it: a number field without decimals as a whole number, a date
    // field as its date, where the bytes hold one; otherwise, and for every other field, its text.
    using TTake = dbf::TRecordReader::TTake;
    using TWanted = dbf::TRecordReader::TWanted; // index from findField
    using TValue = dbf::TRecordReader::TValue;
    void startReading(const std::vector<TWanted>& fields);
    bool nextRecord(); // false after the last
    const TValue& value(int i) const { return m_records->value(i); } // in the order wanted

private:
    std::unique_ptr<dbf::TTableEngine> m_table;
    std::unique_ptr<dbf::TRecordReader> m_records; // while a pass runs
};

} // namespace quillmark
