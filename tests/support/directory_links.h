#pragma once
// Real links between folders for the tests of the scans' walks: a symbolic
// link natively; in the Windows build a symbolic link or a junction as
// Windows makes them, and under wine (whose own calls make none) the Unix
// link wine shows as one. The link is removed with the object, before the
// folder that holds it, whose removal must not walk through it.
#include <filesystem>
#include <string>

namespace skt::test {

class DirectoryLink {
public:
    // A link at `link` to the folder `target`; made() tells whether it could
    // be made, whyNot() why not.
    DirectoryLink(const std::filesystem::path& target, const std::filesystem::path& link);
    ~DirectoryLink();
    DirectoryLink(const DirectoryLink&) = delete;
    DirectoryLink& operator=(const DirectoryLink&) = delete;

    bool made() const { return made_; }
    const std::string& whyNot() const { return whyNot_; }

private:
    std::filesystem::path link_;
    bool made_ = false;
    bool unixLink_ = false;
    std::string whyNot_;
};

}  // namespace skt::test
