#pragma once

#include "dbf/UTableEngine.h"

#include <QDate>
#include <QStringList>

// The five mixed fields the DBF benchmarks write (the layout bench/ratio/dbf_ref.c writes too),
// with the texts made beforehand: an export hands the engine ready texts as well.
struct TBenchDbfTexts {
    QStringList names = {"Alice", "Бориc", "Charlotte", "Dmitri", "Eve the second"};
    QStringList amounts, days;
    TBenchDbfTexts()
    {
        for (int i = 0; i < 1000; ++i) {
            amounts << QString::number(i * 37.25 - 5000.5, 'f', 2);
            days << QDate(2000, 1, 1).addDays(i * 11).toString(Qt::ISODate);
        }
    }
};

inline void DefineBenchDbfFields(quillmark::dbf::TTableEngine& out)
{
    using namespace quillmark::dbf;
    out.fieldDefs().add("ID", dtInteger);
    out.fieldDefs().add("NAME", dtString, 20);
    out.fieldDefs().add("AMOUNT", dtBCD, 0, false, 12, 2);
    out.fieldDefs().add("DAY", dtDate);
    out.fieldDefs().add("OK", dtBoolean);
}

// Creates the table that out names and writes that many records into it.
inline void WriteBenchDbfRecords(quillmark::dbf::TTableEngine& out, int records, const TBenchDbfTexts& texts)
{
    out.createTable();
    out.open();
    for (int i = 0; i < records; ++i) {
        out.append();
        out.setFieldText(0, QString::number(i));
        out.setFieldText(1, texts.names[i % 5]);
        out.setFieldText(2, texts.amounts[i % 1000]);
        out.setFieldText(3, texts.days[i % 1000]);
        out.setFieldText(4, i % 3 ? QStringLiteral("True") : QStringLiteral("False"));
        out.post();
    }
    out.close();
}
