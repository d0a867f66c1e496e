// The DBF engine and the access layer meet here: each keeps its own names for the type codes,
// and the export hands the access layer's codes to the engine unchanged.
#include "db/UFieldType.h"
#include "dbf/UTableEngine.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

static_assert(int(dbf::dtUnknown) == ftUnknown && int(dbf::dtString) == ftString);
static_assert(int(dbf::dtSmallint) == ftSmallint && int(dbf::dtInteger) == ftInteger);
static_assert(int(dbf::dtWord) == ftWord && int(dbf::dtBoolean) == ftBoolean);
static_assert(int(dbf::dtFloat) == ftFloat && int(dbf::dtCurrency) == ftCurrency && int(dbf::dtBCD) == ftBCD);
static_assert(int(dbf::dtDate) == ftDate && int(dbf::dtTime) == ftTime && int(dbf::dtDateTime) == ftDateTime);
static_assert(int(dbf::dtAutoInc) == ftAutoInc && int(dbf::dtBlob) == ftBlob);
static_assert(int(dbf::dtMemo) == ftMemo && int(dbf::dtGraphic) == ftGraphic);
static_assert(int(dbf::dtFixedChar) == ftFixedChar && int(dbf::dtWideString) == ftWideString);
static_assert(int(dbf::dtLargeint) == ftLargeint && int(dbf::dtTimeStamp) == ftTimeStamp);
static_assert(int(dbf::dtFMTBcd) == ftFMTBcd);

TEST(DbfTypeCodes, EngineReadsBackTheAccessLayersCodes)
{
    const dbf::TDbfField memo{QStringLiteral("NOTES"), 'M', 10};
    const dbf::TDbfField date{QStringLiteral("BORN"), 'D', 8};
    EXPECT_EQ(memo.dataType(), ftMemo);
    EXPECT_EQ(date.dataType(), ftDate);
}

} // namespace
} // namespace quillmark
