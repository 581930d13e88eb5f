// Byte lists for comparing what went out with what should have.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace kvtest {

// The bytes listed, then zeros up to `size` when it is larger than the list
// (`bytes({0xFA, 0x55}, 16)`: a 16-byte block that starts fa 55).
inline std::vector<uint8_t> bytes(std::initializer_list<int> list, size_t size = 0)
{
    std::vector<uint8_t> v;
    v.reserve(list.size() > size ? list.size() : size);
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    if (v.size() < size)
        v.resize(size, 0);
    return v;
}

// A text's bytes in a field of `size` bytes: cut at `size`, zeros after it.
inline std::vector<uint8_t> textField(const char* text, size_t size)
{
    std::vector<uint8_t> v(size, 0);
    std::memcpy(v.data(), text, std::min(std::strlen(text), size));
    return v;
}

}  // namespace kvtest
