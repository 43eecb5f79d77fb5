#pragma once
// SHA-256 (FIPS 180-4), used to keep session tokens out of the state file in the clear.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::lan {

std::array<std::uint8_t, 32> sha256(std::string_view donnees);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view donnees);

// Bytes as lower-case hexadecimal digits.
std::string enHexadecimal(const std::uint8_t* octets, std::size_t taille);

}  // namespace korvel::lan
