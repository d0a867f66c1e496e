#pragma once

#include <QString>

#include <vector>

namespace quillmark {

// Data type codes of the database access layer (the field type names' order).
enum TDbfDataType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
};

// A column as the export describes it. precision and scale are 0 when the layer gives none.
// Not named TFieldDef: that is the access layer's, and two types of one name in one program
// break each other's inline code.
struct TDbfFieldDef
{
    QString name;
    int dataType = ftUnknown;
    int size = 0;
    bool required = false;   // kept, not written to the file
    int precision = 0;
    int scale = 0;
};

// One field descriptor of a table file.
struct TDbfField
{
    QString name;
    char type = 0;           // type letter, upper case; 0 when the column has none
    int length = 0;
    int decimals = 0;
    int offset = 0;          // from the start of the record (the flag byte is offset 0)
    quint32 autoIncNext = 0; // 48-byte layout only

    bool isMemo() const { return type == 'M' || type == 'B' || type == 'G'; }
    bool isBinary() const { return type == '+' || type == 'I' || type == 'O' || type == '@'; }
    bool isKnown() const;
    int dataType() const;    // the type it reads back as; ftUnknown for unknown letters
    void applyLimits();      // length and decimal rules of the type letter
};

// The definitions a table is created from, in order.
class TFieldDefs
{
public:
    void add(const QString& name, int dataType, int size = 0, bool required = false,
             int precision = 0, int scale = 0);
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

} // namespace quillmark
