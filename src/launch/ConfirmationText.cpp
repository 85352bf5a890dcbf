/*
 * Chooses and fills the confirmation text from the brand file's values: the [msg] key is the
 * language in decimal, the fallback language is the second try, and the filled placeholders are
 * replaced in kFilledPlaceholders order before the dialog adds the language name.
 */
#include "launch/ConfirmationText.h"

#include "framework/Profile.h"
#include "framework/Text.h"

namespace confirmation {

std::wstring CProfileFile::Value(const wchar_t* section, const std::wstring& key) const {
    return fw::ReadProfileString(m_strPath, section, key, L"", m_nCapacity);
}

std::wstring MessageKey(WORD language) { return fw::Format(L"%d", static_cast<int>(language)); }

MessageChoice ChooseMessage(WORD language, const IProfileValues& values) {
    for (const WORD candidate : {language, locations::kFallbackLanguage}) {
        const std::wstring key = MessageKey(candidate);
        std::wstring text = values.Value(locations::kMessageSection, key);
        // A key that is present but empty counts as missing: language 1031 with an empty "1031"
        // entry takes the fallback's text.
        if (!text.empty()) return {key, text};
    }
    return {};
}

std::vector<FilledPlaceholder> PlaceholdersIn(const std::wstring& text) {
    std::vector<FilledPlaceholder> found;
    for (const FilledPlaceholder& placeholder : kFilledPlaceholders) {
        if (text.find(placeholder.text) != std::wstring::npos) found.push_back(placeholder);
    }
    return found;
}

std::wstring FillPlaceholders(std::wstring text, const IProfileValues& values) {
    for (const FilledPlaceholder& placeholder : kFilledPlaceholders) {
        // Each pass sees the text the pass before left, so a [ProductName] value holding
        // [DisplayVersion] is filled too, but not the reverse.
        text = fw::ReplaceAll(text, placeholder.text, values.Value(placeholder.source));
    }
    return text;
}

std::wstring FillLanguageName(const std::wstring& text, const std::wstring& languageName) {
    return fw::ReplaceAll(text, kLanguagePlaceholder, languageName);
}

}  // namespace confirmation
