// The Authenticode signature of a file, as the system's trust provider
// judges it.
#pragma once

#include <windows.h>
#include <wintrust.h>

#include <string>

namespace fw {

enum class SignatureStatus {
    Trusted,     // signed, and the signature is valid and trusted here
    Unsigned,    // no signature (or no form of file that can carry one)
    NotTrusted,  // signed, but the signature is broken or not trusted here
};
struct CSignatureCheck {
    SignatureStatus status;
    LONG result;  // what the trust provider answered
};

// What the trust provider's answer says of the signature.
SignatureStatus SignatureStatusOf(LONG result);

// What VerifyFileSignature asks of WinVerifyTrust for `file`: the generic
// Authenticode policy, no user interface, no revocation check, and nothing
// fetched over the network (only what the machine's cache holds); no state
// is kept after the call.
WINTRUST_DATA SignatureRequest(WINTRUST_FILE_INFO& file);
CSignatureCheck VerifyFileSignature(const std::wstring& path);

}  // namespace fw
