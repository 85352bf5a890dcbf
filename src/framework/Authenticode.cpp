/*
 * Judges a file's Authenticode signature. VerifyFileSignature builds the request with
 * SignatureRequest, loads the trust provider from the system folder, calls WinVerifyTrust through
 * it and turns the answer into a status with SignatureStatusOf. The raw answer is kept beside the
 * status.
 */
#include "framework/Authenticode.h"

#include <softpub.h>

#include "framework/Library.h"

namespace fw {

SignatureStatus SignatureStatusOf(LONG result) {
    if (result == ERROR_SUCCESS) return SignatureStatus::Trusted;
    // Only these three answers mean there is no signature to judge. Every other failure, such as
    // an expired or tampered signature, counts as NotTrusted.
    const bool noSignature = result == static_cast<LONG>(TRUST_E_NOSIGNATURE) ||
                             result == static_cast<LONG>(TRUST_E_SUBJECT_FORM_UNKNOWN) ||
                             result == static_cast<LONG>(TRUST_E_PROVIDER_UNKNOWN);
    return noSignature ? SignatureStatus::Unsigned : SignatureStatus::NotTrusted;
}

WINTRUST_DATA SignatureRequest(WINTRUST_FILE_INFO& file) {
    WINTRUST_DATA request{};
    request.cbStruct = sizeof(request);
    request.dwUIChoice = WTD_UI_NONE;
    // Without a revocation check and with retrieval limited to the cache, the check never waits on
    // the network.
    request.fdwRevocationChecks = WTD_REVOKE_NONE;
    request.dwUnionChoice = WTD_CHOICE_FILE;
    request.pFile = &file;
    request.dwStateAction = WTD_STATEACTION_IGNORE;
    request.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    return request;
}

CSignatureCheck VerifyFileSignature(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA request = SignatureRequest(file);
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // The trust provider is no known DLL: imported, it would be looked for
    // beside the program first. It is loaded from the system folder alone.
    using VerifyFunction = LONG(WINAPI*)(HWND, GUID*, LPVOID);
    CLibrary provider;
    provider.LoadFromSystemFolder(L"wintrust.dll");
    const auto verify = provider.Function<VerifyFunction>("WinVerifyTrust");
    if (!verify) {
        // When the provider cannot be loaded or lacks the export, the answer is NotTrusted with
        // the load's last error as an HRESULT, never Unsigned.
        const LONG result = HRESULT_FROM_WIN32(::GetLastError());
        return {SignatureStatus::NotTrusted, result};
    }
    // No window: the provider may show nothing.
    const LONG result = verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &request);
    return {SignatureStatusOf(result), result};
}

}  // namespace fw
