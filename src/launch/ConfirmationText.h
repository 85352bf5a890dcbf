// The confirmation text of a language, as brand\cd_cfg.ini gives it: which
// [msg] text is shown, and its placeholders. Rules over the file's values,
// which log nothing; the file itself is read through IProfileValues.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Locations.h"

namespace confirmation {

using locations::ProfileKey;

// The values of brand\cd_cfg.ini; a missing file, section or key reads as
// empty.
class IProfileValues {
public:
    virtual ~IProfileValues() = default;
    virtual std::wstring Value(const wchar_t* section, const std::wstring& key) const = 0;
    std::wstring Value(const ProfileKey& key) const { return Value(key.section, key.key); }
};

// The values as the system's profile reader gives them, each into a buffer
// of `capacity` characters (a longer value is cut to capacity - 1).
class CProfileFile : public IProfileValues {
public:
    explicit CProfileFile(std::wstring path, unsigned capacity = locations::kProfileCapacity)
        : m_strPath(std::move(path)), m_nCapacity(capacity) {}
    using IProfileValues::Value;
    std::wstring Value(const wchar_t* section, const std::wstring& key) const override;

private:
    std::wstring m_strPath;
    unsigned m_nCapacity;
};

// A placeholder that is filled in from a value of the file, and that value.
struct FilledPlaceholder {
    const wchar_t* text;
    ProfileKey source;
};
// In the order they are filled in: a value may bring a later placeholder.
constexpr FilledPlaceholder kFilledPlaceholders[] = {
    {L"[ProductName]", locations::kProductNameKey},
    {L"[DisplayVersion]", locations::kDisplayVersionKey},
};
// Left in the text for the dialog, which puts the selected language's name there.
constexpr wchar_t kLanguagePlaceholder[] = L"[language]";

// The key of a language's text in [msg]: its identifier in decimal.
std::wstring MessageKey(WORD language);

// The [msg] text shown for a language: its own, or when that is missing or
// empty the fallback language's. `key` says which; both are empty when
// neither has a text.
struct MessageChoice {
    std::wstring key;
    std::wstring text;
};
MessageChoice ChooseMessage(WORD language, const IProfileValues& values);

// The placeholders of kFilledPlaceholders that `text` holds.
std::vector<FilledPlaceholder> PlaceholdersIn(const std::wstring& text);
// Every filled placeholder replaced by its value, in their order.
std::wstring FillPlaceholders(std::wstring text, const IProfileValues& values);
// Every "[language]" replaced by the language's name.
std::wstring FillLanguageName(const std::wstring& text, const std::wstring& languageName);

}  // namespace confirmation
