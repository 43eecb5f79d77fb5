/*
 * Turns named byte strings into a file store held in memory. lireDossier reads a folder into a map
 * sorted by path. The constructor then compresses each value and builds entries that point into
 * the object's own vectors, so these must stay unchanged once the entries exist.
 */
#include "magasin_dossier.hpp"

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korvel/gzip.hpp"

namespace korvel::lan {

namespace {

std::string compresser(const std::string& s) {
  std::size_t taille = BrotliEncoderMaxCompressedSize(s.size()) + 64;
  std::string out(taille, '\0');
  // `taille` goes in as the capacity of `out` and comes back as the compressed length, hence the
  // resize that follows.
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                             reinterpret_cast<const std::uint8_t*>(s.data()), &taille,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return {};
  out.resize(taille);
  return out;
}

}  // namespace

MagasinEnMemoire::MagasinEnMemoire(const std::map<std::string, std::string>& fichiers)
    : m_magasin(std::span<const EntreeMagasin>{}) {
  m_chemins.reserve(fichiers.size());
  m_compresses.reserve(fichiers.size());
  m_gzip.reserve(fichiers.size());
  for (const auto& [chemin, octets] : fichiers) {  // std::map: sorted by path, as the store requires
    m_chemins.push_back(chemin);
    m_compresses.push_back(compresser(octets));
    m_gzip.push_back(copieGzip(octets, 9));
  }
  // A second pass, once the three vectors are full: growing them could move short strings and
  // leave the entries' pointers dangling. The map is walked in the same order, so index i names
  // the same file in each vector.
  std::size_t i = 0;
  for (const auto& [chemin, octets] : fichiers) {
    m_entrees.push_back(EntreeMagasin{
        m_chemins[i], reinterpret_cast<const unsigned char*>(m_compresses[i].data()), m_compresses[i].size(),
        octets.size(), m_gzip[i].empty() ? nullptr : reinterpret_cast<const unsigned char*>(m_gzip[i].data()),
        m_gzip[i].size()});
    ++i;
  }
  m_magasin = MagasinFichiers{m_entrees};
}

Resultat<std::map<std::string, std::string>> MagasinEnMemoire::lireDossier(const std::string& dossier) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> fichiers;
  std::error_code ec;
  // UTF-8 on every system (a plain std::string would be read in the Windows code page).
  const fs::path racine(std::u8string(dossier.begin(), dossier.end()));
  fs::recursive_directory_iterator it(racine, ec), fin;
  if (ec) return echec("opendir(" + dossier + "): " + ec.message());
  for (; it != fin; it.increment(ec)) {
    if (ec) return echec("readdir(" + dossier + "): " + ec.message());
    // Directories get no entry of their own, but the iterator still descends into them.
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) return echec("open(" + it->path().string() + ") a échoué");
    std::ostringstream contenu;
    contenu << in.rdbuf();
    // With `dossier` "dist", the file dist/assets/app.js gets the key "/assets/app.js";
    // generic_string gives forward slashes on Windows too.
    fichiers["/" + fs::relative(it->path(), racine).generic_string()] = contenu.str();
  }
  return fichiers;
}

}  // namespace korvel::lan
