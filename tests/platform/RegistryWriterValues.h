#pragma once
// What the registry writer process writes, shared by the writer and the tests that check its work.
#include <cstdint>
#include <string>
#include <vector>

inline std::string RegistryWriterKey(int index) {
    return "Software\\Tessivar\\Quillomatics\\Widgets\\Shared" + std::to_string(index % 5);
}

inline std::string RegistryWriterName(int writer, int index) {
    return "w" + std::to_string(writer) + "_" + std::to_string(index);
}

inline std::vector<std::uint8_t> RegistryWriterData(int writer, int index) {
    std::vector<std::uint8_t> data(8 + index % 23);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(writer * 31 + index * 7 + i * 13);
    }
    return data;
}
