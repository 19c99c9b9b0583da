#pragma once
// The system's own check of a TLS server's certificate chain and name, made
// once the handshake of a transfer is done and before its request is sent.
// Natively libcurl's TLS library checks the peer itself (OpenSSL, peer and host
// verification on), and this check passes. On Windows the chain is checked
// again with the system's chain engine and its SSL policy, so that a TLS layer
// that left the check out (wine's Schannel does) cannot let an untrusted
// server through.
#include <curl/curl.h>

#include <string>

namespace skt::platform {

// true when the transfer's connection is no TLS connection or its peer passed;
// else false with the reason in why.
bool checkTlsPeer(CURL* handle, const std::string& host, std::string& why);

}  // namespace skt::platform
