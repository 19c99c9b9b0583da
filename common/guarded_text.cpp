#include "common/guarded_text.h"

#include <utility>

namespace skt {

bool GuardedText::set(std::string_view text) {
    std::string replaced;  // released outside the lock
    std::lock_guard lock(mutex_);
    if (text_ == text) return false;
    replaced = std::exchange(text_, std::string(text));
    return true;
}

std::string GuardedText::get() const {
    std::lock_guard lock(mutex_);
    return text_;
}

bool GuardedText::empty() const {
    std::lock_guard lock(mutex_);
    return text_.empty();
}

}  // namespace skt
