// The whole-or-nothing writer and the removal of what an interrupted one left.
#include "common/atomic_file.h"

#include "common/log.h"
#include "common/utf.h"
#include "platform/links.h"
#include "platform/platform.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace skt {
namespace fs = std::filesystem;
namespace {

// The names of the temporary files being written in this process: the
// removal of left temporaries at start-up must not take one of them (a
// setting saved from the window meanwhile). Names carry the process's
// counter, so a name is enough.
std::mutex g_writesMutex;
std::set<fs::path::string_type>& lf_writesUnderWay() {
    static std::set<fs::path::string_type> names;
    return names;
}

fs::path lf_newTemporaryPath(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temporary = target;
    temporary += ".tmp" + std::to_string(counter++);
    return temporary;
}

// "<target>.tmp<digits>", in the characters of either build's native paths.
// Every target the program writes has an extension ("EGLL.xml"), so a name
// such as a user's own "notes.tmp1" is none of its temporaries.
template <typename Char>
bool lf_isTemporaryName(std::basic_string_view<Char> name) {
    constexpr Char kMark[] = {'.', 't', 'm', 'p'};
    const std::basic_string_view<Char> mark(kMark, 4);
    const auto at = name.rfind(mark);
    if (at == std::basic_string_view<Char>::npos || at < 3) return false;
    // A dot inside the target's name: not its first character, not its last.
    if (name.substr(1, at - 2).find(Char('.')) == std::basic_string_view<Char>::npos) return false;
    const auto digits = name.substr(at + mark.size());
    if (digits.empty()) return false;
    for (const Char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

void AtomicFileWriter::Closer::operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
}

AtomicFileWriter::AtomicFileWriter(fs::path target)
    : target_(std::move(target)), temporary_(lf_newTemporaryPath(target_)) {}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::open() {
    if (file_) return true;
    if (!registered_) {
        std::lock_guard lock(g_writesMutex);
        lf_writesUnderWay().insert(temporary_.filename().native());
        registered_ = true;
    }
    file_.reset(platform::openFile(temporary_, "wb").release());
    return file_ != nullptr;
}

bool AtomicFileWriter::commit() {
    if (!file_) return false;
    const bool flushed = platform::flushToDisk(file_.get());
    const bool closed = std::fclose(file_.release()) == 0;
    const bool replaced = flushed && closed && platform::replaceFile(temporary_, target_);
    if (!replaced) {
        discard();
        return false;
    }
    std::lock_guard lock(g_writesMutex);
    lf_writesUnderWay().erase(temporary_.filename().native());
    registered_ = false;
    return true;
}

void AtomicFileWriter::discard() noexcept {
    file_.reset();
    if (!registered_) return;
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    std::lock_guard lock(g_writesMutex);
    lf_writesUnderWay().erase(temporary_.filename().native());
    registered_ = false;
}

bool gf_writeFileAtomically(const fs::path& target, std::string_view bytes) {
    AtomicFileWriter writer(target);
    if (!writer.open()) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), writer.file()) != bytes.size()) return false;
    return writer.commit();
}

bool gf_isTemporaryFileName(std::string_view name) { return lf_isTemporaryName(name); }

namespace {

// Removes path when it is a left temporary file; true when it went.
bool lf_removeWhenLeft(const fs::directory_entry& entry) {
    const fs::path::string_type name = entry.path().filename().native();
    if (!lf_isTemporaryName(std::basic_string_view<fs::path::value_type>(name))) return false;
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
    // Under the lock: a write that starts meanwhile registers its name first.
    std::lock_guard lock(g_writesMutex);
    if (lf_writesUnderWay().contains(name)) return false;
    return fs::remove(entry.path(), error);
}

// A folder link (a junction, a symbolic link) is not entered: the Windows
// build's library takes a junction for a plain folder, and one to a drive
// root would have the removal take files far outside the program's folders.
void lf_keepOutOfLinks(fs::recursive_directory_iterator& it) {
    std::error_code error;
    if (!it->is_directory(error)) return;
    const bool link = platform::isLink(it->path(), error);
    if (link || error) it.disable_recursion_pending();
}
void lf_keepOutOfLinks(fs::directory_iterator&) {}

template <typename Iterator>
std::vector<fs::path> lf_removeLeft(Iterator it) {
    std::vector<fs::path> removed;
    std::error_code error;
    for (const Iterator end; it != end; it.increment(error)) {
        if (error) break;  // an unreadable folder: what was found so far counts
        if (lf_removeWhenLeft(*it)) {
            removed.push_back(it->path());
        } else {
            lf_keepOutOfLinks(it);
        }
    }
    return removed;
}

}  // namespace

int gf_removeLeftTemporaries(const fs::path& folder, bool withSubfolders) {
    std::error_code error;
    std::vector<fs::path> removed;
    if (withSubfolders) {
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        if (!error) removed = lf_removeLeft(std::move(it));
    } else {
        fs::directory_iterator it(folder, error);
        if (!error) removed = lf_removeLeft(std::move(it));
    }
    for (const auto& path : removed) gf_log("{} removed, left by an interrupted write", gf_pathToUtf8(path));
    return static_cast<int>(removed.size());
}

}  // namespace skt
