/*
 * Translates column definitions into table field descriptors, and descriptors back into data
 * types. descriptorFor chooses a letter and a proposed size, and applyLimits then settles length
 * and decimals by that letter. dataType goes the other way, and the round trip can change the
 * type: a dtSmallint column is written as N of width 20 and reads back as dtLargeint.
 */
#include "dbf/UFieldDefs.h"

#include <algorithm>

namespace quillmark::dbf {

bool TDbfField::isKnown() const
{
    // dataType and applyLimits switch over the same letters; a new one belongs in all three.
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'L':
    case 'D':
    case '@':
    case '+':
    case 'I':
    case 'O':
    case 'M':
    case 'B':
    case 'G':
        return true;
    default:
        return false;
    }
}

int TDbfField::dataType() const
{
    switch (type) {
    case 'C':
        return dtString;
    case 'N':
        if (decimals > 0)
            return dtFloat;
        // The largest number of each width decides: 9999 fits 16 bits and 999999999 fits 32.
        return length <= 4 ? dtSmallint : length <= 9 ? dtInteger : dtLargeint;
    case 'F':
        return dtFloat;
    case 'L':
        return dtBoolean;
    case 'D':
        return dtDate;
    case '@':
        return dtDateTime;
    case '+':
        return dtAutoInc;
    case 'I':
        return dtInteger;
    case 'O':
        return dtFloat;
    case 'M':
        return dtMemo;
    case 'B':
        return dtBlob;
    case 'G':
        return dtGraphic;
    default:
        return dtUnknown;
    }
}

void TDbfField::applyLimits()
{
    switch (type) {
    case 'C':
        length = std::clamp(length, 1, 254);
        decimals = 0;
        break;
    case 'N':
        // Not a clamp: a missing width becomes 20 just as one that is too large does.
        if (length < 1 || length >= 20)
            length = 20;
        // Two places stay free for a digit and the point: length 5 with 4 decimals keeps 3, and
        // length 1 ends at 0.
        decimals = std::max(0, std::min(decimals, length - 2));
        break;
    case 'F':
        // Our own Float fields are 20 wide; other writers' F fields keep their width.
        if (length < 1 || length > 20)
            length = 20;
        decimals = std::max(0, std::min(decimals, length - 2));
        break;
    case 'L':
        length = 1;
        decimals = 0;
        break;
    case 'D':
    case '@':
    case 'O':
        length = 8;
        decimals = 0;
        break;
    case '+':
    case 'I':
        length = 4;
        decimals = 0;
        break;
    case 'M':
    case 'B':
    case 'G':
        length = 10;
        decimals = 0;
        break;
    default:
        break;
    }
}

void TFieldDefs::add(const QString& name, int dataType, int size, bool required, int precision, int scale)
{
    m_defs.push_back(TDbfFieldDef{name, dataType, size, required, precision, scale});
}

TDbfField TFieldDefs::descriptorFor(const TDbfFieldDef& def)
{
    TDbfField f;
    f.name = def.name.left(10);
    switch (def.dataType) {
    case dtString:
    case dtFixedChar:
    case dtWideString:
        f.type = 'C';
        f.length = def.size;
        break;
    case dtSmallint:
    case dtInteger:
    case dtLargeint:
        f.type = 'N';
        f.length = 20;
        break;
    case dtFloat:
        if (def.scale > 0) {
            // the layer knows the column's scale: exact fixed-point text
            f.type = 'N';
            // Two places are added for sign and point: precision 10 with scale 2 gives 12, while a
            // sum above 20 goes back to 20 in applyLimits.
            f.length = def.precision > 0 ? def.precision + 2 : 20;
            f.decimals = def.scale;
        } else {
            // A double: written as the shortest text that reads back as the same number. The
            // decimal count only tells other readers that the field has a fraction.
            f.type = 'F';
            f.length = 20;
            f.decimals = 6;
        }
        break;
    case dtCurrency:
        f.type = 'N';
        f.length = 20;
        f.decimals = 4;
        break;
    case dtBCD:
    case dtFMTBcd:
        f.type = 'N';
        // sign and decimal point beside the digits
        f.length = def.precision > 0 ? def.precision + (def.scale > 0 ? 2 : 1) : 20;
        // Without a precision a positive scale is still used; otherwise the field gets 4 decimals.
        f.decimals = def.precision > 0 ? std::max(def.scale, 0) : (def.scale > 0 ? def.scale : 4);
        break;
    case dtBoolean:
        f.type = 'L';
        break;
    case dtDate:
        f.type = 'D';
        break;
    case dtDateTime:
    case dtTimeStamp:
        f.type = '@';
        break;
    case dtAutoInc:
        f.type = '+';
        break;
    case dtMemo:
        f.type = 'M';
        break;
    case dtBlob:
        f.type = 'B';
        break;
    case dtGraphic:
        f.type = 'G';
        break;
    default:
        // Types such as dtTime and dtWord have no letter here. They return before applyLimits, and
        // type 0 makes isKnown false, by which a caller can tell.
        f.type = 0;
        f.length = std::clamp(def.size, 0, 255);
        return f;
    }
    f.applyLimits();
    return f;
}

} // namespace quillmark::dbf
