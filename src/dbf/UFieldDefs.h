#pragma once

#include <QString>

#include <vector>

namespace quillmark::dbf {

// The access layer's data type codes the engine reads and writes, under names of its own
// (the access layer's TFieldType spells them ft...; the values are the same).
enum TDataType : int {
    dtUnknown = 0,
    dtString = 1,
    dtSmallint = 2,
    dtInteger = 3,
    dtWord = 4,
    dtBoolean = 5,
    dtFloat = 6,
    dtCurrency = 7,
    dtBCD = 8,
    dtDate = 9,
    dtTime = 10,
    dtDateTime = 11,
    dtAutoInc = 14,
    dtBlob = 15,
    dtMemo = 16,
    dtGraphic = 17,
    dtFixedChar = 23,
    dtWideString = 24,
    dtLargeint = 25,
    dtTimeStamp = 36,
    dtFMTBcd = 37,
};

// A column as the export describes it. precision and scale are 0 when the layer gives none.
struct TDbfFieldDef {
    QString name;
    int dataType = dtUnknown;
    int size = 0;
    bool required = false; // kept, not written to the file
    int precision = 0;
    int scale = 0;
};

// One field descriptor of a table file.
struct TDbfField {
    QString name;
    char type = 0; // type letter, upper case; 0 when the column has none
    int length = 0;
    int decimals = 0;
    int offset = 0;          // from the start of the record (the flag byte is offset 0)
    quint32 autoIncNext = 0; // 48-byte layout only

    bool isMemo() const { return type == 'M' || type == 'B' || type == 'G'; }
    bool isBinary() const { return type == '+' || type == 'I' || type == 'O' || type == '@'; }
    bool isKnown() const;
    int dataType() const; // the type it reads back as; dtUnknown for unknown letters
    void applyLimits();   // length and decimal rules of the type letter
};

// The definitions a table is created from, in order.
class TFieldDefs {
public:
    void add(const QString& name, int dataType, int size = 0, bool required = false, int precision = 0,
             int scale = 0);
    void add(const TDbfFieldDef& def) { m_defs.push_back(def); }
    void clear() { m_defs.clear(); }
    int count() const { return int(m_defs.size()); }
    const TDbfFieldDef& at(int i) const { return m_defs.at(size_t(i)); }
    const std::vector<TDbfFieldDef>& items() const { return m_defs; }

    // The descriptor a definition is written as.
    static TDbfField descriptorFor(const TDbfFieldDef& def);

private:
    std::vector<TDbfFieldDef> m_defs;
};

} // namespace quillmark::dbf
