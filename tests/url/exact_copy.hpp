#pragma once
// Parser input in an exactly sized heap block without a terminator, so that AddressSanitizer
// reports any read past its end.

#include <cstring>
#include <memory>
#include <string_view>

namespace kabuk::url::test {

class ExactCopy {
public:
    explicit ExactCopy(std::string_view s) : size_(s.size()), data_(std::make_unique<char[]>(s.size()))
    {
        if (size_ != 0) std::memcpy(data_.get(), s.data(), size_);
    }
    std::string_view view() const { return {data_.get(), size_}; }
    operator std::string_view() const { return view(); }

private:
    std::size_t size_;
    std::unique_ptr<char[]> data_;
};

}  // namespace kabuk::url::test
