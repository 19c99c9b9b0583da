// RealTraffic's weather datagrams (JSON with a "QNH"): the reader never
// throws, and a datagram it takes leaves a QNH the motion code can fly by.
#include "fuzz/fuzz_support.h"

#include "traffic/udp_readers.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    const std::string datagram(fuzz::inputText(data, size));
    g_qnhReader.datagram = datagram;
    g_qnh = 1013;
    const bool taken = g_qnhReader.processDatagram();
    const int qnh = g_qnh.load();
    SKT_FUZZ_CHECK(qnh >= 930 && qnh <= 1080);
    SKT_FUZZ_CHECK(taken || qnh == 1013);
    return 0;
}
