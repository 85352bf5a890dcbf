// brand\langs.txt as the language list reads it: rules over text, which read
// no file and log nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace languages {

// What one line of brand\langs.txt is: optional white space, an optional
// sign and decimal digits make its value; anything after them is ignored.
enum class LineKind {
    Listed,      // a value other than 0: one entry of the list
    Blank,       // nothing but white space
    NoNumber,    // no digits where the number belongs
    Zero,        // the value 0
    OutOfRange,  // a number outside the signed 32-bit range
};
struct LanguageLine {
    LineKind kind;
    long value;  // 0 unless the line is listed
};
LanguageLine ReadLanguageLine(const std::wstring& line);

// The value of one line; 0 for every line the list skips.
long ParseLanguageLine(const std::wstring& line);

// One line of the file and what the list makes of it.
struct LanguageListLine {
    size_t number;  // counted from 1
    LineKind kind;
    long value;

    bool IsListed() const { return kind == LineKind::Listed; }
    // The language the entry stands for: the value's low 16 bits name it in
    // the list and select it.
    WORD Language() const { return LOWORD(value); }
};
// Every line, in file order; listed values repeat as often as they are
// written.
std::vector<LanguageListLine> ReadLanguageList(const std::vector<std::wstring>& lines);

}  // namespace languages
