// The message boxes of a quiet run: none is shown. Each box's text becomes a
// line of the log instead, and the box answers as its default button would,
// so the run goes on or ends as it would after that box.
#pragma once

#include "framework/MessageBox.h"

class CQuietMessageBoxes : public fw::IMessageBoxService {
public:
    // Takes the place of the system's boxes while it lives.
    CQuietMessageBoxes();
    ~CQuietMessageBoxes() override;
    CQuietMessageBoxes(const CQuietMessageBoxes&) = delete;
    CQuietMessageBoxes& operator=(const CQuietMessageBoxes&) = delete;

    int Show(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) override;
};
