/*
 * Reads a table's records in order through one large buffer and turns the wanted fields into
 * values. The constructor makes one step per wanted field and sorts the steps by kind of read.
 * next() refills the buffer through fill() when it is used up, passes over records that are not
 * live, and has readFields run the steps, which write through pointers into m_values. Each live
 * record overwrites the values of the one before, so a caller must take what it needs before
 * calling next() again.
 */
#include "dbf/TRecordReader.h"

#include "dbf/TCodePage.h"
#include "dbf/TDbfError.h"
#include "dbf/TDecimal.h"
#include "dbf/UTableEngine.h"
#include "dbf/UTrimBytes.h"

#include <algorithm>

namespace quillmark::dbf {

namespace {

// Records a read takes from the file: at least the file's window, so that they come straight
// from the file into the reader's buffer.
constexpr int BufferBytes = 1 << 16;

} // namespace

// The capacity is rounded up so that a full buffer is never smaller than BufferBytes: records of
// 100 bytes give 656 records, or 65600 bytes. The max avoids a division by zero for a record size
// of 0, as this runs before the check for an open table.
TRecordReader::TRecordReader(TTableEngine& table, const std::vector<TWanted>& fields)
    : m_table(table)
    , m_values(fields.size())
    , m_recordSize(table.m_table.recordSize())
    , m_capacity(quint32((BufferBytes + m_recordSize - 1) / std::max(1, m_recordSize)))
{
    if (!table.isOpen())
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    for (size_t i = 0; i < fields.size(); ++i) {
        m_steps.push_back(stepFor(table.descOf(fields[i].index), fields[i].take, m_recordSize));
        // m_values has its final size already, so the pointer stays valid. Sorting moves the steps
        // but not the values, which keep the order wanted.
        m_steps.back().value = &m_values[i];
    }
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const TStep& a, const TStep& b) { return a.op < b.op; });
    // Each end is the index after the last step whose op is this one or a lower one. Two Chars
    // steps and a Number step give 0, 0, 2, 3, 3, 3, 3; an op without steps has the same end as
    // the one before it, and its loop does nothing.
    for (int op = 0; op < OpCount; ++op)
        m_opEnd[op] = size_t(std::partition_point(m_steps.begin(), m_steps.end(),
                                                  [&](const TStep& s) { return s.op <= op; })
                             - m_steps.begin());
    m_buf.reset(new char[size_t(m_capacity) * size_t(m_recordSize)]);
}

TRecordReader::~TRecordReader() = default;

TRecordReader::TStep TRecordReader::stepFor(const TDbfField& f, TTake take, int recordSize)
{
    // A take that does not suit the field's type becomes Text, so the loops for whole numbers and
    // dates meet only N and D fields.
    if (take == TTake::WholeNumber && !(f.type == 'N' && f.decimals == 0))
        take = TTake::Text;
    if (take == TTake::Date && f.type != 'D')
        take = TTake::Text;
    // Codec is the starting choice and stays for fields without a loop of their own, such as
    // binary numbers and dates taken as text.
    TStep s{Codec, take, f.type == 'N' && f.decimals == 0, f.offset, f.length, nullptr, &f};
    // The order of tests matters: the loops in readFields read the full length unchecked, so a
    // field that reaches past the record must be caught before they are chosen. Memos can come
    // first because memoBlock limits itself to the bytes held.
    if (f.isMemo())
        s.op = Memo;
    else if (f.offset + f.length > recordSize)
        s.op = Codec; // the codec knows which of its bytes the record holds
    else if (take == TTake::WholeNumber)
        s.op = WholeNumber;
    else if (take == TTake::Date)
        s.op = Date;
    else if (f.type == 'C')
        s.op = Chars;
    else if (f.type == 'N' || f.type == 'F')
        s.op = Number;
    else if (f.type == 'L')
        s.op = Logical;
    return s;
}

bool TRecordReader::fill()
{
    TTableFile& file = m_table.m_table;
    const quint32 count = file.recordCount();
    if (m_nextIndex >= count)
        return false;
    const quint32 got = file.readRecords(m_nextIndex, std::min(m_capacity, count - m_nextIndex), m_buf.get());
    // A file cut short under us ends the table there, as the engine's own reads do.
    m_nextIndex = got == 0 ? count : m_nextIndex + got;
    m_at = m_buf.get();
    // With nothing read, both pointers are equal, so the following next() comes back here and not
    // to old bytes.
    m_end = m_at + size_t(got) * size_t(m_recordSize);
    return got > 0;
}

bool TRecordReader::next()
{
    for (;;) {
        if (m_at == m_end && !fill())
            return false;
        const char* rec = m_at;
        m_at += m_recordSize;
        // A blank in the first byte marks a live record; others are skipped without reading their
        // fields.
        if (rec[0] == ' ') {
            readFields(rec);
            return true;
        }
    }
}

void TRecordReader::readFields(const char* rec)
{
    const TFieldCodec& codec = m_table.m_codec;
    const QChar point = codec.decimalPoint();
    const TStep* s = m_steps.data();
    const TStep* const steps = s;
    // s runs on from loop to loop, so the loops must stand in the order of TOp, the order of the
    // sort.
    for (; s < steps + m_opEnd[WholeNumber]; ++s) {
        const char* p = rec + s->offset;
        int n = s->length;
        TValue& v = *s->value;
        trimBytes(p, n);
        // The kind is set for each record, because the same field can hold a number in one and
        // unreadable bytes in the next. The latter fall back to text.
        if (plainWholeNumber(p, n, v.number) || (n > 0 && storedWholeNumber(p, n, v.number))) {
            v.kind = TTake::WholeNumber;
        } else {
            v.kind = TTake::Text;
            v.text = n == 0 ? QString() : storedNumberText(p, n, true, point);
        }
    }
    for (; s < steps + m_opEnd[Date]; ++s) {
        TValue& v = *s->value;
        v.date = storedDate(rec + s->offset, s->length);
        if (v.date.isValid()) {
            v.kind = TTake::Date;
        } else {
            v.kind = TTake::Text;
            // Bytes that are no valid date get the codec's text, so the value matches what the
            // engine shows.
            v.text = codec.text(*s->desc, TRecordBytes(rec, m_recordSize));
        }
    }
    for (; s < steps + m_opEnd[Chars]; ++s) {
        const char* p = rec + s->offset;
        int n = s->length;
        trimBytes(p, n);
        s->value->text = n == 0 ? QString() : codec.page().decode(p, n);
    }
    for (; s < steps + m_opEnd[Number]; ++s) {
        const char* p = rec + s->offset;
        int n = s->length;
        trimBytes(p, n);
        s->value->text = n == 0 ? QString() : storedNumberText(p, n, s->integer, point);
    }
    for (; s < steps + m_opEnd[Logical]; ++s) {
        const char* p = rec + s->offset;
        int n = s->length;
        trimBytes(p, n);
        s->value->text = n == 0                      ? QString()
                         : p[0] == 'T' || p[0] == 't' ? QStringLiteral("True")
                                                      : QStringLiteral("False");
    }
    // Character, number, logical and memo steps leave kind alone: it starts as Text and no other
    // step writes their value.
    for (; s < steps + m_opEnd[Memo]; ++s)
        readMemo(*s, rec);
    for (; s < steps + m_opEnd[Codec]; ++s)
        readCodec(*s, rec);
}

void TRecordReader::readMemo(const TStep& s, const char* rec) const
{
    const quint32 block = TFieldCodec::memoBlock(*s.desc, TRecordBytes(rec, m_recordSize));
    // Block 0 means no memo, so the memo file is not read and the text is empty.
    s.value->text = QString::fromUtf8(block == 0 ? QByteArray() : m_table.m_memo.read(block));
}

void TRecordReader::readCodec(const TStep& s, const char* rec) const
{
    const TRecordBytes bytes(rec, m_recordSize);
    TValue& v = *s.value;
    // The codec's functions limit themselves to the bytes held, which the loops in readFields do
    // not. When they return false, the value is given as text.
    if (s.take == TTake::WholeNumber && TFieldCodec::wholeNumber(*s.desc, bytes, v.number)) {
        v.kind = TTake::WholeNumber;
    } else if (s.take == TTake::Date && TFieldCodec::date(*s.desc, bytes, v.date)) {
        v.kind = TTake::Date;
    } else {
        v.kind = TTake::Text;
        v.text = m_table.m_codec.text(*s.desc, bytes);
    }
}

} // namespace quillmark::dbf
