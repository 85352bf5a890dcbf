#include "language/LanguageList.h"

#include <cstdint>
#include <cwctype>
#include <limits>

namespace languages {
namespace {

// Past this magnitude no digit can bring a number of langs.txt back into 32 bits.
constexpr long long kLargestLanguageMagnitude = 1LL << 31;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

LanguageLine ReadLanguageLine(const std::wstring& line) {
    size_t at = 0;
    while (at < line.size() && std::iswspace(line[at])) ++at;
    if (at == line.size()) return {LineKind::Blank, 0};
    bool negative = false;
    if (line[at] == L'+' || line[at] == L'-') negative = line[at++] == L'-';
    if (at == line.size() || !IsDigit(line[at])) return {LineKind::NoNumber, 0};
    // The magnitude is gathered in 64 bits and stops growing once it is past
    // every 32-bit value, so any number of digits is safe.
    long long magnitude = 0;
    for (; at < line.size() && IsDigit(line[at]); ++at) {
        if (magnitude <= kLargestLanguageMagnitude) magnitude = magnitude * 10 + (line[at] - L'0');
    }
    const long long value = negative ? -magnitude : magnitude;
    // A number that does not fit is no identifier: skipped like a line without digits.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return {LineKind::OutOfRange, 0};
    }
    if (value == 0) return {LineKind::Zero, 0};
    return {LineKind::Listed, static_cast<long>(value)};
}

long ParseLanguageLine(const std::wstring& line) { return ReadLanguageLine(line).value; }

std::vector<LanguageListLine> ReadLanguageList(const std::vector<std::wstring>& lines) {
    std::vector<LanguageListLine> list;
    list.reserve(lines.size());
    for (size_t index = 0; index < lines.size(); ++index) {
        const LanguageLine line = ReadLanguageLine(lines[index]);
        list.push_back({index + 1, line.kind, line.value});
    }
    return list;
}

}  // namespace languages
