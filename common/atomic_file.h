#pragma once
// Files that hold settings, learned data or caches are written whole or not at
// all: the bytes go to a temporary file in the target's folder ("<target>.tmpN"),
// are flushed to the disk, and the temporary file then replaces the target in
// one step; on any failure the temporary file goes and the target keeps what
// it held. The one writer of the program: whole texts, downloads and unpacked
// archive entries all go through it. A temporary file that a kill left behind
// is removed at the next start (gf_removeLeftTemporaries).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace skt {

// false when any step failed; the target then still holds its old content.
bool gf_writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for bytes that come in pieces (a download, an archive entry):
// open() creates the temporary file, the caller writes into file(), commit()
// flushes, closes and renames. Without a commit, or when it fails, the
// temporary file is removed when the writer goes.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // false when the temporary file cannot be created.
    bool open();
    // The open temporary file (binary), nullptr before open() or after commit().
    std::FILE* file() const { return file_.get(); }
    // Flushed to the disk, closed and renamed over the target; false when any
    // step failed (the target keeps what it held).
    bool commit();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const noexcept;
    };
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<std::FILE, Closer> file_;
    bool registered_ = false;
};

// True for a name this writer gives its temporary files: a target name with
// an extension followed by ".tmp" and digits.
bool gf_isTemporaryFileName(std::string_view name);

// Removes the temporary files in folder (and, when asked, in the folders below
// it; links to folders are not followed) that an interrupted write left
// ("<target>.tmpN"; the writes under way in this process are not touched),
// each logged; the number removed. A missing folder holds none.
int gf_removeLeftTemporaries(const std::filesystem::path& folder, bool withSubfolders = false);

}  // namespace skt
