#pragma once
// gzip bodies (RFC 1952) through zlib, for the clients that offer no better coding (phones over plain
// HTTP offer gzip and deflate only). A body may be laid out as a small head compressed on demand followed
// by a tail compressed once and kept: the tail is a raw deflate stream of its own, the head ends on a
// byte boundary without a final block, and the trailer's CRC is combined from both.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// A raw deflate stream ending with its final block, with what the gzip trailer needs of its input.
struct DeflateFinal {
  std::string octets;
  std::uint32_t crc = 0;     // CRC-32 of the uncompressed bytes
  std::uint64_t taille = 0;  // their count
};

// zlib levels 1 (fast) to 9 (small).
DeflateFinal deflaterFinal(std::string_view octets, int niveau);

// The gzip body of `tete` followed by the bytes `suite` was made from; `tete` is compressed here.
std::string gzipJoint(std::string_view tete, const DeflateFinal& suite, int niveau);

// The gzip body of `octets`.
std::string compresserGzip(std::string_view octets, int niveau);

// The gzip copy a file store keeps: the body, or empty where it saves less than a tenth (images, fonts
// already compressed are sent as they are).
std::string copieGzip(std::string_view octets, int niveau);

}  // namespace korvel
