#pragma once
// Text that arrives from the network (callsigns, registrations, airports,
// whole datagrams) is made safe before it reaches the log or a report:
// control characters become '?', and the text is cut to a bounded length at
// a UTF-8 character boundary, so a peer can neither forge log lines nor
// flood the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace skt {

inline constexpr std::size_t kSafeFieldLength = 32;    // one field of a line
inline constexpr std::size_t kSafeDatagramLength = 200;  // a datagram in a log line

// Control characters replaced, cut to maxLength bytes.
std::string gf_safeText(std::string_view text, std::size_t maxLength = kSafeFieldLength);
// The same written into out, whose capacity is kept: the traffic lines fill
// the strings of a reused record with it, without a temporary per field.
void gf_assignSafeText(std::string& out, std::string_view text, std::size_t maxLength = kSafeFieldLength);
// The same for a whole datagram in a log line; "..." marks a cut.
std::string gf_safeDatagramText(std::string_view datagram);

// True when the text is an airport code that may go into an XML file:
// 2 to 8 characters of A-Z, a-z and 0-9.
bool gf_isPlainAirportCode(std::string_view text);

}  // namespace skt
