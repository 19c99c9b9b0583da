// The socket steps made of other socket calls of the seam alone, so both
// builds run the same sequence.
#include "platform/sockets.h"

namespace skt::platform {

bool listenOn(SocketHandle socket, bool loopbackOnly, std::uint16_t port) {
    return setListenAddressOption(socket) && bindSocket(socket, loopbackOnly, port) && listenSocket(socket);
}

}  // namespace skt::platform
