/*
 * Builds gzip bodies in memory from a head and a tail compressed separately, so one compressed
 * tail can serve many heads. Joining writes the header, the head's blocks, the finished tail and
 * the trailer, in that order. A whole body takes the same path with an empty head. zlib failures
 * are thrown as std::runtime_error.
 */
#include "korvel/gzip.hpp"

#include <zlib.h>

#include <stdexcept>

namespace korvel {

namespace {

// Compresses `octets` as raw deflate into `sortie`, ending with `fin` (Z_FINISH, or Z_SYNC_FLUSH to leave
// the stream open on a byte boundary).
void deflaterVers(std::string& sortie, std::string_view octets, int niveau, int fin) {
  z_stream z{};
  // Negative window bits give bare deflate data without a wrapper, so two streams can follow each
  // other under one header.
  if (deflateInit2(&z, niveau, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 a échoué");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets.data()));
  z.avail_in = static_cast<uInt>(octets.size());  // bodies stay far below 4 GiB (bounded upstream)
  const std::size_t debut = sortie.size();
  sortie.resize(debut + deflateBound(&z, z.avail_in) + 16);
  std::size_t ecrit = debut;
  int r;
  do {
    if (ecrit == sortie.size()) sortie.resize(sortie.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(sortie.data() + ecrit);
    z.avail_out = static_cast<uInt>(sortie.size() - ecrit);
    r = deflate(&z, fin);
    ecrit = sortie.size() - z.avail_out;
  } while (r == Z_OK && (fin == Z_FINISH || z.avail_out == 0));
  deflateEnd(&z);
  // Z_BUF_ERROR is a normal end: a sync flush exactly filled the buffer and the extra call had
  // nothing left to write.
  if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) throw std::runtime_error("deflate a échoué");
  sortie.resize(ecrit);
}

void ajouter32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

DeflateFinal deflaterFinal(std::string_view octets, int niveau) {
  DeflateFinal d;
  deflaterVers(d.octets, octets, niveau, Z_FINISH);
  d.crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(octets.data()), static_cast<uInt>(octets.size())));
  d.taille = octets.size();
  return d;
}

std::string gzipJoint(std::string_view tete, const DeflateFinal& suite, int niveau) {
  // ID1 ID2, deflate, no flags, no time, no extra flags, unknown system.
  std::string s("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  s.reserve(s.size() + tete.size() / 2 + suite.octets.size() + 8);
  std::uint32_t crc = suite.crc;
  if (!tete.empty()) {
    deflaterVers(s, tete, niveau, Z_SYNC_FLUSH);
    const uLong crcTete =
        crc32(0, reinterpret_cast<const Bytef*>(tete.data()), static_cast<uInt>(tete.size()));
    // Needs only the two CRCs and the tail's uncompressed length, not the tail's original bytes.
    crc = static_cast<std::uint32_t>(crc32_combine(crcTete, suite.crc, static_cast<z_off_t>(suite.taille)));
  }
  s += suite.octets;
  ajouter32(s, crc);
  ajouter32(s, static_cast<std::uint32_t>(tete.size() + suite.taille));  // ISIZE: modulo 2^32
  return s;
}

std::string compresserGzip(std::string_view octets, int niveau) {
  return gzipJoint({}, deflaterFinal(octets, niveau), niveau);
}

std::string copieGzip(std::string_view octets, int niveau) {
  std::string gz = compresserGzip(octets, niveau);
  // From 1000 octets, a body of 900 is kept and one of 901 dropped; empty input makes 20 bytes and
  // is dropped.
  return gz.size() * 10 <= octets.size() * 9 ? gz : std::string();
}

}  // namespace korvel
