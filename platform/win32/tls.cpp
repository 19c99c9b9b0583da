// The peer's certificate of libcurl's Schannel connection, checked with the
// Windows chain engine against the SSL server policy and the host name.
#include "platform/tls.h"

#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>

#include <fmt/format.h>

#include <vector>

namespace skt::platform {
namespace {

std::wstring lf_wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

bool checkTlsPeer(CURL* handle, const std::string& host, std::string& why) {
    char* scheme = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK || scheme == nullptr) {
        why = "the connection's scheme is not known";
        return false;
    }
    if (lstrcmpiA(scheme, "https") != 0) return true;  // plain http (to this computer only)
    curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
        session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr) {
        why = "no Schannel session to check";
        return false;
    }
    auto* context = static_cast<CtxtHandle*>(session->internals);
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        certificate == nullptr) {
        why = "the server gave no certificate";
        return false;
    }
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    bool ok = false;
    // Revocation is Schannel's own check (libcurl leaves it on); this one is the chain and the name.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                 &chain)) {
        why = fmt::format("no certificate chain ({})", GetLastError());
    } else {
        std::wstring name = lf_wide(host);
        // An IPv6 literal is named without its brackets in a certificate.
        if (name.size() > 2 && name.front() == L'[' && name.back() == L']') name = name.substr(1, name.size() - 2);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = name.data();
        CERT_CHAIN_POLICY_PARA policyPara{};
        policyPara.cbSize = sizeof policyPara;
        policyPara.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara, &status)) {
            why = fmt::format("the certificate could not be checked ({})", GetLastError());
        } else if (status.dwError != 0) {
            why = fmt::format("the certificate is not trusted (0x{:08X})", static_cast<unsigned>(status.dwError));
        } else {
            ok = true;
        }
        CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(certificate);
    return ok;
}

}  // namespace skt::platform
