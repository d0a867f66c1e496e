#pragma once

namespace quillmark {

// Field data type codes of the access layer; 36 and 37 have no entry in the name table.
enum TFieldType : int {
    ftUnknown = 0, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// Numbers, which grids align to the right.
inline bool IsNumericFieldType(int t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency
           || t == ftBCD || t == ftAutoInc || t == ftLargeint || t == ftFMTBcd;
}

// Whole numbers, held as qlonglong.
inline bool IsIntegerFieldType(int t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

// Values held as bytes: blobs, byte strings and OLE fields.
inline bool IsBinaryFieldType(int t)
{
    return t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes || t == ftTypedBinary
           || t == ftOraBlob || t == ftParadoxOle || t == ftDBaseOle;
}

} // namespace quillmark
