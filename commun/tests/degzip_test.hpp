#pragma once
// A gzip body read back as a browser reads it, for the tests of what the server and the store send:
// one member, its CRC and length checked by zlib, nothing after it. Nothing when any of that fails.
#include <zlib.h>

#include <optional>
#include <string>

namespace korvel::test {

inline std::optional<std::string> degzip(const std::string& gz) {
  z_stream z{};
  if (inflateInit2(&z, 16 + 15) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  std::string sortie;
  char tampon[16384];
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    r = inflate(&z, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - z.avail_out);
  } while (r == Z_OK);
  const bool fini = r == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!fini) return std::nullopt;
  return sortie;
}

}  // namespace korvel::test
