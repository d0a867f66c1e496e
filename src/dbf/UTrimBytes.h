#pragma once

#include <QtGlobal>

#include <bit>
#include <cstring>

namespace quillmark::dbf {

namespace detail {

inline quint64 loadWord(const char* at)
{
    quint64 word;
    std::memcpy(&word, at, 8);
    return word;
}

constexpr quint64 Blanks = 0x2020202020202020ull;

} // namespace detail

// A field's bytes without the blanks and control characters that pad it at either end. Inline:
// a record reader calls it for nearly every field of every record.
inline void trimBytes(const char*& p, int& n)
{
    static_assert(std::endian::native == std::endian::little);
    // Fields are padded with blanks: eight at a time first, to the first byte that is not one.
    while (n >= 8) {
        const quint64 other = detail::loadWord(p) ^ detail::Blanks;
        const int skip = other == 0 ? 8 : std::countr_zero(other) / 8;
        p += skip;
        n -= skip;
        if (skip < 8)
            break;
    }
    while (n >= 8) {
        const quint64 other = detail::loadWord(p + n - 8) ^ detail::Blanks;
        const int skip = other == 0 ? 8 : std::countl_zero(other) / 8;
        n -= skip;
        if (skip < 8)
            break;
    }
    while (n > 0 && quint8(p[0]) <= 0x20) {
        ++p;
        --n;
    }
    while (n > 0 && quint8(p[n - 1]) <= 0x20)
        --n;
}

// True when all eight bytes at p are the digits 0 to 9.
inline bool eightDigits(const char* p)
{
    const quint64 word = detail::loadWord(p);
    constexpr quint64 high = 0xF0F0F0F0F0F0F0F0ull;
    constexpr quint64 zeros = 0x3030303030303030ull;
    // 0x30 to 0x39 keep their high half 3 when 6 is added; 0x3A to 0x3F do not.
    return (word & high) == zeros && ((word + 0x0606060606060606ull) & high) == zeros;
}

// Digits with an optional minus, at most 18 of them: the form nearly every number field without
// decimals holds, read at once. False for any other form (the caller reads those the long way).
inline bool plainWholeNumber(const char* p, int n, qint64& value)
{
    const bool negative = n > 0 && p[0] == '-';
    int i = negative ? 1 : 0;
    if (i == n || n - i > 18)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const unsigned digit = unsigned(quint8(p[i])) - unsigned('0');
        if (digit > 9)
            return false;
        v = v * 10 + qint64(digit);
    }
    value = negative ? -v : v;
    return true;
}

} // namespace quillmark::dbf
