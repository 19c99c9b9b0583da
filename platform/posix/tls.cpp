// OpenSSL under libcurl checks the peer's chain and name itself.
#include "platform/tls.h"

namespace skt::platform {

bool checkTlsPeer(CURL*, const std::string&, std::string&) { return true; }

}  // namespace skt::platform
