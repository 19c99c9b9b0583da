#include "platform/hash.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

TEST(Sha256, KnownDigestsOfBytesAndFiles) {
    EXPECT_EQ(platform::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(platform::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Longer than one read block of the file form.
    const std::string million(1000000, 'a');
    EXPECT_EQ(platform::sha256Hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    test::TempFolder folder;
    test::writeBytes(folder.path() / "a.bin", million);
    EXPECT_EQ(platform::sha256HexOfFile(folder.path() / "a.bin"), platform::sha256Hex(million));
    EXPECT_EQ(platform::sha256HexOfFile(folder.path() / "missing.bin"), "");
}

}  // namespace
}  // namespace skt
