/*
 * Asks the system for a language's name through its default-sort locale, or returns empty.
 */
#include "framework/Locale.h"

namespace fw {

std::wstring SystemLanguageName(WORD language) {
    wchar_t name[256] = {};
    if (!::GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SLANGUAGE, name, 256)) return std::wstring();
    return name;
}

}  // namespace fw
